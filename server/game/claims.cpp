/*
 * Checks a frame's ids against the sender and returns the first one that does not belong to them,
 * or nothing. The rules run in order, and which id counts as the sender's own depends on the
 * event.
 */
#include "game/claims.h"

#include <set>

namespace server::game {

namespace {

const std::set<std::string> USER_ID_EVENTS = {"join-game",   "check-active-game",  "rejoin-game",
                                              "leave-game",  "cancel-matchmaking", "start-bot-game",
                                              "bot-game-end"};
const std::set<std::string> ROOM_EVENTS = {"roll-dice",        "roll-dice-forced", "update-pawns",
                                           "update-killpawns", "skip-turn",        "mania-moves-done",
                                           "leave-game"};

} // namespace

std::optional<Claim> ForeignClaim(const protocol::ClientFrame& f, const Player& p) {
    if (const auto uid = f.String("userId"); uid && USER_ID_EVENTS.count(f.event)) {
        // An absent userId never gets here and so claims nobody.
        const bool own = *uid == p.userId || (f.event == "leave-game" && *uid == p.socketId) ||
                         (f.event == "cancel-matchmaking" && uid->empty());
        if (!own) return Claim{"userId", *uid};
    }
    // In this event "userId" carries a socket id, so the account id would be refused.
    if (f.event == "skip-turn") {
        if (const auto uid = f.String("userId"); uid && *uid != p.socketId) return Claim{"userId", *uid};
    }
    if (f.event == "update-pawns") {
        // A missing playerId is reported as a claim of the empty string.
        if (const auto pid = f.String("playerId"); !pid || *pid != p.socketId)
            return Claim{"playerId", pid.value_or("")};
    }
    return std::nullopt;
}

bool IsRoomEvent(const std::string& event) {
    return ROOM_EVENTS.count(event) > 0;
}

} // namespace server::game
