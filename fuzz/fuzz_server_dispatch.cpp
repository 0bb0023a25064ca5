// Client frames through the game server's dispatch, without sockets: the frame reader, the id
// claims, matchmaking, the rooms that referee, bot matches and the store (SQLite in memory),
// routed as the network layer routes them, with the clock, drops, reconnects and restarts in
// between. After every line the running matches must be states the rules can reach (pawns in
// range, the turn on a seat in play); at the end the money must add up: every balance is the
// starting one less the fees taken, plus the refunds and the prizes announced, no refund or
// prize without its fee, and no table paying more prizes than its fees. A broken invariant
// aborts, so the fuzzer keeps the input.
//   Input: one line per step, at most MAX_LINES.
//     P TEXT   player P (0-3) sends TEXT as a frame; in it $me is P's user id, $sock P's socket,
//              $room the room P waits for or plays in, $u0..$u3 and $s0..$s3 the others' ids,
//              and $move "pawnIndex:I,newPosition:N" of a move the last die allows P
//     t MS     the clock moves on MS milliseconds and every timer runs
//     d P      P's connection drops          o P    P connects again with a new socket
//     z        the server restarts: running matches resume from their journals, every player
//              is disconnected, matchmaking and bot matches start empty
//   With FUZZ_TRACE set in the environment, every line and every frame answered is printed
//   (to replay a saved input: FUZZ_TRACE=1 build-fuzz/fuzz_server_dispatch FILE).
#include "dice_proof/dice_proof.h"
#include "game/bot_matches.h"
#include "game/claims.h"
#include "game/matchmaker.h"
#include "game/room.h"
#include "match/rules/moves.h"
#include "protocol/frame.h"
#include "store/ledger_check.h"
#include "store/sqlite_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using server::game::Outbox;
using server::protocol::ClientFrame;
using server::protocol::Json;
using server::protocol::ServerFrame;
namespace game = server::game;
namespace store = server::store;
namespace rules = match_rules;

constexpr int PLAYERS = 4;
constexpr int MAX_LINES = 400;
constexpr int64_t MAX_STEP_MS = 120'000;
constexpr store::Minor START_BALANCE = 10'000;
// Fixed dice, so that a crash replays with the same numbers.
const std::string SEED = std::string(64, '7');
const bool TRACE = std::getenv("FUZZ_TRACE") != nullptr;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_server_dispatch: %s\n", what.c_str());
    std::abort();
}

struct Client {
    game::Player player;
    bool online = true;
    int generation = 0;
    std::string waitingRoom; // from "waiting-for-player"
};

struct Money {
    std::string kind; // "table" or "bot"
    store::Slot slot;
    std::map<std::string, store::Minor> prizes; // announced, by user id
    bool announced = false;
};

class World {
public:
    World() : store_(":memory:") {
        for (int i = 0; i < PLAYERS; ++i) {
            const auto u = store_.AddUser("P" + std::to_string(i), START_BALANCE, i == 3);
            clients_[i].player = {"", u.user.id, u.user.name, u.user.advancedDice};
            NewSocket(i);
        }
        Restart();
    }

    void Line(std::string_view line) {
        if (TRACE) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        if (line.size() >= 2 && line[0] >= '0' && line[0] <= '3' && line[1] == ' ') {
            const int who = line[0] - '0';
            if (clients_[who].online) Frame(who, Expand(who, std::string(line.substr(2))));
        } else if (line.size() >= 2 && line[0] == 't' && line[1] == ' ') {
            const long long ms = std::atoll(std::string(line.substr(2)).c_str());
            if (ms > 0 && ms <= MAX_STEP_MS) Tick(ms);
        } else if (line.size() == 3 && (line[0] == 'd' || line[0] == 'o') && line[2] >= '0' &&
                   line[2] <= '3') {
            const int who = line[2] - '0';
            if (line[0] == 'd' && clients_[who].online) Drop(who);
            if (line[0] == 'o' && !clients_[who].online) Connect(who);
        } else if (line == "z") {
            Restart();
        }
        CheckMatches();
    }

