// The room referees on its own: frames in, frames out, time and dice handed in.
#include "dice_proof/dice_proof.h"
#include "game/room.h"
#include "store/sqlite_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using server::game::Member;
using server::game::Outbox;
using server::game::Room;
using server::protocol::Json;
using server::protocol::ParseClientFrame;

struct Sent {
    std::string to;
    Json frame;
};

std::vector<Sent> Frames(const Outbox& out) {
    std::vector<Sent> v;
    for (const auto& f : out.frames)
        v.push_back({f.socketId, Json::parse(f.text)});
    return v;
}

// An empty `to` matches every recipient, so a broadcast in a two-player room counts as 2.
std::vector<Sent> Of(const std::vector<Sent>& all, const std::string& event, const std::string& to = "") {
    std::vector<Sent> v;
    for (const Sent& s : all)
        if (s.frame["event"] == event && (to.empty() || s.to == to)) v.push_back(s);
    return v;
}

// Two users, a two-player table and a scripted die for the room tests. Members are initialised in
// the order written, so `store` must stay ahead of `slot`, `a` and `b`, which are made from it.
// Time stands still unless a test moves `now`.
class RoomTest : public ::testing::Test {
protected:
    server::store::SqliteStore store{":memory:"};
    server::store::Slot slot = *store.SlotById("classic-2-10");
    match_rules::ScriptedSource dice{0}; // seat 0 begins
    server::store::NewUser a = store.AddUser("Asha", 0, false);
    server::store::NewUser b = store.AddUser("Bilal", 0, false);
    int64_t now = 1'700'000'000'000;

    // The store and the dice are the fixture's own, so a test can queue rolls and read balances
    // while the room runs. Both players start with a balance of 0.
    std::unique_ptr<Room> NewRoom() {
        return std::make_unique<Room>(
            "r1", slot, std::vector<Member>{{a.user.id, "Asha", "sa"}, {b.user.id, "Bilal", "sb"}}, store,
            dice, now);
    }
    // A room whose pawns stand where `steps` says, seat 0 on turn, both players connected
    // again as "sa" and "sb": a journal edited and resumed, as after a restart.
    std::unique_ptr<Room> RoomAt(const std::array<std::array<int, 4>, 4>& steps) {
        // A match is really started and its journal taken, then just the steps and the turn are
        // overwritten, so the remaining fields are ones the room wrote itself. In `steps` a row is
        // a seat and a column a pawn. The two players sit on seats 0 and 2, so rows 1 and 3 stay
        // empty in the tests.
        Outbox ignored;
        auto fresh = NewRoom();
        fresh->Start(now, ignored);
        Json j = Json::parse(fresh->Journal());
        j["steps"] = steps;
        j["turn"] = 0;
        auto room = Room::Restore(j.dump(), store, dice, now);
        EXPECT_NE(room, nullptr);
        room->Rejoin(a.user.id, "sa", now, ignored);
        room->Rejoin(b.user.id, "sb", now, ignored);
        return room;
    }
    // Returns only the frames this one call caused, because the outbox is new each time. The text
    // must be a frame that parses: the result is dereferenced without a check.
    std::vector<Sent> Send(Room& room, const std::string& from, const std::string& text) {
        Outbox out;
        room.OnFrame(from, *ParseClientFrame(text), now, out);
        return Frames(out);
    }
};

