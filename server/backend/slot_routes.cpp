// The tables of a game type, as the slot list reads them ("slotes", spelled the app's way),
// with the players queued at each from the game server's matchmaking.
#include "backend/routes.h"

#include <algorithm>
#include <cctype>

namespace server::backend {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The store's mode for a game type the app names ("LudoTimer", "LudoClassic", "OneToken",
// "LudoTurbo", ...): the words the match settings read in a mode text, classic otherwise.
// Tournaments are not tables: nothing.
std::optional<std::string> ModeOf(const std::string& gameType) {
    const std::string t = Lower(gameType);
    if (t.find("tournament") != std::string::npos) return std::nullopt;
    if (t.find("onetoken") != std::string::npos || t.find("one token") != std::string::npos)
        return "onetoken";
    if (t.find("mania") != std::string::npos || t.find("turbo") != std::string::npos ||
        t.find("quick") != std::string::npos)
        return "mania";
    if (t.find("timer") != std::string::npos) return "timer";
    return "classic";
}

bool HasMode(const std::string& modes, const std::string& mode) {
    size_t at = 0;
    while (at <= modes.size()) {
        const size_t comma = std::min(modes.find(',', at), modes.size());
        if (modes.substr(at, comma - at) == mode) return true;
        at = comma + 1;
    }
    return false;
}

std::string Title(const store::Slot& s, const std::string& mode) {
    std::string name = mode == "onetoken" ? "One Token"
                       : mode == "mania"  ? "Mania"
                       : mode == "timer"  ? "Timer"
                                          : "Classic";
    std::string text = name + " - " + std::to_string(s.players) + " Players";
    if (s.durationSeconds > 0) text += " - " + std::to_string(s.durationSeconds / 60) + " min";
    if (s.entryFee == 0) text += " - Free";
    return text;
}

} // namespace

void AddSlotRoutes(Router& router, BackendContext& ctx) {
    router.Add(
        "POST", "/api/v1/auth/getSlotes",
        [&ctx](const Call& call) {
            const std::string gameType = call.String("gameMode", 64);
            const auto mode = ModeOf(gameType);
            // The app joins a game type with a 4 in its name as a four-player game.
            const bool fourSeats = gameType.find('4') != std::string::npos;
            const std::map<std::string, int> waiting =
                ctx.presence.waitingPerSlot ? ctx.presence.waitingPerSlot() : std::map<std::string, int>{};
            Json slots = Json::array();
            if (mode)
                for (const store::Slot& s : ctx.store->Slots()) {
                    if (!HasMode(s.gameMode, *mode) || (fourSeats && s.players != 4)) continue;
                    const auto queued = waiting.find(s.id);
                    slots.push_back(Json{{"_id", s.id},
                                         {"poolPrice", Rupees(s.PrizePool())},
                                         {"entryFee", Rupees(s.entryFee)},
                                         {"player", s.players},
                                         {"currentPlayers", queued == waiting.end() ? 0 : queued->second},
                                         {"text", Title(s, *mode)},
                                         {"waitTime", 60},
                                         {"gameTime", s.durationSeconds / 60},
                                         {"gameId", s.id},
                                         {"gameMode", s.gameMode},
                                         {"nextStartTime", ""}});
                }
            return Response::FromJson(
                Json{{"message", slots.empty() ? "No tables for " + gameType + " yet" : "Slots"},
                     {"slotes", slots}});
        },
        Access::Member);
}

} // namespace server::backend