    void CheckMoney() {
        // The operator's check of the ledger holds after every line, crashes and restarts included.
        const store::LedgerAudit audit = store::AuditLedger(store_.Database());
        for (const store::LedgerInvariant* i : audit.All())
            if (i->breaches > 0)
                Fail("the ledger breaks \"" + i->name + "\"" +
                     (i->examples.empty() ? "" : ": " + i->examples[0]));
        store::Minor balances = 0, lo = 0, hi = 0;
        for (const Client& c : clients_) {
            const auto b = store_.Balance(c.player.userId);
            if (!b || *b < 0) Fail("a balance below zero: " + c.player.userId);
            balances += *b;
            lo += START_BALANCE;
            hi += START_BALANCE;
        }
        for (const auto& [room, m] : money_) {
            store::Minor fees = 0, refunds = 0, announced = 0;
            int paid = 0;
            for (const Client& c : clients_) {
                const std::string& u = c.player.userId;
                const bool fee = store_.Applied(room, u, "fee"), refund = store_.Applied(room, u, "refund");
                const store::Minor won = PrizePaid(room, u);
                const bool prize = won > 0;
                if (refund && !fee) Fail("a refund without its fee in " + room);
                if (prize && !fee && m.slot.entryFee > 0) Fail("a prize without a fee in " + room);
                if (refund && prize) Fail("a refund and a prize in " + room);
                const auto said = m.prizes.find(u);
                if (m.announced && won != (said != m.prizes.end() ? said->second : 0))
                    Fail("a prize paid and announced differently in " + room + " to " + u);
                fees += fee ? m.slot.entryFee : 0;
                refunds += refund ? m.slot.entryFee : 0;
                announced += said == m.prizes.end() ? 0 : said->second;
                paid += prize;
            }
            // Unannounced (nobody was connected at the end): as much as `paid` places can get.
            std::vector<store::Minor> places = m.slot.prizes;
            std::sort(places.begin(), places.end());
            store::Minor least = 0, most = 0;
            for (int i = 0; i < paid && i < static_cast<int>(places.size()); ++i) {
                least += places[static_cast<size_t>(i)];
                most += places[places.size() - 1 - static_cast<size_t>(i)];
            }
            if (paid > static_cast<int>(places.size())) Fail("more prizes than places in " + room);
            if (m.announced) least = most = announced;
            // Tables pay their prizes out of the fees they took; a bot match pays its one player
            // at most the place it won, out of the house's money.
            if (m.kind == "table" && most > fees - refunds && m.announced)
                Fail("table " + room + " paid more than its fees");
            if (m.kind == "bot" && (paid > 1 || most > (places.empty() ? 0 : places.back())))
                Fail("bot match " + room + " paid more than one place");
            lo += refunds + least - fees;
            hi += refunds + most - fees;
        }
        if (balances < lo || balances > hi)
            Fail("the balances add up to " + std::to_string(balances) + ", the ledger to " +
                 std::to_string(lo) + ".." + std::to_string(hi));
    }

private:
    // What the room's places paid the user (prizes are keyed by room and place).
    store::Minor PrizePaid(const std::string& room, const std::string& userId) {
        return store_.Database().With([&](store::Tx& tx) {
            return tx
                .Query("SELECT CAST(COALESCE(SUM(p.amount), 0) AS BIGINT) FROM ledger_postings p JOIN "
                       "ledger_moves m"
                       " ON m.key = p.move_key WHERE m.kind = 'game-prize' AND m.memo = $1 AND p.account_id "
                       "= $2",
                       {room, store::WinningsAccount(userId)})
                .at(0)
                .Int(0);
        });
    }

    void NewSocket(int who) {
        Client& c = clients_[who];
        c.player.socketId = "s" + std::to_string(who) + "-" + std::to_string(++c.generation);
    }

    std::string RoomOf(const std::string& userId) const {
        const auto it = roomOfUser_.find(userId);
        return it == roomOfUser_.end() ? std::string() : it->second;
    }

