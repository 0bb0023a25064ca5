// Matches against bots at a table: a room of the server like any other, with the player on the
// first seat and the server's bots on the rest. The room rolls every die from the match's
// committed seed, moves the bots with the rules' bot and pays by the rules' ranking; here the
// entry fee is taken (with its round, so that a crash before the room starts refunds it) and
// the room's seats are made. No device's word about a result moves money.
#pragma once

#include "game/matchmaker.h"
#include "game/outbox.h"
#include "match/rules/dice.h"
#include "protocol/frame.h"
#include "store/store.h"

#include <functional>
#include <optional>
#include <string>

namespace server::game {

class BotMatches {
public:
    BotMatches(store::Store& store, std::function<std::string()> newRoomId);

    // "start-bot-game": the fee is taken and the room to start is returned; a refusal answers
    // "bot-game-error" and takes nothing. `process` is this server process (the round's owner).
    std::optional<ReadyMatch> Start(const Player& p, const std::string& slotId, const std::string& process,
                                    match_rules::RandomSource& names, Outbox& out);
    // "bot-game-end": results are the room's to decide; the frame is answered and moves nothing.
    void End(const Player& p, Outbox& out);

private:
    void Refuse(const Player& p, const std::string& why, Outbox& out);

    store::Store& store_;
    std::function<std::string()> newRoomId_;
};

} // namespace server::game