TEST_F(RoomTest, StartSendsEveryMemberTheMatchAndTheFirstTurn) {
    auto room = NewRoom();
    Outbox out;
    room->Start(now, out);
    const auto sent = Frames(out);
    const auto starts = Of(sent, "game-start");
    ASSERT_EQ(starts.size(), 2u);
    const Json& g = starts[0].frame;
    EXPECT_EQ(g["roomId"], "r1");
    EXPECT_EQ(g["socketID"], Json::array({"sa", "sb"}));
    EXPECT_EQ(g["playerData"]["player-2"]["userId"], b.user.id);
    EXPECT_EQ(g["playerData"]["player-1"]["pawns"].size(), 4u);
    // On the wire a position is the steps plus one, so a pawn that has not moved stands at 1.
    EXPECT_EQ(g["playerData"]["player-1"]["pawns"][0]["position"], 1);
    EXPECT_EQ(g["playerData"]["player-1"]["pawns"][0]["lives"], 3);
    EXPECT_EQ(g["players"], 2);
    // The slot's prize of 1800 minor units goes out as 18.0 rupees; with one paid place, the pool
    // and the list of prizes agree.
    EXPECT_DOUBLE_EQ(g["prizePool"].get<double>(), 18.0);
    EXPECT_EQ(g["distributedPrizes"], Json::array({18.0}));
    EXPECT_EQ(g["gameStartedAt"], now);
    const auto turns = Of(sent, "your-turn");
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].frame["userId"], "sa");
    EXPECT_TRUE(turns[0].frame.contains("message"));
}

TEST_F(RoomTest, AMoveTheDieDoesNotAllowIsRefusedAndTheMoverGetsThePositionsBack) {
    auto room = RoomAt({{{10, 0, 0, 0}, {}, {}, {}}});
    // Queues the number the next roll will give, so it has to come before "roll-dice".
    dice.Push(3);
    ASSERT_EQ(Of(Send(*room, "sa", "roll-dice"), "dice-roll").size(), 2u); // die 3, seat 0
    // 10 steps and a 3 make position 14; 15 is a lie.
    auto sent = Send(*room, "sa",
                     "update-pawns,roomId:r1,playerId:sa,pawnIndex:0,newPosition:15,killingValue:0,diceNum:3,"
                     "reachedHome:0");
    EXPECT_EQ(Of(sent, "error", "sa").size(), 1u);
    const auto back = Of(sent, "pawns-updated");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].to, "sa");
    // Position 11 is the unchanged 10 steps, which puts the client's board back where the server
    // has it.
    EXPECT_EQ(back[0].frame["pawns"][0]["position"], 11);
    // The refused move changes nothing and does not use up the die: the next frame plays the same
    // 3 correctly, without another roll.
    EXPECT_EQ(room->State().steps[0][0], 10);

    sent = Send(*room, "sa",
                "update-pawns,roomId:r1,playerId:sa,pawnIndex:0,newPosition:14,killingValue:0,diceNum:3,"
                "reachedHome:0");
    const auto echoed = Of(sent, "pawns-updated");
    ASSERT_EQ(echoed.size(), 2u); // the mover too
    EXPECT_EQ(echoed[0].frame["pawns"][0]["position"], 14);
    // 10 steps and 3 make 13, sent as position 14.
    EXPECT_EQ(room->State().steps[0][0], 13);
    EXPECT_EQ(Of(sent, "your-turn")[0].frame["userId"], "sb"); // a 3 passes the turn
    // The same pawn again, now out of turn: refused.
    sent = Send(*room, "sa", "roll-dice");
    EXPECT_EQ(Of(sent, "error", "sa").size(), 1u);
    EXPECT_TRUE(Of(sent, "dice-roll").empty());
}

