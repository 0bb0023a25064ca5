#include "game/room.h"

#include "match/rules/mania.h"
#include "match/rules/moves.h"
#include "match/rules/score.h"
#include "match/rules/turns.h"
#include "store/support.h"

#include <algorithm>
#include <cctype>

namespace server::game {

using protocol::Json;
using protocol::ServerFrame;
namespace rules = match_rules;

rules::Mode ModeOf(std::string text) {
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

} // namespace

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

int Room::SeatOf(int member) const {
    // Two players face each other, as every client seats them.
    return members_.size() == 2 ? member * 2 : member;
}

int Room::MemberAt(int seat) const {
    if (members_.size() == 2) return seat % 2 == 0 ? seat / 2 : -1;
    return seat < static_cast<int>(members_.size()) ? seat : -1;
}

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

bool Room::Active(int member) const {
    return !state_.exited[SeatOf(member)];
}

int Room::ActiveCount() const {
    int n = 0;
    for (size_t i = 0; i < members_.size(); ++i)
        n += Active(static_cast<int>(i));
    return n;
}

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
    if (proof_) j["diceCommitment"] = proof_->Commitment();
    if (state_.mode.timer) j["gameDuration"] = slot_.durationSeconds;
    j["slotId"] = slot_.id;
    return j;
}

void Room::Broadcast(Outbox& out, const std::string& text, int except) const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (static_cast<int>(i) != except && members_[i].connected) out.Send(members_[i].socketId, text);
}

void Room::Refuse(int member, const std::string& why, Outbox& out) {
    out.Log("[Room " + roomId_ + "] refused from " + members_[member].userId + ": " + why);
    out.Send(members_[member].socketId, ServerFrame("error", Json{{"message", why}}));
}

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

void Room::Start(int64_t nowMs, Outbox& out) {
    started_ = true;
    dirty = true;
    state_.turn = rules::FirstTurn(state_, dice_);
    for (size_t i = 0; i < members_.size(); ++i)
        out.Send(members_[i].socketId, ServerFrame("game-start", StartPayload(static_cast<int>(i))));
    out.Log("[Room " + roomId_ + "] started with " + std::to_string(members_.size()) + " players at " +
            slot_.id);
    AnnounceTurn(nowMs, out);
}

void Room::AnnounceTurn(int64_t nowMs, Outbox& out) {
    die_ = 0;
    turnStartedAtMs_ = nowMs;
    const int member = MemberAt(state_.turn);
    Json j = Json::object();
    j["message"] = "Turn of " + members_[member].name;
    j["userId"] = members_[member].socketId;
    Broadcast(out, ServerFrame("your-turn", j));
}

void Room::NextTurn(bool sameSeat, int64_t nowMs, Outbox& out) {
    dirty = true;
    if (!sameSeat || state_.exited[state_.turn]) {
        if (rules::PassTurn(state_) < 0) return Finish("score", "Game over", out);
    }
    AnnounceTurn(nowMs, out);
}

void Room::OnFrame(const std::string& socketId, const protocol::ClientFrame& f, int64_t nowMs, Outbox& out) {
    const int member = MemberOfSocket(socketId);
    if (member < 0 || over_) return;
    if (f.event == "leave-game") return Exit(member, "player-left", "Opponent left the game", nowMs, out);
    if (f.event == "mania-moves-done") {
        if (!state_.mode.mania) return Refuse(member, "not a Mania match", out);
        maniaDone_[member] = true;
        dirty = true;
        for (size_t i = 0; i < members_.size(); ++i)
            if (Active(static_cast<int>(i)) && !maniaDone_[i]) return;
        return Finish("score", "Game over", out);
    }
    if (!Active(member)) return Refuse(member, "you are out of this match", out);
    if (f.event == "update-pawns") return Move(member, f, nowMs, out);
    if (f.event == "update-killpawns") return Kill(member, f, out);
    if (SeatOf(member) != state_.turn) return Refuse(member, f.event + " out of turn", out);
    if (f.event == "roll-dice") return Roll(member, nowMs, out);
    if (f.event == "roll-dice-forced") return RollForced(member, f, out);
    if (f.event == "skip-turn") {
        out.Log("[Room " + roomId_ + "] " + members_[member].userId + " skipped the turn");
        return NextTurn(false, nowMs, out);
    }
    Refuse(member, "unknown event " + f.event, out);
}

void Room::Roll(int member, int64_t, Outbox& out) {
    if (die_ != 0) return Refuse(member, "the die is already rolled", out);
    if (proof_) {
        const dice_proof::Roll r = proof_->Next();
        die_ = r.value;
        dieCounter_ = static_cast<int64_t>(r.counter);
    } else {
        die_ = rules::RollDie(dice_);
        dieCounter_ = -1;
    }
    dirty = true;
    Broadcast(out, ServerFrame("dice-roll", RollPayload(member, false)));
}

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

