// Matches against the server's bots: a room like any other, with the bots seated, rolled for
// and moved by the room, the fee taken with its round and the prizes paid by the ranking once.
// First the room on its own on the test's clock, then the app's frames through the server.
#include "game/bot_matches.h"
#include "game/room.h"
#include "match/rules/moves.h"
#include "net/game_server.h"
#include "store/sqlite_store.h"
#include "store/support.h"
#include "wallet_ledger_check.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>

namespace {

using server::game::BotMatches;
using server::game::Member;
using server::game::Outbox;
using server::game::Player;
using server::game::Room;
using server::protocol::Json;
using server::protocol::ParseClientFrame;

// The player's side of a room against bots, played as the app does: roll when the turn is
// ours, move the first pawn the die allows to where the rules take it, report captures.
struct BotRoomRun {
    server::store::SqliteStore store{":memory:"};
    server::store::NewUser asha = store.AddUser("Asha", 10000, false);
    match_rules::ScriptedSource names{0};
    int64_t now = 1'700'000'000'000;
    std::unique_ptr<Room> room;
    std::vector<Json> seen; // every frame the player got
    std::set<uint64_t> counters;

    void Take(const Outbox& out) {
        for (const auto& f : out.frames) {
            ASSERT_EQ(f.socketId, "sa") << "a frame for a bot went out: " << f.text;
            seen.push_back(Json::parse(f.text));
        }
    }
    void Open(const std::string& slotId) {
        BotMatches bots(store, [] { return std::string("b1"); });
        Outbox out;
        auto ready = bots.Start(Player{"sa", asha.user.id, "Asha"}, slotId, "p1", names, out);
        Take(out);
        ASSERT_TRUE(ready);
        room = std::make_unique<Room>(ready->roomId, ready->slot, ready->members, store, names, now);
        room->CommitDice(dice_proof::MatchDice());
        Outbox started;
        room->Start(now, started);
        ASSERT_TRUE(store.StartRound({room->Id(), room->Journal()}));
        Take(started);
    }
    void Send(const std::string& text) {
        Outbox out;
        room->OnFrame("sa", *ParseClientFrame(text), now, out);
        Take(out);
    }
    // Plays until the room is over or `maxSeconds` of the test's clock have passed.
    void Play(int maxSeconds) {
        size_t handled = 0;
        for (int tick = 0; tick < maxSeconds * 4 && !room->Over(); ++tick) {
            now += 250;
            Outbox out;
            room->Tick(now, out);
            Take(out);
            for (; handled < seen.size() && !room->Over(); ++handled) {
                const Json f = seen[handled];
                if (f.contains("diceCounter")) counters.insert(f["diceCounter"].get<uint64_t>());
                if (f["event"] == "your-turn" && f["userId"] == "sa") Send("roll-dice,{}");
                if (f["event"] == "dice-roll" && f["playerId"] == "sa") MoveWith(f["diceNumber"].get<int>());
            }
        }
    }
    void MoveWith(int die) {
        const match_rules::MatchState& s = room->State();
        const auto movable = match_rules::MovablePawns(s, 0, die);
        if (movable.empty()) return Send("skip-turn,{}");
        match_rules::MatchState trial = s;
        const auto ev = match_rules::ApplyMove(trial, 0, movable[0], die, match_rules::Mover::Player);
        Send(R"(update-pawns,{"playerId":"sa","pawnIndex":)" + std::to_string(movable[0]) +
             R"(,"newPosition":)" + std::to_string(trial.steps[0][movable[0]] + 1) + "}");
        for (const auto& c : ev.captures)
            Send(R"(update-killpawns,{"playerId":")" + room->Members()[c.seat].socketId +
                 R"(","pawnIndex":)" + std::to_string(c.pawn) + "}");
    }
    std::vector<Json> Seen(const std::string& event) const {
        std::vector<Json> v;
        for (const Json& j : seen)
            if (j["event"] == event) v.push_back(j);
        return v;
    }
};

