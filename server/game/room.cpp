/*
 * Runs one match from its first turn to its settlement. OnFrame brings in what players do and Tick
 * brings in what time does (bots, missed turns, dropped connections, the match clock); both work
 * through Moved, NextTurn and Exit, and end in Finish. Members are numbered by their place in
 * members_ and the rules by board seat, so SeatOf and MemberAt must be used at each crossing. die_
 * is 0 until the turn's roll. Journal and Restore carry the match over a restart, and dirty is set
 * where the saved state changes.
 */
#include "game/room.h"

#include "game/crash_point.h"
#include "match/rules/bot.h"
#include "match/rules/mania.h"
#include "match/rules/moves.h"
#include "match/rules/score.h"
#include "match/rules/turns.h"
#include "store/support.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace server::game {

using protocol::Json;
using protocol::ServerFrame;
namespace rules = match_rules;

// The flags are found by substring and do not exclude each other: "OneToken-Timer" sets both
// onePawn and timer, and "turbo" or "quick" gives the same mania flag as "mania".
rules::Mode ModeOf(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    rules::Mode m;
    m.online = true;
    m.onePawn = text.find("onetoken") != std::string::npos;
    m.mania = text.find("mania") != std::string::npos || text.find("turbo") != std::string::npos ||
              text.find("quick") != std::string::npos;
    m.timer = text.find("timer") != std::string::npos;
    return m;
}

namespace {

double Rupees(store::Minor minor) {
    return static_cast<double>(minor) / 100.0;
}

// The wire's pawn position: 1 at home, steps + 1 on the way.
int WirePosition(int steps) {
    return steps == 0 ? 1 : steps + 1;
}

// Names for the server's computer players; every seat panel marks them as bots.
constexpr const char* BOT_NAMES[] = {"Aarav", "Diya", "Kabir", "Meera", "Rohan", "Isha", "Vivaan", "Anaya"};

// How many numbers a Mania queue keeps ahead of the seat: the app previews six.
constexpr int MANIA_AHEAD = 6;
// How many numbers one refill adds. A queue with 5 numbers ahead is under the limit of 6 and grows
// to 17 ahead.
constexpr int MANIA_TOP_UP = 12;

} // namespace

// The person takes member 0 and bots fill the rest. The names follow one another from a random
// start and wrap round, so the bots of one room have different names: with first at 7, bot 1 gets
// entry 0 and bot 2 gets entry 1.
std::vector<Member> WithBots(Member player, int players, const std::string& roomId,
                             rules::RandomSource& source) {
    std::vector<Member> members;
    members.push_back(std::move(player));
    const int names = static_cast<int>(std::size(BOT_NAMES));
    const int first = source.UniformInt(0, names - 1);
    for (int k = 1; k < players; ++k) {
        Member bot;
        bot.bot = true;
        bot.userId = "bot-" + std::to_string(k);
        bot.name = std::string(BOT_NAMES[(first + k) % names]) + " (bot)";
        // Built from the room id and the member's position alone. Restore builds the same id
        // again, so the two forms must stay alike or clients would lose track of the bots after a
        // restart.
        bot.socketId = "bot-" + roomId + "-" + std::to_string(k);
        members.push_back(std::move(bot));
    }
    return members;
}

// Sends nothing and draws nothing; Start does both. Restore uses this constructor too, with the
// saved start time as nowMs, and then overwrites the state.
Room::Room(std::string roomId, store::Slot slot, std::vector<Member> members, store::Store& store,
           rules::RandomSource& dice, int64_t nowMs, RoomTiming timing)
    : roomId_(std::move(roomId)), slot_(std::move(slot)), members_(std::move(members)), store_(store),
      dice_(dice), timing_(timing) {
    state_ = rules::NewMatch(static_cast<int>(members_.size()), ModeOf(slot_.gameMode));
    if (state_.mode.timer && slot_.durationSeconds > 0) state_.matchClock = slot_.durationSeconds;
    startedAtMs_ = nowMs;
    turnStartedAtMs_ = nowMs;
    maniaDone_.assign(members_.size(), false);
}

// With two players member 0 sits at seat 0 and member 1 at seat 2; with three or four, the seat is
// the member's own number.
int Room::SeatOf(int member) const {
    // Two players face each other, as every client seats them.
    return members_.size() == 2 ? member * 2 : member;
}

// The inverse of SeatOf. A seat nobody holds gives -1, as seats 1 and 3 do in a match of two, so
// check the result before indexing members_ unless the seat is known to be taken.
int Room::MemberAt(int seat) const {
    if (members_.size() == 2) return seat % 2 == 0 ? seat / 2 : -1;
    return seat < static_cast<int>(members_.size()) ? seat : -1;
}

// Only the current socket is known: once a player has rejoined, frames from the old connection
// find no member.
int Room::MemberOfSocket(const std::string& socketId) const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].socketId == socketId) return static_cast<int>(i);
    return -1;
}

int Room::MemberOfUser(const std::string& userId) const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].userId == userId) return static_cast<int>(i);
    return -1;
}

// A player whose connection dropped is still active; only Exit marks the seat as out.
bool Room::Active(int member) const {
    return !state_.exited[SeatOf(member)];
}

int Room::ActiveCount() const {
    int n = 0;
    for (size_t i = 0; i < members_.size(); ++i)
        n += Active(static_cast<int>(i));
    return n;
}

int Room::ActivePeople() const {
    int n = 0;
    for (size_t i = 0; i < members_.size(); ++i)
        n += !members_[i].bot && Active(static_cast<int>(i));
    return n;
}

