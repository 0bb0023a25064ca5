// Which ids a client frame may name: the sender's account in matchmaking, rejoin and bot
// frames, the sender's socket in moves. The server refuses a frame that claims anyone else
// before it reaches matchmaking or a room.
#pragma once

#include "game/matchmaker.h"
#include "protocol/frame.h"

#include <optional>
#include <string>

namespace server::game {

struct Claim {
    std::string key;     // the member that names someone else
    std::string claimed; // whom it names
};

// The id in `f` that is not `p`'s own. "leave-game" may carry the socket id instead of the
// user id, and "cancel-matchmaking" an empty one, as the app sends them; an "update-pawns"
// without a "playerId" claims nobody's move and is refused too.
std::optional<Claim> ForeignClaim(const protocol::ClientFrame& f, const Player& p);

// Events a room referees, from a player seated in it.
bool IsRoomEvent(const std::string& event);

} // namespace server::game