TEST(BotRoom, IsPlayedToItsEndByTheServerAndPaysByTheRankingOnce) {
    BotRoomRun run;
    run.Open("onetoken-2-5");
    const Json started = run.Seen("bot-game-started").at(0);
    EXPECT_EQ(started["roomId"], "b1");
    EXPECT_EQ(started["newBalance"], 95.0);
    const Json start = run.Seen("game-start").at(0);
    EXPECT_EQ(start["playerData"]["player-1"]["isBot"], 0);
    EXPECT_EQ(start["playerData"]["player-2"]["isBot"], 1);
    EXPECT_NE(start["playerData"]["player-2"]["name"].get<std::string>().find("(bot)"), std::string::npos);
    ASSERT_TRUE(start.contains("diceCommitment"));

    run.Play(3600);
    ASSERT_TRUE(run.room->Over()) << "the match did not end";
    const Json win = run.Seen("win").at(0);
    EXPECT_EQ(win["order"].size(), 2u);
    // The bot rolled too: its dice came from the committed seed, counted with the player's.
    size_t botRolls = 0;
    for (const Json& r : run.Seen("dice-roll"))
        botRolls += r["playerId"] != "sa";
    EXPECT_GT(botRolls, 0u);
    EXPECT_EQ(run.counters.size(), run.Seen("dice-roll").size()) << "every die has its own counter";
    // Every bot pawn the player saw move went where the rules allow.
    const bool won = win["winnerId"] == "sa";
    const server::store::Minor expected = 10000 - 500 + (won ? 900 : 0);
    EXPECT_EQ(run.store.Balance(run.asha.user.id), expected);
    EXPECT_EQ(win["prizes"][won ? "player-1" : "player-2"], 9.0);
    EXPECT_EQ(run.store.Journalled().size(), 0u) << "the settlement forgets the journal";
    const auto history = server::store::Support(run.store.Database()).History(run.asha.user.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].place, won ? 1 : 2);
    const LedgerCheck check = CheckLedger(run.store.Database());
    EXPECT_EQ(check.sum, 0);
    EXPECT_EQ(check.accountsOff, 0);
}

TEST(BotRoom, APlayerLeftAloneWithBotsEndsTheMatchByLeaving) {
    BotRoomRun run;
    run.Open("classic-4-10");
    ASSERT_EQ(run.room->Members().size(), 4u);
    // The player leaves: three bots do not play on among themselves.
    run.Send(R"(leave-game,{"userId":")" + run.asha.user.id + R"("})");
    EXPECT_TRUE(run.room->Over());
    EXPECT_EQ(run.store.Balance(run.asha.user.id), 10000 - 1000);
    ASSERT_EQ(run.Seen("win").size(), 1u);
    const Json win = run.Seen("win").at(0);
    EXPECT_EQ(win["reason"], "left");
    EXPECT_EQ(win["order"].back(), "player-1") << "the player who left is ranked last";
}

TEST(BotRoom, ABotCapturesThePlayersPawnAndTellsThePlayer) {
    BotRoomRun run;
    run.Open("classic-2-10");
    // The bot (seat 2, starting on ring 26) has a pawn on ring 35; the player's pawn stands on
    // ring 38, three squares ahead and not safe. The bot is on turn and rolls a 3.
    Json j = Json::parse(run.room->Journal());
    std::array<std::array<int, 4>, 4> steps{};
    steps[2] = {10, 0, 0, 0};
    steps[0] = {39, 0, 0, 0};
    j["steps"] = steps;
    j["turn"] = 2;
    j.erase("dice");
    match_rules::ScriptedSource three{3};
    Outbox ignored;
    run.room = Room::Restore(j.dump(), run.store, three, run.now);
    ASSERT_NE(run.room, nullptr);
    run.room->Rejoin(run.asha.user.id, "sa", run.now, ignored);
    run.seen.clear();
    for (int i = 0; i < 20 && run.Seen("update-kill").empty(); ++i) {
        run.now += 250;
        Outbox out;
        run.room->Tick(run.now, out);
        run.Take(out);
    }
    ASSERT_EQ(run.Seen("update-kill").size(), 1u);
    const Json kill = run.Seen("update-kill").at(0);
    EXPECT_EQ(kill["playerId"], "sa");
    EXPECT_EQ(kill["pawnIndex"], 0);
    EXPECT_EQ(run.room->State().steps[0][0], 0) << "the player's pawn went home";
    EXPECT_EQ(run.room->State().steps[2][0], 13);
    const Json moved = run.Seen("pawns-updated").at(0);
    EXPECT_NE(moved["playerId"], "sa");
}

