#include "app/match_flags.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "match/game_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace app {

namespace {

bool Is(const std::string& a, const std::string& flag) {
    return a == flag || a.rfind(flag + "=", 0) == 0;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            w += static_cast<char>(std::tolower(c));
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

} // namespace

bool ConsumeMatchFlags(std::vector<std::string>& args, MatchFlags& out, std::string& error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const std::string& flag, std::string& v) {
            if (a.size() > flag.size() && a[flag.size()] == '=') {
                v = a.substr(flag.size() + 1);
                return true;
            }
            if (i + 1 >= args.size()) {
                error = flag + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--bots") {
            out.bots = true;
        } else if (a == "--no-bots") {
            out.bots = false;
        } else if (a == "--offline") {
            out.offline = true;
        } else if (Is(a, "--players")) {
            if (!value("--players", v)) return false;
            int n = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || p != v.data() + v.size() || n < 2 || n > 4) {
                out.warnings.push_back("--players wants 2, 3 or 4, not '" + v + "'; playing with 4");
                n = 4;
            }
            out.players = n;
        } else if (Is(a, "--mode")) {
            if (!value("--mode", v)) return false;
            static const std::vector<std::string> KNOWN = {"classic", "onetoken", "mania",
                                                           "turbo",   "quick",    "timer"};
            for (const std::string& w : Words(v))
                if (std::find(KNOWN.begin(), KNOWN.end(), w) == KNOWN.end())
                    out.warnings.push_back("--mode: unknown word '" + w + "' ignored");
            out.mode = v;
        } else if (Is(a, "--advanced-dice")) {
            if (!value("--advanced-dice", v)) return false;
            out.advancedDiceSeats.clear();
            for (const std::string& w : Words(v)) {
                int seat = -1;
                auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), seat);
                if (ec != std::errc() || p != w.data() + w.size() || seat < 0 || seat > 3)
                    out.warnings.push_back("--advanced-dice: '" + w + "' is not a seat (0 to 3); ignored");
                else
                    out.advancedDiceSeats.push_back(seat);
            }
        } else if (Is(a, "--pool")) {
            if (!value("--pool", v)) return false;
            float pool = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), pool);
            if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(pool) || pool < 0) {
                out.warnings.push_back("--pool wants an amount of 0 or more, not '" + v + "'; the pool is 2");
                pool = 2;
            }
            out.pool = pool;
        } else if (Is(a, "--name")) {
            if (!value("--name", v)) return false;
            out.name = v;
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    return true;
}

void ApplyMatchFlags(const MatchFlags& flags) {
    for (const std::string& w : flags.warnings)
        engine::Log::Warning("[MatchFlags] " + w);
    GameManager::GameType = flags.players;
    GameManager::playingWithBots = flags.bots;
    GameManager::onlineMultiPlay = !flags.offline;
    GameManager::ApplyModeString(flags.mode);
    GameManager::PoolValue = flags.pool;
    // Without a lobby the pool is split the lobby's way, so the winner's row shows a prize.
    GameManager::DistributedPrize = GameManager::PrizeSplit(flags.pool, flags.players);
    GameManager::isAdvancedDice = !flags.advancedDiceSeats.empty();
    GameManager::playerAdvancedDice = {};
    for (int seat : flags.advancedDiceSeats)
        GameManager::playerAdvancedDice[static_cast<size_t>(seat)] = 1;
    GameManager::gameEnd = false;
    if (flags.name) {
        // The offline board reads "name"; the others take seat 0's entry of the names.
        engine::Prefs::SetString("name", *flags.name);
        GameManager::playerNames = {*flags.name};
        for (int i = 1; i < flags.players; ++i)
            GameManager::playerNames.push_back("");
    }
    GameManager::RememberSettings();
}

} // namespace app