bool Room::HasBots() const {
    return std::any_of(members_.begin(), members_.end(), [](const Member& m) { return m.bot; });
}

std::vector<std::string> Room::People() const {
    std::vector<std::string> out;
    for (const Member& m : members_)
        if (!m.bot) out.push_back(m.userId);
    return out;
}

// Returns the number and its counter in the committed sequence. Without a proof the counter is -1,
// which the rest of the room reads as "nothing to check". Each draw with a proof uses up a
// counter, so draw only numbers that will be used or queued.
std::pair<int, int64_t> Room::DrawDie() {
    if (proof_) {
        const dice_proof::Roll r = proof_->Next();
        return {r.value, static_cast<int64_t>(r.counter)};
    }
    return {rules::RollDie(dice_), -1};
}

// Fills an empty queue to its full length, and otherwise adds a batch when fewer than MANIA_AHEAD
// numbers lie ahead. With 30 numbers and next at 24, six are ahead and nothing happens; at 25 only
// five are, so twelve are added and the frame starts from 30.
void Room::DrawManiaQueue(int member, Outbox* out) {
    const int seat = SeatOf(member);
    rules::ManiaQueue& q = state_.maniaQueue[seat];
    std::vector<int64_t>& counters = maniaCounters_[seat];
    const int from = static_cast<int>(q.numbers.size());
    const int wanted = q.numbers.empty() ? rules::MANIA_QUEUE_LENGTH : MANIA_TOP_UP;
    if (!q.numbers.empty() && from - q.next >= MANIA_AHEAD) return;
    // Keeps counters[i] the counter of numbers[i]. A restored queue may have numbers without
    // counters; these get -1, so that the counters added now do not slide onto older numbers.
    counters.resize(q.numbers.size(), -1);
    for (int i = 0; i < wanted; ++i) {
        const auto [n, counter] = DrawDie();
        q.numbers.push_back(n);
        counters.push_back(counter);
    }
    dirty = true;
    // The first fill is not sent here because the start payload carries the whole queue. Bots have
    // no client to tell.
    if (!out || from == 0 || members_[member].bot) return;
    Json j = Json::object();
    j["playerId"] = members_[member].socketId;
    j["from"] = from;
    j["numbers"] = std::vector<int>(q.numbers.begin() + from, q.numbers.end());
    j["counters"] = std::vector<int64_t>(counters.begin() + from, counters.end());
    out->Send(members_[member].socketId, ServerFrame("mania-queue", j));
}

Json Room::ManiaQueuePayload(int member) const {
    const int seat = SeatOf(member);
    const rules::ManiaQueue& q = state_.maniaQueue[seat];
    Json j = Json::object();
    j["numbers"] = q.numbers;
    j["counters"] = maniaCounters_[seat];
    j["next"] = q.next;
    j["movesRemaining"] = q.movesRemaining;
    j["nextIsBonus"] = q.nextIsBonus;
    j["used"] = q.used;
    return j;
}

// Seats that have left do not hold up the end: only active members need to be done.
bool Room::ManiaAllDone() const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (Active(static_cast<int>(i)) && !maniaDone_[i]) return false;
    return true;
}

// Lives belong to the seat, so each of its pawns carries the same value.
Json Room::Pawns(int member) const {
    const int seat = SeatOf(member);
    Json pawns = Json::array();
    for (int p = 0; p < rules::PAWNS; ++p) {
        Json e = Json::object();
        e["position"] = WirePosition(state_.steps[seat][p]);
        e["killingValue"] = state_.killedScore[seat][p];
        e["lives"] = state_.lives[seat];
        pawns.push_back(std::move(e));
    }
    return pawns;
}

// Serves both the start and a rejoin, so it describes the match as it stands now. The recipient
// changes only isAdvancedDice and the Mania queue; the rest is alike for everyone.
Json Room::StartPayload(int recipient) const {
    Json j = Json::object();
    j["roomId"] = roomId_;
    Json ids = Json::array();
    for (const Member& m : members_)
        ids.push_back(m.socketId);
    j["socketID"] = ids;
    Json data = Json::object();
    for (size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        Json e = Json::object();
        e["userId"] = m.userId;
        e["socketId"] = m.socketId;
        e["userName"] = m.name;
        e["name"] = m.name;
        e["isAdvancedDice"] = m.advancedDice ? 1 : 0;
        e["isBot"] = m.bot ? 1 : 0;
        e["score"] = rules::Score(state_, SeatOf(static_cast<int>(i)));
        e["pawns"] = Pawns(static_cast<int>(i));
        data[PlayerKey(static_cast<int>(i))] = std::move(e);
    }
    j["playerData"] = std::move(data);
    j["players"] = static_cast<int>(members_.size());
    j["gameMode"] = slot_.gameMode;
    j["isAdvancedDice"] = members_[recipient].advancedDice ? 1 : 0;
    j["prizePool"] = Rupees(slot_.PrizePool());
    Json prizes = Json::array();
    for (store::Minor p : slot_.prizes)
        prizes.push_back(Rupees(p));
    j["distributedPrizes"] = prizes;
    j["gameStartedAt"] = startedAtMs_;
    // Players get only the commitment now. The seed follows in Finish, when knowing it can no
    // longer foretell a roll.
    if (proof_) j["diceCommitment"] = proof_->Commitment();
    if (state_.mode.timer) j["gameDuration"] = slot_.durationSeconds;
    j["slotId"] = slot_.id;
    // A seat's Mania numbers are its own to see, drawn from the committed dice.
    if (state_.mode.mania) j["maniaQueue"] = ManiaQueuePayload(recipient);
    return j;
}