TEST_F(RoomTest, ACaptureIsEchoedOnlyWhenTheLastMoveMadeIt) {
    // Seat 2's pawn on ring square 28 (unsafe); seat 0's pawn four squares behind it.
    auto room = RoomAt({{{25, 0, 0, 0}, {}, {3, 0, 0, 0}, {}}});
    dice.Push(4);
    Send(*room, "sa", "roll-dice");
    // A capture before it happened is refused.
    auto sent = Send(
        *room, "sa",
        R"(update-killpawns,{"roomId":"r1","playerId":"sb","pawnIndex":0,"newPosition":1,"killingValue":0})");
    // The die is rolled but the pawn has not moved, so there is no capture to report yet.
    EXPECT_EQ(Of(sent, "error", "sa").size(), 1u);
    EXPECT_TRUE(Of(sent, "update-kill").empty());

    // 25 steps and 4 make 29, position 30, which is the square where seat 2's pawn stands after
    // its 3 steps.
    sent = Send(*room, "sa",
                "update-pawns,roomId:r1,playerId:sa,pawnIndex:0,newPosition:30,killingValue:0,diceNum:4,"
                "reachedHome:0");
    ASSERT_EQ(Of(sent, "pawns-updated").size(), 2u);
    // The move itself sends the captured pawn home on the server. The client's later
    // update-killpawns only passes the news on, and changes no position.
    EXPECT_EQ(room->State().steps[2][0], 0);
    EXPECT_EQ(Of(sent, "your-turn")[0].frame["userId"], "sa"); // a capture rolls again

    // The capturing client reports its pawn once more where it stands: echoed, nothing moves.
    sent = Send(*room, "sa",
                "update-pawns,roomId:r1,playerId:sa,pawnIndex:0,newPosition:30,killingValue:0,diceNum:4,"
                "reachedHome:0");
    // The repeated report is answered to both players like a move, yet the steps stay at 29 and do
    // not become 33.
    EXPECT_EQ(Of(sent, "pawns-updated").size(), 2u);
    EXPECT_EQ(room->State().steps[0][0], 29);

    // A pawn that was not captured is refused; the one that was goes to the others only, once.
    sent = Send(
        *room, "sa",
        R"(update-killpawns,{"roomId":"r1","playerId":"sb","pawnIndex":1,"newPosition":1,"killingValue":0})");
    EXPECT_EQ(Of(sent, "error", "sa").size(), 1u);
    sent = Send(
        *room, "sa",
        R"(update-killpawns,{"roomId":"r1","playerId":"sb","pawnIndex":0,"newPosition":1,"killingValue":0})");
    const auto kills = Of(sent, "update-kill");
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].to, "sb");
    EXPECT_EQ(kills[0].frame["playerId"], "sb");
    EXPECT_EQ(kills[0].frame["pawnIndex"], 0);
    EXPECT_EQ(kills[0].frame["pawns"][0]["position"], 1);
    sent = Send(
        *room, "sa",
        R"(update-killpawns,{"roomId":"r1","playerId":"sb","pawnIndex":0,"newPosition":1,"killingValue":0})");
    // The capture was used up by the first report, so a second one reaches nobody.
    EXPECT_TRUE(Of(sent, "update-kill").empty());
}

TEST_F(RoomTest, TheWinPaysThePrizeOnceEvenWhenTheMatchIsReplayedFromAnOlderJournal) {
    // An opening balance of 500 makes the sum telling: one prize gives 2300, two would give 4100.
    store.Apply({"seed", a.user.id, "deposit", 500});
    // Three pawns are home at 57 steps and the last one is 4 short: 53 and 4 make 57, position 58,
    // and the match is won.
    auto room = RoomAt({{{53, 57, 57, 57}, {}, {5, 0, 0, 0}, {}}});
    // Taken before the winning move, so restoring it later brings back a match that is still open.
    const std::string beforeWin = room->Journal();
    auto play = [&](Room& r) {
        // Each replay needs its own 4 queued, as the first one is used up by the first win.
        dice.Push(4);
        Send(r, "sa", "roll-dice");
        return Send(r, "sa",
                    "update-pawns,roomId:r1,playerId:sa,pawnIndex:0,newPosition:58,killingValue:0,diceNum:4,"
                    "reachedHome:1");
    };
    const auto sent = play(*room);
    const auto wins = Of(sent, "win");
    ASSERT_EQ(wins.size(), 2u);
    EXPECT_EQ(wins[0].frame["winnerId"], "sa");
    EXPECT_EQ(wins[0].frame["winnerKey"], "player-1");
    EXPECT_TRUE(room->Over());
    EXPECT_EQ(store.Balance(a.user.id), 500 + 1800);

    // A restart that lost the last journal write plays the winning move again.
    Outbox ignored;
    auto again = Room::Restore(beforeWin, store, dice, now);
    ASSERT_NE(again, nullptr);
    again->Rejoin(a.user.id, "sa", now, ignored);
    again->Rejoin(b.user.id, "sb", now, ignored);
    ASSERT_EQ(Of(play(*again), "win").size(), 2u);
    // The restored room has the same id and the same winner, so the prize carries a key the ledger
    // already holds. Apply then reports AlreadyApplied and the balance stays, although the win is
    // announced again.
    EXPECT_EQ(store.Balance(a.user.id), 500 + 1800);
    EXPECT_EQ(store.Balance(b.user.id), 0);
}