    std::string Expand(int who, std::string text) const {
        const Client& c = clients_[who];
        std::string room = RoomOf(c.player.userId);
        if (room.empty()) room = c.waitingRoom;
        std::vector<std::pair<std::string, std::string>> subs = {{"$me", c.player.userId},
                                                                 {"$sock", c.player.socketId},
                                                                 {"$room", room},
                                                                 {"$move", LegalMove(who)}};
        for (int i = 0; i < PLAYERS; ++i) {
            subs.push_back({"$u" + std::to_string(i), clients_[i].player.userId});
            subs.push_back({"$s" + std::to_string(i), clients_[i].player.socketId});
        }
        for (const auto& [from, to] : subs)
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        return text;
    }

    // "pawnIndex:I,newPosition:N" of the first pawn the last die lets the player move; the
    // first pawn where it stands when none.
    std::string LegalMove(int who) const {
        const auto room = rooms_.find(RoomOf(clients_[who].player.userId));
        int pawn = 0, steps = 0;
        if (room != rooms_.end()) {
            const game::Room& r = *room->second;
            const int member = r.MemberOfUser(clients_[who].player.userId);
            const int seat = r.Members().size() == 2 ? member * 2 : member;
            const rules::MatchState& s = r.State();
            const auto die = lastDie_.find(room->first);
            if (seat >= 0 && seat < rules::SEATS) {
                steps = s.steps[seat][0];
                if (die != lastDie_.end() && die->second.first == clients_[who].player.socketId) {
                    const auto movable = rules::MovablePawns(s, seat, die->second.second);
                    if (!movable.empty()) {
                        pawn = movable.front();
                        steps = s.steps[seat][pawn] +
                                rules::WalkLength(s, seat, pawn, die->second.second, rules::Mover::Player);
                    }
                }
            }
        }
        return "pawnIndex:" + std::to_string(pawn) +
               ",newPosition:" + std::to_string(steps == 0 ? 1 : steps + 1);
    }

    // As the network layer does with a frame from a connection.
    void Frame(int who, const std::string& text) {
        const Client& c = clients_[who];
        const game::Player p = c.player;
        Outbox out;
        const auto parsed = server::protocol::ParseClientFrame(text);
        if (!parsed || game::ForeignClaim(*parsed, p)) return;
        const ClientFrame& f = *parsed;
        if (f.event == "join-game" && f.String("roomId"))
            return InRoom(
                *f.String("roomId"), [&](game::Room& r) { r.Rejoin(p.userId, p.socketId, now_, out); }, out);
        if (f.event == "rejoin-game")
            return InRoom(
                RoomOf(p.userId), [&](game::Room& r) { r.Rejoin(p.userId, p.socketId, now_, out); }, out);
        if (f.event == "check-active-game") return;
        if (f.event == "join-game") {
            if (!RoomOf(p.userId).empty()) return;
            matchmaker_->Join(p, f.String("slotId").value_or(""), now_, out);
            return AfterLobby(out);
        }
        if (f.event == "cancel-matchmaking") matchmaker_->CancelMatchmaking(p, out);
        if (f.event == "confirm-match") matchmaker_->Confirm(p, out);
        if (f.event == "cancel-match") matchmaker_->Decline(p, out);
        if (f.event == "bot-game-end") bots_->End(p, out);
        if (f.event == "start-bot-game" && RoomOf(p.userId).empty() && !matchmaker_->Waiting(p.userId))
            if (auto m = bots_->Start(p, f.String("slotId").value_or(""), "fuzz", dice_, out)) {
                money_[m->roomId] = {"bot", m->slot, {}};
                Read(out);
                StartRoom(std::move(*m), out);
            }
        if (game::IsRoomEvent(f.event)) {
            return InRoom(
                RoomOf(p.userId),
                [&](game::Room& r) {
                    if (r.MemberOfSocket(p.socketId) >= 0) r.OnFrame(p.socketId, f, now_, out);
                },
                out);
        }
        AfterLobby(out);
    }