// Skips bots and dropped connections; a rejoining player gets the whole state from StartPayload
// instead. The exception is a member index, not a seat.
void Room::Broadcast(Outbox& out, const std::string& text, int except) const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (static_cast<int>(i) != except && members_[i].connected && !members_[i].bot)
            out.Send(members_[i].socketId, text);
}

void Room::Refuse(int member, const std::string& why, Outbox& out) {
    out.Log("[Room " + roomId_ + "] refused from " + members_[member].userId + ": " + why);
    out.Send(members_[member].socketId, ServerFrame("error", Json{{"message", why}}));
}

// With onlyTo set, one client gets the pawns as the server has them. Move uses this after a
// refusal to put the sender's board back.
void Room::SendPawns(int member, Outbox& out, int onlyTo) const {
    Json j = Json::object();
    j["playerId"] = members_[member].socketId;
    j["pawns"] = Pawns(member);
    j["playerKey"] = PlayerKey(member);
    j["userId"] = members_[member].userId;
    j["gameMode"] = slot_.gameMode;
    const std::string text = ServerFrame("pawns-updated", j);
    if (onlyTo >= 0)
        out.Send(members_[onlyTo].socketId, text);
    else
        Broadcast(out, text);
}

// The order matters: the Mania queues must exist before StartPayload copies them, and each client
// needs "game-start" before the first "your-turn". The first seat is chosen with dice_, so it uses
// up no counter of the proof.
void Room::Start(int64_t nowMs, Outbox& out) {
    started_ = true;
    dirty = true;
    state_.turn = rules::FirstTurn(state_, dice_);
    if (state_.mode.mania)
        for (size_t i = 0; i < members_.size(); ++i)
            DrawManiaQueue(static_cast<int>(i), nullptr);
    for (size_t i = 0; i < members_.size(); ++i)
        if (!members_[i].bot)
            out.Send(members_[i].socketId, ServerFrame("game-start", StartPayload(static_cast<int>(i))));
    out.Log("[Room " + roomId_ + "] started with " + std::to_string(members_.size()) + " players at " +
            slot_.id);
    AnnounceTurn(nowMs, out);
}

// Opens a roll, also when the same seat rolls again: clearing die_ is what lets Roll accept it,
// and the turn limit starts afresh.
void Room::AnnounceTurn(int64_t nowMs, Outbox& out) {
    die_ = 0;
    turnStartedAtMs_ = nowMs;
    const int member = MemberAt(state_.turn);
    Json j = Json::object();
    j["message"] = "Turn of " + members_[member].name;
    j["userId"] = members_[member].socketId;
    Broadcast(out, ServerFrame("your-turn", j));
}

// Ends the current roll. sameSeat asks for another roll by the same seat and is honoured only
// while that seat is still in the match and, in Mania, not done. Finish may run inside, so callers
// should do nothing more with the turn after this.
void Room::NextTurn(bool sameSeat, int64_t nowMs, Outbox& out) {
    dirty = true;
    if (state_.mode.mania) {
        // A seat whose counted moves are spent has played its match.
        for (size_t i = 0; i < members_.size(); ++i)
            if (state_.maniaQueue[SeatOf(static_cast<int>(i))].movesRemaining <= 0) maniaDone_[i] = true;
        if (ManiaAllDone()) return Finish("score", "Game over", out);
        if (maniaDone_[MemberAt(state_.turn)]) sameSeat = false;
    }
    if (!sameSeat || state_.exited[state_.turn]) {
        // Mania seats that are done are passed over: if PassTurn lands on one, the loop passes
        // again. The bound of one try per seat keeps it from running forever. A negative result
        // means that no seat can take the turn.
        for (int tries = 0; tries < rules::SEATS; ++tries) {
            if (rules::PassTurn(state_) < 0) return Finish("score", "Game over", out);
            if (!state_.mode.mania || !maniaDone_[MemberAt(state_.turn)]) break;
        }
    }
    AnnounceTurn(nowMs, out);
}

void Room::OnFrame(const std::string& socketId, const protocol::ClientFrame& f, int64_t nowMs, Outbox& out) {
    const int member = MemberOfSocket(socketId);
    // Frames from unknown sockets or for a finished match are dropped without an answer, because
    // late ones are normal.
    if (member < 0 || over_) return;
    if (f.event == "leave-game") return Exit(member, "player-left", "Opponent left the game", nowMs, out);
    if (f.event == "mania-moves-done") {
        if (!state_.mode.mania) return Refuse(member, "not a Mania match", out);
        maniaDone_[member] = true;
        dirty = true;
        if (ManiaAllDone()) return Finish("score", "Game over", out);
        // A seat that is done plays no more: its turn passes at once.
        if (SeatOf(member) == state_.turn) NextTurn(false, nowMs, out);
        return;
    }
    if (!Active(member)) return Refuse(member, "you are out of this match", out);
    // Moves and kill reports are taken before the turn check, since a client may send an echo or a
    // capture after its move has already passed the turn on. Move and Kill decide for themselves
    // what is acceptable.
    if (f.event == "update-pawns") return Move(member, f, nowMs, out);
    if (f.event == "update-killpawns") return Kill(member, f, out);
    if (SeatOf(member) != state_.turn) return Refuse(member, f.event + " out of turn", out);
    if (f.event == "roll-dice") return Roll(member, nowMs, out);
    if (f.event == "roll-dice-forced") return RollForced(member, f, out);
    // Allowed before or after the roll; an unused die is dropped when the next turn is announced.
    if (f.event == "skip-turn") {
        out.Log("[Room " + roomId_ + "] " + members_[member].userId + " skipped the turn");
        return NextTurn(false, nowMs, out);
    }
    Refuse(member, "unknown event " + f.event, out);
}