TEST_F(RoomTest, ThreeMissedTurnsCostThePlayerTheMatch) {
    auto room = NewRoom();
    Outbox out;
    room->Start(now, out);
    std::vector<Sent> sent;
    // Three misses need five rounds, with seat 2 passing in between. The bound of 10 ends the test
    // if the match never does.
    for (int i = 0; i < 10 && !room->Over(); ++i) {
        // Seat 2 keeps its turns by passing them in time; seat 0 lets its timer run out.
        if (room->State().turn == 2) {
            for (auto& s : Send(*room, "sb", "skip-turn"))
                sent.push_back(s);
            continue;
        }
        // Moves the clock by exactly one turn limit, so the limit must count as run out when it is
        // reached, not only once it is passed.
        now += server::game::RoomTiming{}.turnLimitMs;
        Outbox o;
        room->Tick(now, o);
        for (auto& s : Frames(o))
            sent.push_back(s);
    }
    ASSERT_TRUE(room->Over());
    EXPECT_EQ(room->State().lives[0], 0);
    EXPECT_EQ(room->State().lives[2], 3);
    const auto lives = Of(sent, "pawns-updated", "sb");
    ASSERT_GE(lives.size(), 3u);
    // The first miss takes the lives from 3 to 2. The fourth pawn is looked at because lives
    // belong to the player and show on every pawn.
    EXPECT_EQ(lives[0].frame["pawns"][3]["lives"], 2);
    EXPECT_EQ(Of(sent, "player-left", "sb").size(), 1u);
    const auto wins = Of(sent, "win", "sb");
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_EQ(wins[0].frame["winnerId"], "sb");
}

TEST_F(RoomTest, ADroppedPlayerRejoinsWithTheWholeStateAndTheOthersLearnTheNewSocket) {
    auto room = RoomAt({{{10, 0, 0, 0}, {}, {3, 0, 0, 0}, {}}});
    Outbox out;
    // Nothing ticks between the drop and the return, so this test covers the rejoin alone and not
    // the grace period.
    room->Disconnected("sb", now, out);
    room->Rejoin(b.user.id, "sb2", now + 1000, out);
    const auto sent = Frames(out);
    const auto rejoin = Of(sent, "game-rejoin", "sb2");
    ASSERT_EQ(rejoin.size(), 1u);
    // The new socket takes the old one's place in the list, so the order of the players does not
    // change.
    EXPECT_EQ(rejoin[0].frame["socketID"], Json::array({"sa", "sb2"}));
    // Three steps are position 4, and for the other player ten steps are position 11: the
    // rejoining client gets everybody's pawns, not just its own.
    EXPECT_EQ(rejoin[0].frame["playerData"]["player-2"]["pawns"][0]["position"], 4);
    EXPECT_EQ(rejoin[0].frame["playerData"]["player-1"]["pawns"][0]["position"], 11);
    EXPECT_EQ(Of(sent, "player-id", "sb2").size(), 1u);
    const auto told = Of(sent, "player-reconnected", "sa");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].frame["playerKey"], "player-2");
    EXPECT_EQ(told[0].frame["newSocketId"], "sb2");
    // The old socket holds no seat any more.
    EXPECT_EQ(room->MemberOfSocket("sb"), -1);
}