    template <class Work>
    void InRoom(const std::string& id, Work work, Outbox& out) {
        const auto it = rooms_.find(id);
        if (it == rooms_.end()) return;
        work(*it->second);
        AfterRoom(id, out);
    }

    void StartRoom(game::ReadyMatch m, Outbox& out) {
        auto room = std::make_unique<game::Room>(m.roomId, m.slot, std::move(m.members), store_, dice_, now_);
        room->CommitDice(dice_proof::MatchDice(SEED));
        room->Start(now_, out);
        if (!store_.StartRound({room->Id(), room->Journal()}))
            Fail("the round of room " + m.roomId + " was closed");
        for (const std::string& u : room->People())
            roomOfUser_[u] = m.roomId;
        rooms_[m.roomId] = std::move(room);
        AfterRoom(m.roomId, out);
    }

    void AfterLobby(Outbox& out) {
        Read(out);
        for (game::ReadyMatch& m : matchmaker_->TakeReady())
            StartRoom(std::move(m), out);
        Read(out);
    }

    void AfterRoom(const std::string& id, Outbox& out) {
        Read(out, id);
        const auto it = rooms_.find(id);
        if (it == rooms_.end() || !it->second->Over()) return;
        if (!it->second->Settled()) Fail("room " + id + " ended without being settled");
        for (const game::Member& m : it->second->Members())
            if (RoomOf(m.userId) == id) roomOfUser_.erase(m.userId);
        rooms_.erase(it);
    }

    // What the harness must know of the answers: rooms waited for, the last die of each room,
    // and every prize announced.
    void Read(Outbox& out, const std::string& roomId = "") {
        for (const game::Outgoing& o : out.frames) {
            if (TRACE) std::fprintf(stderr, "  -> %s %s\n", o.socketId.c_str(), o.text.c_str());
            // Every frame begins with its event; only the few the harness follows are parsed.
            static constexpr std::string_view HEAD = "{\"event\":\"";
            if (o.text.compare(0, HEAD.size(), HEAD) != 0) Fail("a frame without its event first: " + o.text);
            const std::string event = o.text.substr(HEAD.size(), o.text.find('"', HEAD.size()) - HEAD.size());
            if (event != "waiting-for-player" && event != "dice-roll" && event != "win" &&
                event != "match-found" && event.rfind("bot-game-", 0) != 0)
                continue;
            const Json j = Json::parse(o.text, nullptr, false);
            if (!j.is_object()) Fail("the server wrote a frame that is not JSON: " + o.text);
            const int to = ClientOfSocket(o.socketId);
            if (event == "waiting-for-player" && to >= 0) clients_[to].waitingRoom = j.value("roomId", "");
            if (event == "dice-roll") {
                for (const auto& [id, room] : rooms_)
                    if (room->MemberOfSocket(j.value("playerId", "")) >= 0)
                        lastDie_[id] = {j.value("playerId", ""), j.value("diceNumber", 0)};
            }
            if (event == "win" && !roomId.empty()) ReadWin(roomId, j);
            if (event == "match-found" && store_.SlotById(j.value("slotId", "")))
                money_[j.value("roomId", "")] = {"table", *store_.SlotById(j.value("slotId", "")), {}};
            if (event == "bot-game-result") Fail("a bot match result outside its room: " + o.text);
        }
        out.frames.clear();
    }

    void ReadWin(const std::string& roomId, const Json& j) {
        const auto room = rooms_.find(roomId);
        if (room == rooms_.end()) return;
        Money& m = money_[roomId];
        m.kind = room->second->HasBots() ? "bot" : "table";
        m.slot = room->second->Slot();
        m.announced = true;
        const Json& prizes = j.contains("prizes") ? j["prizes"] : Json::object();
        for (size_t i = 0; i < room->second->Members().size(); ++i) {
            const std::string key = "player-" + std::to_string(i + 1);
            if (prizes.contains(key) && prizes[key].is_number())
                m.prizes[room->second->Members()[i].userId] = std::llround(prizes[key].get<double>() * 100);
        }
    }