// One roll per turn: die_ stays set until AnnounceTurn clears it, so a second request is refused
// and cannot replace a bad number.
void Room::Roll(int member, int64_t nowMs, Outbox& out) {
    if (die_ != 0) return Refuse(member, "the die is already rolled", out);
    rolledAtMs_ = nowMs;
    // In Mania a roll takes the next queued number.
    if (state_.mode.mania) {
        if (!TakeManiaHead(member, out)) return;
    } else {
        std::tie(die_, dieCounter_) = DrawDie();
    }
    dirty = true;
    Json j = RollPayload(member, false);
    // The take has already moved next on, so the number just used is one behind it: after the
    // first roll next is 1 and the index sent is 0.
    if (state_.mode.mania) j["queueIndex"] = state_.maniaQueue[SeatOf(member)].next - 1;
    Broadcast(out, ServerFrame("dice-roll", j));
}

// Takes the next queued number as the die. It tops up before the take so that there is a number,
// and again after it so that the client keeps its preview. On false die_ is unchanged: a person
// has been told why, while for a bot the caller must pass the turn.
bool Room::TakeManiaHead(int member, Outbox& out) {
    const int seat = SeatOf(member);
    DrawManiaQueue(member, &out);
    // Read before the take moves next on; it is needed to find the counter that belongs to the
    // number.
    const int index = state_.maniaQueue[seat].next;
    const rules::ManiaTake take = rules::TakeManiaNumber(state_, seat);
    if (take.number < 0) {
        if (!members_[member].bot) Refuse(member, "no Mania moves left", out);
        return false;
    }
    die_ = take.number;
    const auto& counters = maniaCounters_[seat];
    dieCounter_ =
        index >= 0 && index < static_cast<int>(counters.size()) ? counters[static_cast<size_t>(index)] : -1;
    DrawManiaQueue(member, &out);
    return true;
}

// There are three outcomes: a chosen number is marked forced, a drawn one with a proof carries its
// counter, and a drawn one without a proof carries neither. Counter 0 is a real counter, hence the
// test for 0 or more.
Json Room::RollPayload(int member, bool chosen) const {
    Json j = Json::object();
    j["playerId"] = members_[member].socketId;
    j["diceNumber"] = die_;
    j["userId"] = members_[member].userId;
    j["playerKey"] = PlayerKey(member);
    j["gameMode"] = slot_.gameMode;
    if (chosen)
        j["forced"] = true; // chosen, not drawn: no counter to check
    else if (dieCounter_ >= 0)
        j["diceCounter"] = dieCounter_;
    return j;
}

// Handles three cases. In Mania without advanced dice the client may only name the head of its
// queue, and this then counts as an ordinary roll: with 4 at the head, asking for 6 is refused.
// Outside Mania a player without advanced dice is refused. With advanced dice the number is taken
// as chosen.
void Room::RollForced(int member, const protocol::ClientFrame& f, Outbox& out) {
    if (die_ != 0) return Refuse(member, "the die is already rolled", out);
    const auto n = f.Int("diceNumber");
    if (!n || *n < 1 || *n > 6) return Refuse(member, "diceNumber must be 1 to 6", out);
    const int seat = SeatOf(member);
    if (state_.mode.mania && !members_[member].advancedDice) {
        // The seat's numbers are the server's queue: only its head may be taken.
        const int head = rules::PeekManiaNumber(state_, seat);
        if (state_.maniaQueue[seat].movesRemaining <= 0) return Refuse(member, "no Mania moves left", out);
        if (*n != head) return Refuse(member, "your next Mania number is " + std::to_string(head), out);
        if (!TakeManiaHead(member, out)) return;
        dirty = true;
        Json j = RollPayload(member, false);
        j["queueIndex"] = state_.maniaQueue[seat].next - 1;
        return Broadcast(out, ServerFrame("dice-roll", j));
    }
    if (!members_[member].advancedDice)
        return Refuse(member, "choosing the dice number needs advanced dice", out);
    if (state_.mode.mania) {
        // A seat that picks its numbers still spends its counted moves on them.
        const rules::ManiaTake take = rules::CountChosenNumber(state_, seat, static_cast<int>(*n));
        if (take.number < 0) return Refuse(member, "no Mania moves left", out);
    }
    die_ = static_cast<int>(*n);
    // Clears the counter of an earlier roll, so that a chosen number is never shown as one drawn
    // from the committed dice.
    dieCounter_ = -1;
    dirty = true;
    Broadcast(out, ServerFrame("dice-roll", RollPayload(member, true)));
}