TEST_F(RoomTest, APlayerWhoStaysAwayPastTheGraceLosesTheMatch) {
    auto room = NewRoom();
    Outbox out;
    room->Start(now, out);
    room->Disconnected("sb", now, out);
    Outbox early;
    // One millisecond short of the grace, where the match must still be running; the tick below
    // lands exactly on it and ends the match.
    room->Tick(now + server::game::RoomTiming{}.disconnectGraceMs - 1, early);
    EXPECT_FALSE(room->Over());
    Outbox late;
    room->Tick(now + server::game::RoomTiming{}.disconnectGraceMs, late);
    const auto sent = Frames(late);
    EXPECT_EQ(Of(sent, "player-disconnected", "sa").size(), 1u);
    const auto wins = Of(sent, "win", "sa");
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_EQ(wins[0].frame["winnerId"], "sa");
    EXPECT_TRUE(Of(sent, "win", "sb").empty()); // nobody is there to tell
}

TEST_F(RoomTest, ChoosingTheDieNeedsAdvancedDice) {
    // The last value of a member is the right to choose the die. NewRoom leaves it out, so this
    // test builds its own room. Both users were stored without the right, which shows that the
    // room goes by the member it was given.
    auto room = std::make_unique<Room>(
        "r1", slot, std::vector<Member>{{a.user.id, "Asha", "sa", true}, {b.user.id, "Bilal", "sb", false}},
        store, dice, now);
    Outbox out;
    room->Start(now, out); // seat 0 (Asha, advanced dice) begins
    auto sent = Send(*room, "sa", "roll-dice-forced,diceNumber:6");
    ASSERT_EQ(Of(sent, "dice-roll").size(), 2u);
    EXPECT_EQ(Of(sent, "dice-roll")[0].frame["diceNumber"], 6);
    Send(*room, "sa",
         "update-pawns,roomId:r1,playerId:sa,pawnIndex:0,newPosition:8,killingValue:0,diceNum:6,reachedHome:"
         "0");
    Send(*room, "sa", "roll-dice-forced,diceNumber:1");
    Send(*room, "sa",
         "update-pawns,roomId:r1,playerId:sa,pawnIndex:0,newPosition:9,killingValue:0,diceNum:1,reachedHome:"
         "0");
    // Bilal must be on turn here; otherwise the refusal below could come from the turn order and
    // not from the missing right.
    ASSERT_EQ(room->State().turn, 2);
    sent = Send(*room, "sb", "roll-dice-forced,diceNumber:6");
    EXPECT_EQ(Of(sent, "error", "sb").size(), 1u);
    EXPECT_TRUE(Of(sent, "dice-roll").empty());
}