void Room::RollForced(int member, const protocol::ClientFrame& f, Outbox& out) {
    if (die_ != 0) return Refuse(member, "the die is already rolled", out);
    const auto n = f.Int("diceNumber");
    if (!n || *n < 1 || *n > 6) return Refuse(member, "diceNumber must be 1 to 6", out);
    if (state_.mode.mania) {
        // The queue lives on the device; what the server can hold it to is the move budget.
        const rules::ManiaTake take = rules::CountChosenNumber(state_, SeatOf(member), static_cast<int>(*n));
        if (take.number < 0) return Refuse(member, "no Mania moves left", out);
    } else if (!members_[member].advancedDice) {
        return Refuse(member, "choosing the dice number needs advanced dice", out);
    }
    die_ = static_cast<int>(*n);
    dieCounter_ = -1;
    dirty = true;
    Broadcast(out, ServerFrame("dice-roll", RollPayload(member, true)));
}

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
        const auto movable = rules::MovablePawns(state_, seat, die_);
        if (std::find(movable.begin(), movable.end(), p) == movable.end()) {
            why = "pawn " + std::to_string(p) + " cannot move " + std::to_string(die_);
        } else {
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
    const rules::MoveEvents ev = rules::ApplyMove(state_, seat, p, die_, rules::Mover::Player);
    dirty = true;
    lastMover_ = member;
    lastCaptures_.clear();
    for (const rules::Capture& c : ev.captures)
        lastCaptures_.emplace_back(c.seat, c.pawn);
    SendPawns(member, out);
    if (ev.wonMatch) return Finish("win", "Game over", out);
    NextTurn(ev.anotherRoll, nowMs, out);
}

void Room::Kill(int member, const protocol::ClientFrame& f, Outbox& out) {
    const auto victimSocket = f.String("playerId");
    const auto pawn = f.Int("pawnIndex");
    const int victim = victimSocket ? MemberOfSocket(*victimSocket) : -1;
    if (victim < 0 || !pawn) return Refuse(member, "update-killpawns names no pawn of this room", out);
    const std::pair<int, int> key{SeatOf(victim), static_cast<int>(*pawn)};
    const auto it = std::find(lastCaptures_.begin(), lastCaptures_.end(), key);
    if (member != lastMover_ || it == lastCaptures_.end())
        return Refuse(member, "no capture of that pawn by your last move", out);
    lastCaptures_.erase(it);
    Json j = Json::object();
    j["playerId"] = members_[victim].socketId;
    j["pawnIndex"] = key.second;
    j["pawns"] = Pawns(victim);
    j["playerKey"] = PlayerKey(victim);
    Broadcast(out, ServerFrame("update-kill", j), member);
}

void Room::Exit(int member, const std::string& event, const std::string& message, int64_t nowMs,
                Outbox& out) {
    const int seat = SeatOf(member);
    if (state_.exited[seat]) return;
    state_.exited[seat] = true;
    dirty = true;
    out.Log("[Room " + roomId_ + "] " + members_[member].userId + " is out: " + event);
    Broadcast(out, ServerFrame(event, Json{{"message", message}}), member);
    if (ActiveCount() <= 1) return Finish(event == "player-left" ? "left" : "disconnect", message, out);
    if (state_.turn == seat) NextTurn(false, nowMs, out);
}

void Room::Finish(const std::string& reason, const std::string& message, Outbox& out) {
    if (over_) return;
    over_ = true;
    dirty = true;
    // Players still in the match rank above those who left, each group by score.
    std::vector<rules::Ranked> rank = rules::Rank(state_);
    std::stable_partition(rank.begin(), rank.end(),
                          [&](const rules::Ranked& r) { return !state_.exited[r.seat]; });
    Json prizes = Json::object();
    store::MatchRecord record{
        roomId_, slot_.id, slot_.gameMode, static_cast<int>(members_.size()), slot_.entryFee, 0, {}};
    for (size_t place = 0; place < rank.size(); ++place) {
        const int m = MemberAt(rank[place].seat);
        const store::Minor amount = place < slot_.prizes.size() ? slot_.prizes[place] : 0;
        prizes[PlayerKey(m)] = Rupees(amount);
        record.finishers.push_back({members_[m].userId, static_cast<int>(place) + 1, amount});
        if (amount <= 0) continue;
        const auto result = store_.Apply({roomId_, members_[m].userId, "prize", amount});
        out.Log("[Room " + roomId_ + "] prize " + std::to_string(amount) + " to " + members_[m].userId +
                (result == store::TransferResult::Applied ? "" : " (already paid)"));
    }
    // The players' history; the match and its prizes stand even when it cannot be written.
    if (!store::RecordMatch(store_, record)) out.Log("[Room " + roomId_ + "] the result was not recorded");
    const int winner = MemberAt(rank.front().seat);
    Json j = Json::object();
    j["message"] = message;
    j["winnerId"] = members_[winner].socketId;
    j["winnerKey"] = PlayerKey(winner);
    j["reason"] = reason;
    j["prizes"] = prizes;
    if (proof_) j["diceSeed"] = proof_->Seed();
    Broadcast(out, ServerFrame("win", j));
    out.Log("[Room " + roomId_ + "] won by " + members_[winner].userId + " (" + reason + ")");
}