// The client says where its pawn went, and the room works out the same move and accepts it only if
// both agree. After every refusal the sender gets its pawns back as the room has them, so that its
// board does not stay ahead of the match.
void Room::Move(int member, const protocol::ClientFrame& f, int64_t nowMs, Outbox& out) {
    const int seat = SeatOf(member);
    const auto pawn = f.Int("pawnIndex");
    const auto target = f.Int("newPosition");
    if (!pawn || !target || !state_.PawnInPlay(seat, static_cast<int>(*pawn))) {
        Refuse(member, "update-pawns needs a pawnIndex of a pawn in play and a newPosition", out);
        return SendPawns(member, out, member);
    }
    const int p = static_cast<int>(*pawn);
    // The capturing client reports its pawn a second time where it already stands: an echo.
    if (*target == WirePosition(state_.steps[seat][p])) return SendPawns(member, out);
    std::string why;
    if (seat != state_.turn)
        why = "update-pawns out of turn";
    else if (die_ == 0)
        why = "update-pawns before a roll";
    else {
        // The rules decide which pawns may use this die, and the move is tried only for one of
        // those.
        const auto movable = rules::MovablePawns(state_, seat, die_);
        if (std::find(movable.begin(), movable.end(), p) == movable.end()) {
            why = "pawn " + std::to_string(p) + " cannot move " + std::to_string(die_);
        } else {
            // Played on a copy, so a wrong target leaves the match untouched. A plain move of 3
            // from 5 steps ends at 8 steps, which is 9 on the wire; a report of 10 is refused.
            rules::MatchState trial = state_;
            rules::ApplyMove(trial, seat, p, die_, rules::Mover::Player);
            if (WirePosition(trial.steps[seat][p]) != *target)
                why = "a " + std::to_string(die_) + " takes pawn " + std::to_string(p) + " to " +
                      std::to_string(WirePosition(trial.steps[seat][p])) + ", not " + std::to_string(*target);
        }
    }
    if (!why.empty()) {
        Refuse(member, why, out);
        return SendPawns(member, out, member);
    }
    Moved(member, p, nowMs, out);
}

// Carries out a move already found legal, for people and bots alike. Clients hear of the pawns and
// captures first and then of the end or the next turn, so the board is up to date when the turn
// changes.
void Room::Moved(int member, int pawn, int64_t nowMs, Outbox& out) {
    const int seat = SeatOf(member);
    const rules::MoveEvents ev = rules::ApplyMove(state_, seat, pawn, die_, rules::Mover::Player);
    dirty = true;
    lastMover_ = member;
    // Only the latest move's captures can be reported through Kill; those of an earlier move are
    // forgotten here.
    lastCaptures_.clear();
    for (const rules::Capture& c : ev.captures)
        lastCaptures_.emplace_back(c.seat, c.pawn);
    // A capture or a pawn home makes the seat's next Mania number free.
    if (!ev.captures.empty() || ev.reachedWin) rules::MarkManiaBonus(state_, seat);
    SendPawns(member, out);
    // A person's client reports its captures; the room reports its bots'.
    if (members_[member].bot) {
        for (const rules::Capture& c : ev.captures) {
            const int victim = MemberAt(c.seat);
            Json j = Json::object();
            j["playerId"] = members_[victim].socketId;
            j["pawnIndex"] = c.pawn;
            j["pawns"] = Pawns(victim);
            j["playerKey"] = PlayerKey(victim);
            Broadcast(out, ServerFrame("update-kill", j));
        }
        // The room has just announced them, so nothing is left for a client to report.
        lastCaptures_.clear();
    }
    // A win comes before any extra roll the same move may have earned.
    if (ev.wonMatch) return Finish("win", "Game over", out);
    NextTurn(ev.anotherRoll, nowMs, out);
}

// Does at most one step per call, and die_ tells which: 0 means roll, anything else means move.
// With botRollMs at 800 and botMoveMs at 700, a turn announced at 10000 is rolled by the first
// tick from 10800 on, and the pawn moves at least 700 after that roll.
void Room::BotTurn(int64_t nowMs, Outbox& out) {
    const int member = MemberAt(state_.turn);
    if (member < 0 || !members_[member].bot || !Active(member)) return;
    const int seat = state_.turn;
    if (die_ == 0) {
        if (nowMs - turnStartedAtMs_ < timing_.botRollMs) return;
        rolledAtMs_ = nowMs;
        if (state_.mode.mania) {
            // A bot with no Mania moves left must give up its turn here, or the match would wait
            // on it for good: the turn limit in Tick does not cover bots.
            if (!TakeManiaHead(member, out)) return NextTurn(false, nowMs, out);
        } else {
            std::tie(die_, dieCounter_) = DrawDie();
        }
        dirty = true;
        Broadcast(out, ServerFrame("dice-roll", RollPayload(member, false)));
        return;
    }
    if (nowMs - rolledAtMs_ < timing_.botMoveMs) return;
    const std::vector<int> movable = rules::MovablePawns(state_, seat, die_);
    const int pawn = rules::BotPawnChoice(state_, seat, die_, movable);
    // No pawn can use the die, so the turn passes as when a person skips.
    if (pawn < 0) {
        out.Log("[Room " + roomId_ + "] " + members_[member].name + " cannot move " + std::to_string(die_));
        return NextTurn(false, nowMs, out);
    }
    Moved(member, pawn, nowMs, out);
}

// Finds the player by account rather than by socket, so it also works for someone whose connection
// has dropped. Bots cannot be removed this way.
void Room::Remove(const std::string& userId, int64_t nowMs, Outbox& out) {
    const int member = MemberOfUser(userId);
    if (member < 0 || over_ || members_[member].bot) return;
    Exit(member, "player-left", "Opponent left the game", nowMs, out);
}

// Changes no pawns: the capture took effect in Moved, and this only passes the news on. The report
// must come from the last mover and name a pawn that move captured.
void Room::Kill(int member, const protocol::ClientFrame& f, Outbox& out) {
    const auto victimSocket = f.String("playerId");
    const auto pawn = f.Int("pawnIndex");
    const int victim = victimSocket ? MemberOfSocket(*victimSocket) : -1;
    if (victim < 0 || !pawn) return Refuse(member, "update-killpawns names no pawn of this room", out);
    // Seat and pawn, the same pair that Moved stores, so the victim's member index has to be
    // converted first.
    const std::pair<int, int> key{SeatOf(victim), static_cast<int>(*pawn)};
    const auto it = std::find(lastCaptures_.begin(), lastCaptures_.end(), key);
    if (member != lastMover_ || it == lastCaptures_.end())
        return Refuse(member, "no capture of that pawn by your last move", out);
    // Each capture can be reported once; a repeat finds nothing and is refused.
    lastCaptures_.erase(it);
    Json j = Json::object();
    j["playerId"] = members_[victim].socketId;
    j["pawnIndex"] = key.second;
    j["pawns"] = Pawns(victim);
    j["playerKey"] = PlayerKey(victim);
    Broadcast(out, ServerFrame("update-kill", j), member);
}