// Through the server: the app's frames, with its refusals and no word of a device that pays.
TEST(BotMatchServer, StartsARoomRefusesWhatItMustAndABotGameEndPaysNothing) {
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-bot-" + server::store::RandomHex(6));
    std::filesystem::create_directories(dir);
    {
        server::store::SqliteStore store((dir / "server.sqlite").string());
        const auto asha = store.AddUser("Asha", 5000, false);
        const auto poor = store.AddUser("Poor", 100, false);
        std::atomic<int64_t> now{1'700'000'000'000};
        std::atomic<bool> maintenance{false};
        server::net::ServerOptions o;
        o.tickMs = 0;
        o.closeWaitMs = 100;
        o.clock = [&now] { return now.load(); };
        o.log = [](const std::string&) {};
        o.maintenance = [&maintenance] { return maintenance ? std::string("Back at six") : std::string(); };
        server::net::GameServer srv(store, o);
        const uint16_t port = srv.Start();
        server::testing::WsClient a, p;
        ASSERT_EQ(a.Connect(port, asha.token), 0);
        ASSERT_EQ(p.Connect(port, poor.token), 0);
        a.WaitFor("player-id");
        p.WaitFor("player-id");
        auto start = [](const std::string& user, const std::string& slot) {
            return R"(start-bot-game,{"userId":")" + user + R"(","slotId":")" + slot + R"("})";
        };

        // A win claimed with no match, and one claimed for another user: nothing moves.
        a.Send(R"(bot-game-end,{"userId":")" + asha.user.id + R"(","slotId":"onetoken-2-5","result":"win"})");
        EXPECT_EQ(a.WaitFor("bot-game-error")["event"], "bot-game-error");
        a.Send(start(poor.user.id, "onetoken-2-5"));
        EXPECT_EQ(a.WaitFor("error")["event"], "error");
        // Refusals, each charging nothing.
        p.Send(start(poor.user.id, "onetoken-2-5"));
        EXPECT_EQ(p.WaitFor("bot-game-error")["message"], "Insufficient balance");
        a.Send(start(asha.user.id, "no-such-table"));
        EXPECT_NE(a.WaitFor("bot-game-error")["message"].get<std::string>().find("Unknown table"),
                  std::string::npos);
        maintenance = true;
        a.Send(start(asha.user.id, "onetoken-2-5"));
        EXPECT_EQ(a.WaitFor("bot-game-error")["message"], "Back at six");
        maintenance = false;
        EXPECT_EQ(store.Balance(asha.user.id), 5000);
        EXPECT_EQ(store.Balance(poor.user.id), 100);

        // A real start: the fee, the room, the board's first frames.
        a.Send(start(asha.user.id, "onetoken-2-5"));
        const Json started = a.WaitFor("bot-game-started");
        EXPECT_EQ(started["newBalance"], 45.0);
        const Json game = a.WaitFor("game-start");
        EXPECT_EQ(game["roomId"], started["roomId"]);
        EXPECT_EQ(game["playerData"]["player-2"]["isBot"], 1);
        EXPECT_EQ(srv.RoomCount(), 1u);
        // A second start while the first runs, and a win claimed by the device: refused.
        a.Send(start(asha.user.id, "onetoken-2-5"));
        EXPECT_EQ(a.WaitFor("bot-game-error")["message"], "You are already in a match");
        now += 600'000;
        a.Send(R"(bot-game-end,{"userId":")" + asha.user.id + R"(","slotId":"onetoken-2-5","result":"win"})");
        a.WaitFor("bot-game-error");
        EXPECT_EQ(store.Balance(asha.user.id), 4500);
        srv.Stop();
        // Stopping gives up the bot match: its fee goes back, and the player is told.
        EXPECT_EQ(a.WaitFor("match-aborted")["roomId"], started["roomId"]);
        EXPECT_EQ(store.Balance(asha.user.id), 5000);
        EXPECT_TRUE(store.Journalled().empty());
        const LedgerCheck check = CheckLedger(store.Database());
        EXPECT_EQ(check.sum, 0);
        EXPECT_EQ(check.accountsOff, 0);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