void Room::Tick(int64_t nowMs, Outbox& out) {
    if (!started_ || over_) return;
    for (size_t i = 0; i < members_.size(); ++i) {
        Member& m = members_[i];
        if (!m.connected && Active(static_cast<int>(i)) &&
            nowMs - m.disconnectedAtMs >= timing_.disconnectGraceMs) {
            Exit(static_cast<int>(i), "player-disconnected", "Opponent disconnected", nowMs, out);
            if (over_) return;
        }
    }
    if (state_.mode.timer && slot_.durationSeconds > 0 &&
        nowMs - startedAtMs_ >= slot_.durationSeconds * 1000LL)
        return Finish("time", "Game over", out);
    if (nowMs - turnStartedAtMs_ >= timing_.turnLimitMs) {
        const int seat = state_.turn;
        const int member = MemberAt(seat);
        rules::MissTurn(state_, seat);
        out.Log("[Room " + roomId_ + "] " + members_[member].userId + " missed the turn, lives " +
                std::to_string(state_.lives[seat]));
        SendPawns(member, out);
        if (state_.lives[seat] <= 0)
            return Exit(member, "player-left", "Opponent ran out of lives", nowMs, out);
        NextTurn(false, nowMs, out);
    }
}

void Room::Disconnected(const std::string& socketId, int64_t nowMs, Outbox& out) {
    const int member = MemberOfSocket(socketId);
    if (member < 0 || !members_[member].connected) return;
    members_[member].connected = false;
    members_[member].disconnectedAtMs = nowMs;
    dirty = true;
    out.Log("[Room " + roomId_ + "] " + members_[member].userId + " dropped; the seat waits for a rejoin");
}

bool Room::Rejoin(const std::string& userId, const std::string& newSocketId, int64_t, Outbox& out) {
    const int member = MemberOfUser(userId);
    if (member < 0 || over_ || !Active(member)) return false;
    Member& m = members_[member];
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
    Json turn = Json::object();
    turn["message"] = "Turn of " + members_[onTurn].name;
    turn["userId"] = members_[onTurn].socketId;
    out.Send(newSocketId, ServerFrame("your-turn", turn));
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

std::string Room::Journal() const {
    Json j = Json::object();
    j["version"] = 1;
    j["roomId"] = roomId_;
    j["slot"] = {{"id", slot_.id},           {"gameMode", slot_.gameMode},
                 {"players", slot_.players}, {"entryFee", slot_.entryFee},
                 {"prizes", slot_.prizes},   {"duration", slot_.durationSeconds}};
    Json ms = Json::array();
    for (const Member& m : members_)
        ms.push_back({{"userId", m.userId}, {"name", m.name}, {"advancedDice", m.advancedDice}});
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
    j["maniaDone"] = maniaDone_;
    j["tally"] = {state_.tally.turns, state_.tally.moves, state_.tally.captures};
    j["startedAt"] = startedAtMs_;
    j["die"] = die_;
    j["dieCounter"] = dieCounter_;
    if (proof_) j["dice"] = {{"seed", proof_->Seed()}, {"next", proof_->NextCounter()}};
    j["started"] = started_;
    j["over"] = over_;
    return j.dump();
}

std::unique_ptr<Room> Room::Restore(const std::string& journal, store::Store& store,
                                    rules::RandomSource& dice, int64_t nowMs, RoomTiming timing) {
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
            // A socket id nobody holds until the player rejoins.
            mem.socketId = "gone-" + mem.userId;
            mem.connected = false;
            mem.disconnectedAtMs = nowMs;
            members.push_back(std::move(mem));
        }
        if (members.size() < 2 || members.size() > 4) return nullptr;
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
        room->maniaDone_ = j.at("maniaDone").get<std::vector<bool>>();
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
        if (!room->state_.InPlay(st.turn) || !rules::IsReachable(st)) return nullptr;
        return room;
    } catch (const Json::exception&) {
        return nullptr;
    }
}

} // namespace server::game