// Marks the seat as out, tells the others, and then either ends the match or passes the turn if it
// was this seat's. A second call for the same seat does nothing. The event also sets the reason
// for the end: "player-left" gives "left", which includes running out of lives, and anything else
// gives "disconnect".
void Room::Exit(int member, const std::string& event, const std::string& message, int64_t nowMs,
                Outbox& out) {
    const int seat = SeatOf(member);
    if (state_.exited[seat]) return;
    state_.exited[seat] = true;
    dirty = true;
    out.Log("[Room " + roomId_ + "] " + members_[member].userId + " is out: " + event);
    // Sent before the match may finish, so that the others learn who left ahead of the "win"
    // frame.
    Broadcast(out, ServerFrame(event, Json{{"message", message}}), member);
    // Bots do not play on among themselves.
    if (ActiveCount() <= 1 || ActivePeople() == 0)
        return Finish(event == "player-left" ? "left" : "disconnect", message, out);
    if (state_.turn == seat) NextTurn(false, nowMs, out);
}

// Every end of a match comes through here, and over_ is set first so that it runs only once. It
// ranks the seats, settles with the store and then announces the result.
void Room::Finish(const std::string& reason, const std::string& message, Outbox& out) {
    if (over_) return;
    over_ = true;
    dirty = true;
    // Players still in the match rank above those who left, each group by score; a tie keeps
    // the seat order.
    std::vector<rules::Ranked> rank = rules::Rank(state_);
    // The partition is stable, so the order by score survives within each group: a rank of seats
    // 2, 0, 1 with seat 2 gone becomes 0, 1, 2.
    std::stable_partition(rank.begin(), rank.end(),
                          [&](const rules::Ranked& r) { return !state_.exited[r.seat]; });
    Json prizes = Json::object();
    Json order = Json::array();
    store::Settlement settlement;
    settlement.roomId = roomId_;
    settlement.slotId = slot_.id;
    settlement.gameMode = slot_.gameMode;
    settlement.players = static_cast<int>(members_.size());
    settlement.entryFee = slot_.entryFee;
    settlement.bots = HasBots();
    for (size_t place = 0; place < rank.size(); ++place) {
        const int m = MemberAt(rank[place].seat);
        // Places beyond the prize list win nothing: with two prizes, third place gets 0. Such a
        // place still goes into the settlement, as a result without money.
        const store::Minor amount = place < slot_.prizes.size() ? slot_.prizes[place] : 0;
        prizes[PlayerKey(m)] = Rupees(amount);
        order.push_back(PlayerKey(m));
        // A bot's place pays nobody: the house keeps what it would have won.
        if (!members_[m].bot)
            settlement.places.push_back({members_[m].userId, static_cast<int>(place) + 1, amount});
    }
    // The prizes, the results, the round and the journal in one transaction: a crash leaves
    // either the room as it was before this end or the whole end, never a prize and a room
    // that could end again.
    CrashPoint("settle:before");
    try {
        const store::SettleResult r = store_.Settle(settlement);
        out.Log("[Room " + roomId_ + "] settled" +
                std::string(r == store::SettleResult::AlreadySettled ? " before: nothing paid again" : ""));
        // Also set when the store had settled this room before. over_ is true either way, so
        // settled_ alone tells whether the store holds the result.
        settled_ = true;
    } catch (const std::exception& e) {
        // The journal stays: the room resumes from before this end and ends again.
        out.Log("[Room " + roomId_ + "] could not be settled: " + e.what());
    }
    CrashPoint("settle:after");
    for (const store::PlacePrize& p : settlement.places)
        if (p.amount > 0)
            out.Log("[Room " + roomId_ + "] prize " + std::to_string(p.amount) + " to " + p.userId +
                    " (place " + std::to_string(p.place) + ")");
    // Taken after the partition, so someone who left with the best score does not win over those
    // who stayed.
    const int winner = MemberAt(rank.front().seat);
    Json j = Json::object();
    j["message"] = message;
    j["winnerId"] = members_[winner].socketId;
    j["winnerKey"] = PlayerKey(winner);
    j["reason"] = reason;
    j["prizes"] = prizes;
    j["order"] = order;
    // Revealed only now: with the seed, the remaining rolls of a running match could be worked
    // out.
    if (proof_) j["diceSeed"] = proof_->Seed();
    Broadcast(out, ServerFrame("win", j));
    out.Log("[Room " + roomId_ + "] won by " + members_[winner].userId + " (" + reason + ")");
}

