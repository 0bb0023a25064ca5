/*
 * Turns the board flags of a command line into match settings in two steps. ConsumeMatchFlags
 * walks the arguments once, checks each board flag's value as it comes, and collects whatever it
 * does not recognise for the options parser that runs afterwards. ApplyMatchFlags then copies the
 * collected values into GameManager's static settings. It checks nothing itself, so it relies on
 * the defaults or on values that ConsumeMatchFlags has accepted, above all for the seat numbers it
 * uses as indexes.
 */
#include "app/match_flags.h"

#include "engine/io/prefs.h"
#include "match/game_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>

namespace app {

namespace {

bool Is(const std::string& a, const std::string& flag) {
    // Accepts the bare flag or the flag followed by "=", so "--players" and "--players=3" match
    // while "--playersX" does not.
    return a == flag || a.rfind(flag + "=", 0) == 0;
}

// Lower-case words between any separators, so "OneToken-Timer" and "timer, onetoken" agree.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    // The bytes are taken as unsigned because std::isalnum and std::tolower are undefined for
    // negative values, which a plain char can hold for non-ASCII text.
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            w += static_cast<char>(std::tolower(c));
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    // The last word has no separator after it to push it out.
    if (!w.empty()) out.push_back(w);
    return out;
}

template <typename T>
bool ParseWhole(const std::string& v, T& out) {
    // from_chars stops at the first character it cannot use, so the end pointer must be checked
    // too: "3x" parses as 3 but leaves "x" and is refused. Empty text, a leading space or "+", and
    // a number too large for T are refused as well.
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && p == v.data() + v.size();
}

bool ModeIsPlayable(const std::string& v) {
    const std::vector<std::string> words = Words(v);
    // An empty value, or one of separators alone such as ",", names no mode.
    if (words.empty()) return false;
    for (const std::string& w : words)
        if (std::find(std::begin(MODE_WORDS), std::end(MODE_WORDS), w) == std::end(MODE_WORDS)) return false;
    // Classic is the absence of the others, so beside them it can only be a slip.
    const bool classic = std::find(words.begin(), words.end(), "classic") != words.end();
    // "classic" passes and so does "timer,onetoken", but "classic,timer" has two words and is
    // refused.
    return !classic || words.size() == 1;
}

// Seats written "0,2"; each one digit 0 to 3, separated by commas.
bool ParseSeats(const std::string& v, std::vector<int>& seats) {
    seats.clear();
    size_t from = 0;
    // The test is <= so that the empty part after a trailing comma is still looked at: "0," has
    // size 2, from becomes 2, and the empty part fails to parse.
    while (from <= v.size()) {
        size_t to = v.find(',', from);
        if (to == std::string::npos) to = v.size();
        std::string part = v.substr(from, to - from);
        // For a part of spaces alone both searches give npos. The first erase then empties the
        // string and the second starts at npos + 1, which wraps to 0, so nothing goes out of
        // range.
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        int seat = -1;
        if (!ParseWhole(part, seat) || seat < 0 || seat > 3) return false;
        // A repeated seat is dropped, not refused: "0,2,0" gives 0 and 2.
        if (std::find(seats.begin(), seats.end(), seat) == seats.end()) seats.push_back(seat);
        from = to + 1;
    }
    return true;
}

bool SeatInPlay(int seat, int players) {
    // Two players use seats 0 and 2, not 0 and 1; three use 0, 1 and 2.
    if (players == 2) return seat == 0 || seat == 2;
    if (players == 3) return seat != 3;
    return true;
}

std::string Wants(const std::string& flag, const std::string& what, const std::string& v) {
    return flag + " wants " + what + ", not '" + v + "'";
}

} // namespace