    int ClientOfSocket(const std::string& socketId) const {
        for (int i = 0; i < PLAYERS; ++i)
            if (clients_[i].player.socketId == socketId) return i;
        return -1;
    }

    void Tick(long long ms) {
        now_ += ms;
        Outbox out;
        matchmaker_->Tick(now_, out);
        AfterLobby(out);
        std::vector<std::string> ids;
        for (const auto& [id, room] : rooms_)
            ids.push_back(id);
        for (const std::string& id : ids)
            InRoom(
                id, [&](game::Room& r) { r.Tick(now_, out); }, out);
    }

    void Drop(int who) {
        Client& c = clients_[who];
        c.online = false;
        Outbox out;
        matchmaker_->Disconnected(c.player.socketId, c.player.userId, out);
        AfterLobby(out);
        InRoom(
            RoomOf(c.player.userId), [&](game::Room& r) { r.Disconnected(c.player.socketId, now_, out); },
            out);
    }

    void Connect(int who) {
        NewSocket(who);
        clients_[who].online = true;
        Outbox out;
        matchmaker_->Watch(clients_[who].player.socketId, out);
        Read(out);
    }

    void Restart() {
        // What a stopping server journals, a starting one resumes; a match against bots is
        // given up and its fee refunded; a round whose room never started is refunded.
        std::map<std::string, std::unique_ptr<game::Room>> resumed;
        for (const auto& [id, room] : rooms_) {
            if (room->HasBots()) {
                store_.RefundRound(id, true);
                for (const std::string& u : room->People())
                    if (RoomOf(u) == id) roomOfUser_.erase(u);
                continue;
            }
            auto again = game::Room::Restore(room->Journal(), store_, dice_, now_);
            if (!again) Fail("the journal of room " + id + " does not resume");
            resumed[id] = std::move(again);
        }
        rooms_ = std::move(resumed);
        for (const store::OpenRound& r : store_.OpenRounds())
            store_.RefundRound(r.roomId, false);
        matchmaker_ =
            std::make_unique<game::Matchmaker>(store_, [this] { return "r" + std::to_string(++roomIds_); });
        bots_ =
            std::make_unique<game::BotMatches>(store_, [this] { return "b" + std::to_string(++botIds_); });
        for (int i = 0; i < PLAYERS; ++i)
            Connect(i);
    }

    void CheckMatches() const {
        for (const auto& [id, room] : rooms_) {
            const rules::MatchState& s = room->State();
            for (int seat = 0; seat < rules::SEATS; ++seat)
                for (int pawn = 0; pawn < rules::PAWNS; ++pawn) {
                    const int steps = s.steps[seat][pawn];
                    if (steps < 0 || steps > rules::WIN_STEPS || (!s.PawnInPlay(seat, pawn) && steps != 0))
                        Fail("room " + id + ": a pawn at step " + std::to_string(steps));
                }
            if (!s.InPlay(s.turn)) Fail("room " + id + ": the turn on seat " + std::to_string(s.turn));
            if (!rules::IsReachable(s)) Fail("room " + id + ": a state the rules cannot reach");
        }
    }

    store::SqliteStore store_;
    rules::ScriptedSource dice_{0}; // only before the dice are committed
    Client clients_[PLAYERS];
    std::unique_ptr<game::Matchmaker> matchmaker_;
    std::unique_ptr<game::BotMatches> bots_;
    std::map<std::string, std::unique_ptr<game::Room>> rooms_;
    std::map<std::string, std::string> roomOfUser_;
    std::map<std::string, std::pair<std::string, int>> lastDie_; // room -> (socket, number)
    std::map<std::string, Money> money_;                         // by ledger room
    int roomIds_ = 0, botIds_ = 0;
    int64_t now_ = 1'700'000'000'000;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    World world;
    size_t at = 0;
    for (int lines = 0; at < input.size() && lines < MAX_LINES; ++lines) {
        size_t end = input.find('\n', at);
        if (end == std::string_view::npos) end = input.size();
        world.Line(input.substr(at, end - at));
        at = end + 1;
    }
    world.CheckMoney();
    return 0;
}