// The checks run in a fixed order: dropped players, the match clock, a bot's turn, then the turn
// limit. Each may end the match or move the turn, so the later ones use state_ as the earlier ones
// left it.
void Room::Tick(int64_t nowMs, Outbox& out) {
    if (!started_ || over_) return;
    for (size_t i = 0; i < members_.size(); ++i) {
        Member& m = members_[i];
        if (!m.bot && !m.connected && Active(static_cast<int>(i)) &&
            nowMs - m.disconnectedAtMs >= timing_.disconnectGraceMs) {
            Exit(static_cast<int>(i), "player-disconnected", "Opponent disconnected", nowMs, out);
            // Several players may be past their grace time in one tick, and the first exit can
            // already finish the match.
            if (over_) return;
        }
    }
    // The match clock counts real time from the start, in 64-bit milliseconds: 600 seconds end the
    // match once 600000 have passed.
    if (state_.mode.timer && slot_.durationSeconds > 0 &&
        nowMs - startedAtMs_ >= slot_.durationSeconds * 1000LL)
        return Finish("time", "Game over", out);
    if (members_[MemberAt(state_.turn)].bot) return BotTurn(nowMs, out);
    if (nowMs - turnStartedAtMs_ >= timing_.turnLimitMs) {
        // Kept before the turn moves on, since the log line, the pawns sent and the check for
        // lives all concern the seat that missed.
        const int seat = state_.turn;
        const int member = MemberAt(seat);
        rules::MissTurn(state_, seat);
        out.Log("[Room " + roomId_ + "] " + members_[member].userId + " missed the turn, lives " +
                std::to_string(state_.lives[seat]));
        SendPawns(member, out);
        // Exit passes the turn itself when the match goes on, so returning here keeps NextTurn
        // from running twice and skipping a player.
        if (state_.lives[seat] <= 0)
            return Exit(member, "player-left", "Opponent ran out of lives", nowMs, out);
        NextTurn(false, nowMs, out);
    }
}

// Starts the grace time once: a second report for the same connection is ignored and does not
// extend it. The seat stays active, so its turns can still be missed meanwhile.
void Room::Disconnected(const std::string& socketId, int64_t nowMs, Outbox& out) {
    const int member = MemberOfSocket(socketId);
    if (member < 0 || !members_[member].connected) return;
    members_[member].connected = false;
    members_[member].disconnectedAtMs = nowMs;
    dirty = true;
    out.Log("[Room " + roomId_ + "] " + members_[member].userId + " dropped; the seat waits for a rejoin");
}

// Gives the seat to a new socket, even if the old one still looks connected. False means there is
// nothing to return to: no such user, the match is over, or the seat is out.
bool Room::Rejoin(const std::string& userId, const std::string& newSocketId, int64_t, Outbox& out) {
    const int member = MemberOfUser(userId);
    if (member < 0 || over_ || !Active(member)) return false;
    Member& m = members_[member];
    // From here on the old socket matches no member, so its late disconnect cannot mark the
    // returned player as dropped.
    m.socketId = newSocketId;
    m.connected = true;
    dirty = true;
    out.Send(newSocketId, ServerFrame("player-id", Json{{"id", newSocketId}}));
    out.Send(newSocketId, ServerFrame("game-rejoin", StartPayload(member)));
    Json j = Json::object();
    j["playerKey"] = PlayerKey(member);
    j["newSocketId"] = newSocketId;
    Broadcast(out, ServerFrame("player-reconnected", j), member);
    // The turn as it stands, so that the rejoined board knows who moves.
    const int onTurn = MemberAt(state_.turn);
    // Written out here instead of calling AnnounceTurn, which would clear a die already rolled and
    // restart the turn limit for everyone.
    Json turn = Json::object();
    turn["message"] = "Turn of " + members_[onTurn].name;
    turn["userId"] = members_[onTurn].socketId;
    out.Send(newSocketId, ServerFrame("your-turn", turn));
    // Only the player on turn needs the open roll; without it the client would ask to roll and be
    // refused.
    if (die_ != 0 && onTurn == member) {
        Json roll = Json::object();
        roll["playerId"] = newSocketId;
        roll["diceNumber"] = die_;
        if (dieCounter_ >= 0)
            roll["diceCounter"] = dieCounter_;
        else
            roll["forced"] = true;
        out.Send(newSocketId, ServerFrame("dice-roll", roll));
    }
    return true;
}

// Saves what is needed to resume the match. Sockets and connection state are left out because they
// mean nothing after a restart. Restore accepts only version 1, so a field added under that
// version needs a default there for journals that lack it.
std::string Room::Journal() const {
    Json j = Json::object();
    j["version"] = 1;
    j["roomId"] = roomId_;
    j["slot"] = {{"id", slot_.id},           {"gameMode", slot_.gameMode},
                 {"players", slot_.players}, {"entryFee", slot_.entryFee},
                 {"prizes", slot_.prizes},   {"duration", slot_.durationSeconds}};
    Json ms = Json::array();
    for (const Member& m : members_)
        ms.push_back(
            {{"userId", m.userId}, {"name", m.name}, {"advancedDice", m.advancedDice}, {"bot", m.bot}});
    j["members"] = ms;
    j["turn"] = state_.turn;
    j["sixesInRow"] = state_.sixesInRow;
    j["steps"] = state_.steps;
    j["killedScore"] = state_.killedScore;
    j["lives"] = state_.lives;
    j["exited"] = state_.exited;
    // The whole queue: the numbers counted so far are what keeps the move budget honest.
    Json queues = Json::array();
    for (const auto& q : state_.maniaQueue)
        queues.push_back({{"numbers", q.numbers},
                          {"next", q.next},
                          {"movesRemaining", q.movesRemaining},
                          {"nextIsBonus", q.nextIsBonus},
                          {"used", q.used}});
    j["maniaQueues"] = queues;
    j["maniaCounters"] = maniaCounters_;
    j["maniaDone"] = maniaDone_;
    j["tally"] = {state_.tally.turns, state_.tally.moves, state_.tally.captures};
    j["startedAt"] = startedAtMs_;
    j["die"] = die_;
    j["dieCounter"] = dieCounter_;
    // The next counter makes a resumed match carry on the committed sequence without repeating or
    // leaving out a number. The seed is stored as it is, so a journal must not reach players while
    // the match runs.
    if (proof_) j["dice"] = {{"seed", proof_->Seed()}, {"next", proof_->NextCounter()}};
    j["started"] = started_;
    j["over"] = over_;
    return j.dump();
}