bool ConsumeMatchFlags(std::vector<std::string>& args, MatchFlags& out, std::string& error) {
    std::vector<std::string> rest;
    std::string seatsText;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const std::string& flag, std::string& v) {
            // The "=" form wins; otherwise the next argument is the value, whatever it looks like,
            // and i moves on so that the loop does not read it again as a flag.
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
        // Assume a board flag and restore the old state in the final branch, so an unrelated
        // option neither sets `given` nor clears one set earlier.
        const bool wasGiven = out.given;
        out.given = true;
        if (a == "--board") {
            // Only asks for the board; the other flags keep their defaults.
        } else if (a == "--bots") {
            out.bots = true;
        } else if (a == "--no-bots") {
            out.bots = false;
        } else if (a == "--offline") {
            out.offline = true;
        } else if (Is(a, "--players")) {
            if (!value("--players", v)) return false;
            int n = 0;
            if (!ParseWhole(v, n) || n < 2 || n > 4) {
                error = Wants("--players", "2, 3 or 4", v);
                return false;
            }
            out.players = n;
        } else if (Is(a, "--mode")) {
            if (!value("--mode", v)) return false;
            if (!ModeIsPlayable(v)) {
                error = Wants("--mode",
                              "classic or a combination of onetoken, mania, turbo, quick and timer "
                              "(e.g. timer,onetoken)",
                              v);
                return false;
            }
            out.mode = v;
        } else if (Is(a, "--advanced-dice")) {
            if (!value("--advanced-dice", v)) return false;
            if (!ParseSeats(v, out.advancedDiceSeats)) {
                error = Wants("--advanced-dice", "seats 0 to 3 separated by commas (e.g. 0,2)", v);
                return false;
            }
            // Kept as typed for the seat check after the loop, which may have to quote it in its
            // error.
            seatsText = v;
        } else if (Is(a, "--pool")) {
            if (!value("--pool", v)) return false;
            float pool = 0;
            // from_chars also reads "inf" and "nan" as floats, and NaN would slip past the < 0
            // test, hence the isfinite check.
            if (!ParseWhole(v, pool) || !std::isfinite(pool) || pool < 0) {
                error = Wants("--pool", "an amount of 0 or more", v);
                return false;
            }
            out.pool = pool;
        } else if (Is(a, "--name")) {
            if (!value("--name", v)) return false;
            if (v.find_first_not_of(' ') == std::string::npos) {
                error = Wants("--name", "a name", v);
                return false;
            }
            out.name = v;
        } else {
            out.given = wasGiven;
            rest.push_back(a);
        }
    }
    // Only now is the number of players known, whatever the order of the flags.
    for (int seat : out.advancedDiceSeats)
        if (!SeatInPlay(seat, out.players)) {
            // With four players every seat is in play, so this point is reached with two or three.
            // For example, "--advanced-dice 0,1 --players 2" fails on seat 1.
            const char* inPlay = out.players == 2 ? "0 and 2" : "0, 1 and 2";
            error = Wants("--advanced-dice",
                          std::string("seats in play with ") + std::to_string(out.players) + " players (" +
                              inPlay + ")",
                          seatsText);
            return false;
        }
    // The arguments are replaced only on success; after an error the caller still has the full
    // list, though `out` may be partly filled.
    args = std::move(rest);
    return true;
}

void ApplyMatchFlags(const MatchFlags& flags) {
    GameManager::GameType = flags.players;
    GameManager::playingWithBots = flags.bots;
    GameManager::onlineMultiPlay = !flags.offline;
    GameManager::ApplyModeString(flags.mode);
    GameManager::PoolValue = flags.pool;
    // Without a lobby the pool is split the lobby's way, so the winner's row shows a prize.
    GameManager::DistributedPrize = GameManager::PrizeSplit(flags.pool, flags.players);
    GameManager::isAdvancedDice = !flags.advancedDiceSeats.empty();
    // Cleared first, so that seats marked by an earlier match do not stay marked.
    GameManager::playerAdvancedDice = {};
    for (int seat : flags.advancedDiceSeats)
        GameManager::playerAdvancedDice[static_cast<size_t>(seat)] = 1;
    GameManager::gameEnd = false;
    if (flags.name) {
        // The offline board reads "name"; the others take seat 0's entry of the names.
        engine::Prefs::SetString("name", *flags.name);
        GameManager::playerNames = {*flags.name};
        // One entry per player: with three players the list is the name and two empty strings.
        // Without --name the list is left as it was.
        for (int i = 1; i < flags.players; ++i)
            GameManager::playerNames.push_back("");
    }
    // Comes last so that it runs with all the settings above in place.
    GameManager::RememberSettings();
}

} // namespace app
