// One running match as the server referees it: frames in, frames out, with time and dice
// handed in, so that it runs the same under the network layer and under a test. The rules
// are the match core's; this class only decides who may do what and when, and settles the
// money through the store once.
#pragma once

#include "dice_proof/dice_proof.h"
#include "game/outbox.h"
#include "match/rules/dice.h"
#include "match/rules/match_state.h"
#include "protocol/frame.h"
#include "store/store.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server::game {

// The rules' mode of a slot's game-mode text (classic, onetoken, mania, timer; they combine).
match_rules::Mode ModeOf(std::string gameMode);

struct Member {
    std::string userId;
    std::string name;
    std::string socketId;
    bool advancedDice = false;
    bool connected = true;
    int64_t disconnectedAtMs = 0;
    // A computer player the room moves itself: it holds no account and no connection, and
    // every other player is told what it is.
    bool bot = false;
};

// The seats a match against the server's bots gives a table of `players`: the player first,
// then the bots, with names the room's dice draw.
std::vector<Member> WithBots(Member player, int players, const std::string& roomId,
                             match_rules::RandomSource& source);

struct RoomTiming {
    // The client's own turn timer plus room for the dice and pawn animations and the network.
    int64_t turnLimitMs = static_cast<int64_t>(match_rules::TURN_SECONDS * 1000) + 5000;
    // How long a dropped player's seat waits for a rejoin.
    int64_t disconnectGraceMs = 30000;
    // A bot rolls this long after its turn is announced, and moves this long after its roll:
    // about what the app's die and a person's tap take.
    int64_t botRollMs = 1200;
    int64_t botMoveMs = 1200;
};

class Room {
public:
    // Members in server seat order (the order of "socketID"); their fees are already paid.
    Room(std::string roomId, store::Slot slot, std::vector<Member> members, store::Store& store,
         match_rules::RandomSource& dice, int64_t nowMs, RoomTiming timing = {});

    // A room from its journal, every member disconnected since `nowMs` (their sockets died
    // with the old process); nothing when the text is not a journal of this server.
    static std::unique_ptr<Room> Restore(const std::string& journal, store::Store& store,
                                         match_rules::RandomSource& dice, int64_t nowMs,
                                         RoomTiming timing = {});

    // From now on every die is drawn from this match's committed seed: "game-start" carries
    // the commitment, each "dice-roll" its counter, and "win" reveals the seed. Without it the
    // dice come from the source handed in (tests).
    void CommitDice(dice_proof::MatchDice dice) { proof_ = std::move(dice); }
    const std::optional<dice_proof::MatchDice>& Proof() const { return proof_; }

    // "game-start" to every member, then the first "your-turn".
    void Start(int64_t nowMs, Outbox& out);
    // A frame from `socketId`, which the caller has checked is this room's member's socket.
    void OnFrame(const std::string& socketId, const protocol::ClientFrame& frame, int64_t nowMs, Outbox& out);
    // Timers: the turn limit, the disconnect grace, the match clock of a timer match.
    void Tick(int64_t nowMs, Outbox& out);
    void Disconnected(const std::string& socketId, int64_t nowMs, Outbox& out);
    // The user's new connection takes its seat: "game-rejoin" to it, "player-reconnected" to
    // the others. False when the user holds no seat here.
    bool Rejoin(const std::string& userId, const std::string& newSocketId, int64_t nowMs, Outbox& out);

    // The room is given up without an end (its fees were refunded): nothing more happens here.
    void Abandon() { over_ = true; }
    // A player the operator barred leaves the match as a departure.
    void Remove(const std::string& userId, int64_t nowMs, Outbox& out);

    const std::string& Id() const { return roomId_; }
    bool HasBots() const;
    // The user ids of the people seated here (bots hold none).
    std::vector<std::string> People() const;
    const store::Slot& Slot() const { return slot_; }
    const std::vector<Member>& Members() const { return members_; }
    const match_rules::MatchState& State() const { return state_; }
    int MemberOfSocket(const std::string& socketId) const;
    int MemberOfUser(const std::string& userId) const;
    bool Over() const { return over_; }
    // The end is in the store (prizes, results, the journal forgotten).
    bool Settled() const { return settled_; }
    // Set by every change the journal must see; cleared by the caller once journalled.
    bool dirty = true;
    std::string Journal() const;

private:
    int SeatOf(int member) const;
    int MemberAt(int seat) const;
    bool Active(int member) const;
    int ActiveCount() const;
    protocol::Json Pawns(int member) const;
    // The "dice-roll" of the member's die: drawn ones carry their counter, chosen ones say so.
    protocol::Json RollPayload(int member, bool chosen) const;
    protocol::Json StartPayload(int recipient) const;
    std::string PlayerKey(int member) const { return "player-" + std::to_string(member + 1); }
    void Broadcast(Outbox& out, const std::string& text, int except = -1) const;
    void Refuse(int member, const std::string& why, Outbox& out);
    void SendPawns(int member, Outbox& out, int onlyTo = -1) const;
    void AnnounceTurn(int64_t nowMs, Outbox& out);
    void NextTurn(bool sameSeat, int64_t nowMs, Outbox& out);
    void Exit(int member, const std::string& event, const std::string& message, int64_t nowMs, Outbox& out);
    void Finish(const std::string& reason, const std::string& message, Outbox& out);
    int ActivePeople() const;
    // Draws the match's next die: from the committed seed when there is one. Returns the
    // number and its counter (-1 without a seed).
    std::pair<int, int64_t> DrawDie();
    // Mania: the seat's queue is drawn, and topped up when fewer than a preview's worth is
    // left; the owner is told of what was added.
    void DrawManiaQueue(int member, Outbox* out);
    protocol::Json ManiaQueuePayload(int member) const;
    bool TakeManiaHead(int member, Outbox& out);
    bool ManiaAllDone() const;
    // A pawn move the rules allow, made: by a person's client or by a bot.
    void Moved(int member, int pawn, int64_t nowMs, Outbox& out);
    void BotTurn(int64_t nowMs, Outbox& out);

    void Roll(int member, int64_t nowMs, Outbox& out);
    void RollForced(int member, const protocol::ClientFrame& f, Outbox& out);
    void Move(int member, const protocol::ClientFrame& f, int64_t nowMs, Outbox& out);
    void Kill(int member, const protocol::ClientFrame& f, Outbox& out);

    std::string roomId_;
    store::Slot slot_;
    std::vector<Member> members_;
    store::Store& store_;
    match_rules::RandomSource& dice_;
    RoomTiming timing_;
    match_rules::MatchState state_;
    int64_t startedAtMs_ = 0;
    int64_t turnStartedAtMs_ = 0;
    int die_ = 0; // the number the seat on turn has rolled and not moved with yet
    std::optional<dice_proof::MatchDice> proof_;
    int64_t dieCounter_ = -1; // the committed roll that gave `die_`, -1 for a chosen number
    // The captures of the last move and who made it: a reported capture must be one of them.
    int lastMover_ = -1;
    std::vector<std::pair<int, int>> lastCaptures_; // (seat, pawn), removed once reported
    std::vector<bool> maniaDone_;
    // Per seat, the dice counter of every number in its Mania queue.
    std::array<std::vector<int64_t>, match_rules::SEATS> maniaCounters_{};
    int64_t rolledAtMs_ = 0;
    bool started_ = false;
    bool over_ = false;
    bool settled_ = false;
};

} // namespace server::game
