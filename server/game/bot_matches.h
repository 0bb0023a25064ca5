// Matches against the app's own bots: the board plays them on the device, so the server only
// takes the entry fee when one starts and pays the slot's first prize when the player reports
// a win. It cannot watch the match, so it trusts a win only once the match has lasted as long
// as the shortest win the app can play, and it settles each match once.
#pragma once

#include "game/matchmaker.h"
#include "game/outbox.h"
#include "protocol/frame.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace server::game {

// The least the app's board takes for what a win needs: a roll (the die spins before it lands)
// and one square of a pawn's walk.
struct BotTiming {
    int64_t rollMs = 500;
    int64_t squareMs = 100;
};

class BotMatches {
public:
    BotMatches(store::Store& store, std::function<std::string()> newMatchId, BotTiming timing = {});

    // "start-bot-game" and "bot-game-end" of a player whose frame claims no one else.
    void OnFrame(const Player& p, const protocol::ClientFrame& f, int64_t nowMs, Outbox& out);

    // The shortest a match at this slot can last before the player on seat 0 has won it.
    static int64_t ShortestWinMs(const store::Slot& slot, BotTiming timing = {});

private:
    struct Match {
        std::string id; // the ledger's room of the fee and the prize
        store::Slot slot;
        int64_t startedAtMs = 0;
        bool settled = false;
        std::string resultFrame; // what the settlement answered, answered again to a retry
    };

    void Start(const Player& p, const std::string& slotId, int64_t nowMs, Outbox& out);
    void End(const Player& p, const std::string& slotId, const std::string& result, int64_t nowMs,
             Outbox& out);
    void Refuse(const Player& p, const std::string& why, Outbox& out);

    store::Store& store_;
    std::function<std::string()> newMatchId_;
    BotTiming timing_;
    // Each user's latest bot match: starting another gives up the one before, unsettled.
    std::map<std::string, Match> byUser_;
};

} // namespace server::game