// Mania's numbers are the server's: each seat's queue is drawn from the committed dice and
// sent to its owner alone; only its head may be taken, and a seat that has spent its counted
// moves is done. When every seat is, the match ends by score.
TEST_F(RoomTest, ManiaQueuesAreTheServersAndOnlyTheirHeadIsTaken) {
    Room room("r1", *store.SlotById("mania-2-10"), {{a.user.id, "Asha", "sa"}, {b.user.id, "Bilal", "sb"}},
              store, dice, now);
    room.CommitDice(dice_proof::MatchDice());
    Outbox out;
    room.Start(now, out);
    const auto starts = Of(Frames(out), "game-start");
    ASSERT_EQ(starts.size(), 2u);
    const Json& mine = starts[0].to == "sa" ? starts[0].frame["maniaQueue"] : starts[1].frame["maniaQueue"];
    ASSERT_EQ(mine["numbers"].size(), static_cast<size_t>(match_rules::MANIA_QUEUE_LENGTH));
    ASSERT_EQ(mine["counters"].size(), mine["numbers"].size());
    EXPECT_EQ(mine["numbers"].get<std::vector<int>>(), room.State().maniaQueue[0].numbers);
    // The counters are the match's dice: each number is the committed seed's die of its counter.
    const std::string seed = room.Proof()->Seed();
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(dice_proof::Die(seed, mine["counters"][i].get<uint64_t>()), mine["numbers"][i].get<int>());

    int turns = 0;
    while (!room.Over() && turns < 400) {
        ++turns;
        const int seat = room.State().turn;
        const std::string who = seat == 0 ? "sa" : "sb";
        const auto& q = room.State().maniaQueue[seat];
        const int head = q.numbers[static_cast<size_t>(q.next)];
        // Any other number is refused and changes nothing.
        const auto refused = Send(room, who, "roll-dice-forced,diceNumber:" + std::to_string(head % 6 + 1));
        ASSERT_EQ(Of(refused, "error", who).size(), 1u);
        ASSERT_TRUE(Of(refused, "dice-roll").empty());
        const auto rolled =
            Of(Send(room, who, "roll-dice-forced,diceNumber:" + std::to_string(head)), "dice-roll");
        ASSERT_EQ(rolled.size(), 2u) << turns;
        EXPECT_EQ(rolled[0].frame["diceNumber"], head);
        EXPECT_TRUE(rolled[0].frame.contains("diceCounter"));
        EXPECT_FALSE(rolled[0].frame.contains("forced"));
        if (turns == 10) {
            // A restart in the middle keeps each seat's numbers and their counters.
            auto resumed = Room::Restore(room.Journal(), store, dice, now);
            ASSERT_NE(resumed, nullptr);
            EXPECT_EQ(resumed->State().maniaQueue[0].numbers, room.State().maniaQueue[0].numbers);
            EXPECT_EQ(resumed->State().maniaQueue[2].next, room.State().maniaQueue[2].next);
            EXPECT_EQ(resumed->State().maniaQueue[2].movesRemaining,
                      room.State().maniaQueue[2].movesRemaining);
        }
        Send(room, who, "skip-turn");
    }
    ASSERT_TRUE(room.Over());
    EXPECT_EQ(room.State().maniaQueue[0].movesRemaining, 0);
    EXPECT_EQ(room.State().maniaQueue[2].movesRemaining, 0);
    // More numbers than counted moves were taken (sixes are free), and the queue grew to hold them.
    EXPECT_GT(room.State().maniaQueue[0].used.size(), static_cast<size_t>(match_rules::MANIA_MOVES) - 1);
}

TEST_F(RoomTest, AManiaCaptureMakesTheNextNumberFree) {
    Room room("r1", *store.SlotById("mania-2-10"), {{a.user.id, "Asha", "sa"}, {b.user.id, "Bilal", "sb"}},
              store, dice, now);
    Outbox out;
    room.Start(now, out);
    // Seat 0's pawn 0 on ring 9, seat 2's lone pawn on ring 12 (not safe): a 3 captures it.
    Json j = Json::parse(room.Journal());
    std::array<std::array<int, 4>, 4> steps{};
    steps[0] = {10, 0, 0, 0};
    steps[2] = {39, 0, 0, 0}; // seat 2 starts on ring 26: route index 38 is ring 12
    j["steps"] = steps;
    j["turn"] = 0;
    j["maniaQueues"][0]["numbers"][0] = 3;
    j["maniaQueues"][0]["numbers"][1] = 2;
    auto resumed = Room::Restore(j.dump(), store, dice, now);
    ASSERT_NE(resumed, nullptr);
    resumed->Rejoin(a.user.id, "sa", now, out);
    resumed->Rejoin(b.user.id, "sb", now, out);
    ASSERT_EQ(Of(Send(*resumed, "sa", "roll-dice-forced,diceNumber:3"), "dice-roll").size(), 2u);
    EXPECT_EQ(resumed->State().maniaQueue[0].movesRemaining, match_rules::MANIA_MOVES - 1);
    Send(*resumed, "sa", "update-pawns,playerId:sa,pawnIndex:0,newPosition:14");
    EXPECT_EQ(resumed->State().steps[2][0], 0) << "captured";
    EXPECT_TRUE(resumed->State().maniaQueue[0].nextIsBonus);
    // The capture gives another roll, and that number costs no move.
    ASSERT_EQ(resumed->State().turn, 0);
    ASSERT_EQ(Of(Send(*resumed, "sa", "roll-dice-forced,diceNumber:2"), "dice-roll").size(), 2u);
    EXPECT_EQ(resumed->State().maniaQueue[0].movesRemaining, match_rules::MANIA_MOVES - 1);
    EXPECT_FALSE(resumed->State().maniaQueue[0].nextIsBonus);
}

} // namespace