// Rebuilds a room from its journal, or returns nullptr when the text is not JSON, has another
// version, lacks a required field or describes an impossible match. Fields with a fallback (bot,
// maniaQueues, maniaCounters, dieCounter, dice) may be missing. The room sends nothing by itself;
// people get their state when they rejoin.
std::unique_ptr<Room> Room::Restore(const std::string& journal, store::Store& store,
                                    rules::RandomSource& dice, int64_t nowMs, RoomTiming timing) {
    // Parsing is told not to throw: bad text gives a discarded value, tested on the next line.
    const Json j = Json::parse(journal, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("version", 0) != 1) return nullptr;
    try {
        store::Slot slot;
        const Json& s = j.at("slot");
        slot.id = s.at("id").get<std::string>();
        slot.gameMode = s.at("gameMode").get<std::string>();
        slot.players = s.at("players").get<int>();
        slot.entryFee = s.at("entryFee").get<store::Minor>();
        slot.prizes = s.at("prizes").get<std::vector<store::Minor>>();
        slot.durationSeconds = s.at("duration").get<int>();
        std::vector<Member> members;
        for (const Json& m : j.at("members")) {
            Member mem;
            mem.userId = m.at("userId").get<std::string>();
            mem.name = m.at("name").get<std::string>();
            mem.advancedDice = m.at("advancedDice").get<bool>();
            mem.bot = m.value("bot", false);
            // A socket id nobody holds until the player rejoins; a bot is where it was.
            mem.socketId =
                mem.bot ? "bot-" + j.at("roomId").get<std::string>() + "-" + std::to_string(members.size())
                        : "gone-" + mem.userId;
            mem.connected = mem.bot;
            // Everyone has the full grace time from the restart to come back, however long the
            // server was down.
            mem.disconnectedAtMs = nowMs;
            members.push_back(std::move(mem));
        }
        // Checked before the room is built, because the seating works only for two to four
        // members.
        if (members.size() < 2 || members.size() > 4) return nullptr;
        // The saved start time goes in as nowMs, so in timer mode the time spent down counts
        // against the match.
        auto room = std::make_unique<Room>(j.at("roomId").get<std::string>(), slot, std::move(members), store,
                                           dice, j.at("startedAt").get<int64_t>(), timing);
        rules::MatchState& st = room->state_;
        st.turn = j.at("turn").get<int>();
        st.sixesInRow = j.at("sixesInRow").get<int>();
        st.steps = j.at("steps").get<decltype(st.steps)>();
        st.killedScore = j.at("killedScore").get<decltype(st.killedScore)>();
        st.lives = j.at("lives").get<decltype(st.lives)>();
        st.exited = j.at("exited").get<decltype(st.exited)>();
        if (const auto queues = j.find("maniaQueues"); queues != j.end()) {
            // Bounded by both sizes, so a journal with more queues than there are seats cannot
            // write past the array.
            for (size_t i = 0; i < queues->size() && i < st.maniaQueue.size(); ++i) {
                const Json& q = queues->at(i);
                rules::ManiaQueue& to = st.maniaQueue[i];
                to.numbers = q.at("numbers").get<std::vector<int>>();
                to.next = q.at("next").get<int>();
                to.movesRemaining = q.at("movesRemaining").get<int>();
                to.nextIsBonus = q.at("nextIsBonus").get<bool>();
                to.used = q.at("used").get<std::vector<int>>();
            }
        } else {
            // Journals written before the queues were kept only the moves left.
            const auto mania = j.at("maniaMoves").get<std::vector<int>>();
            for (size_t i = 0; i < mania.size() && i < st.maniaQueue.size(); ++i)
                st.maniaQueue[i].movesRemaining = mania[i];
        }
        if (const auto counters = j.find("maniaCounters"); counters != j.end())
            room->maniaCounters_ = counters->get<decltype(room->maniaCounters_)>();
        room->maniaDone_ = j.at("maniaDone").get<std::vector<bool>>();
        // maniaDone_ is indexed by member, so it must have one entry for each, whatever the
        // journal held.
        room->maniaDone_.resize(room->members_.size(), false);
        const auto tally = j.at("tally").get<std::array<int, 3>>();
        st.tally = {tally[0], tally[1], tally[2]};
        room->die_ = j.at("die").get<int>();
        room->dieCounter_ = j.value("dieCounter", int64_t{-1});
        if (const auto d = j.find("dice"); d != j.end() && d->is_object())
            room->proof_.emplace(d->at("seed").get<std::string>(), d->at("next").get<uint64_t>());
        room->started_ = j.at("started").get<bool>();
        room->over_ = j.at("over").get<bool>();
        // The turn clock starts again: nobody could move while the server was down.
        room->turnStartedAtMs_ = nowMs;
        room->rolledAtMs_ = nowMs;
        // Checked last, when all the state is loaded: a journal may have every field with the
        // right type and still hold a turn or a position that play could not have produced.
        if (!room->state_.InPlay(st.turn) || !rules::IsReachable(st)) return nullptr;
        return room;
    } catch (const Json::exception&) {
        return nullptr;
    }
}

} // namespace server::game
