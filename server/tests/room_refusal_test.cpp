// What the referee refuses: a chosen number off the die, a move from the seat not on turn, a
// capture reported by a player whose move did not make it, a third six. Each refusal answers
// the sender with an error, tells nobody anything, and leaves the match as it was.
#include "game/room.h"
#include "store/sqlite_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace room_refusal {

using server::game::Member;
using server::game::Outbox;
using server::game::Room;
using server::protocol::Json;
using server::protocol::ParseClientFrame;

struct Frame {
    std::string to;
    Json body;
};

std::vector<Frame> FramesOf(const Outbox& out) {
    std::vector<Frame> v;
    for (const auto& f : out.frames)
        v.push_back({f.socketId, Json::parse(f.text)});
    return v;
}

size_t Count(const std::vector<Frame>& frames, const std::string& event, const std::string& to = "") {
    size_t n = 0;
    for (const Frame& f : frames)
        n += f.body.value("event", "") == event && (to.empty() || f.to == to) ? 1 : 0;
    return n;
}

// The wire's position of a pawn with `steps` steps.
int Wire(int steps) {
    return steps == 0 ? 1 : steps + 1;
}

std::string UpdatePawns(const std::string& from, int pawn, int position, int die) {
    return "update-pawns,roomId:r1,playerId:" + from + ",pawnIndex:" + std::to_string(pawn) +
           ",newPosition:" + std::to_string(position) + ",killingValue:0,diceNum:" + std::to_string(die) +
           ",reachedHome:0";
}

std::string UpdateKillPawns(const std::string& victim, int pawn) {
    return R"(update-killpawns,{"roomId":"r1","playerId":")" + victim + R"(","pawnIndex":)" +
           std::to_string(pawn) + R"(,"newPosition":1,"killingValue":0})";
}

class RoomRefusalTest : public ::testing::Test {
protected:
    server::store::SqliteStore store{":memory:"};
    match_rules::ScriptedSource dice{0}; // the first seat in play begins
    int64_t now = 1'700'000'000'000;
    std::vector<server::store::NewUser> users;

    // A started room of `players` ("s0", "s1", ... in seat order), the first with advanced dice
    // when asked.
    std::unique_ptr<Room> Started(int players, bool firstChoosesDice = false) {
        const auto slot = store.SlotById(players == 2 ? "classic-2-10" : "classic-4-10");
        EXPECT_TRUE(slot);
        std::vector<Member> members;
        for (int i = 0; i < players; ++i) {
            users.push_back(store.AddUser("Player " + std::to_string(i), 0, false));
            members.push_back({users.back().user.id, "Player " + std::to_string(i), "s" + std::to_string(i),
                               i == 0 && firstChoosesDice});
        }
        auto room = std::make_unique<Room>("r1", *slot, members, store, dice, now);
        Outbox ignored;
        room->Start(now, ignored);
        return room;
    }
    std::vector<Frame> Send(Room& room, const std::string& from, const std::string& text) {
        Outbox out;
        room.OnFrame(from, *ParseClientFrame(text), now, out);
        return FramesOf(out);
    }
    // The seat on turn rolls `die` (scripted) and moves `pawn` to where the rules take it.
    void Play(Room& room, const std::string& from, int pawn, int die, int steps) {
        dice.Push(die);
        ASSERT_EQ(Count(Send(room, from, "roll-dice"), "dice-roll"), room.Members().size()) << from;
        const auto sent = Send(room, from, UpdatePawns(from, pawn, Wire(steps), die));
        ASSERT_EQ(Count(sent, "error"), 0u) << from << " pawn " << pawn << " with " << die;
        ASSERT_EQ(Count(sent, "pawns-updated"), room.Members().size());
    }
    // A refusal: an error to the sender, no roll, move, capture or turn told to anybody, and
    // the match as it was. The sender alone may get its own pawns back, where they stand.
    void ExpectRefused(const Room& room, const std::vector<Frame>& sent, const std::string& from,
                       const match_rules::MatchState& before) {
        EXPECT_EQ(Count(sent, "error", from), 1u);
        for (const char* event : {"dice-roll", "update-kill", "your-turn", "win"})
            EXPECT_EQ(Count(sent, event), 0u) << event;
        EXPECT_EQ(Count(sent, "pawns-updated"), Count(sent, "pawns-updated", from)) << "told the others";
        const auto& members = room.Members();
        int seat = 0;
        for (size_t m = 0; m < members.size(); ++m)
            if (members[m].socketId == from) seat = static_cast<int>(members.size() == 2 ? 2 * m : m);
        for (const Frame& f : sent)
            if (f.body.value("event", "") == "pawns-updated")
                for (int i = 0; i < match_rules::PAWNS; ++i) {
                    EXPECT_EQ(f.body.at("pawns").at(i).at("position"), Wire(before.steps[seat][i]))
                        << "pawn " << i;
                }
        EXPECT_TRUE(room.State() == before) << "the refused frame changed the match";
    }
};

// An advanced-dice player on turn may choose 1 to 6, nothing else; the refused number leaves the
// die unrolled, so a number of the die is taken next.
TEST_F(RoomRefusalTest, AChosenNumberOffTheDieIsRefused) {
    auto room = Started(2, true);
    ASSERT_EQ(room->State().turn, 0);
    for (const char* frame : {"roll-dice-forced,diceNumber:7", "roll-dice-forced,diceNumber:0"}) {
        SCOPED_TRACE(frame);
        const match_rules::MatchState before = room->State();
        ExpectRefused(*room, Send(*room, "s0", frame), "s0", before);
    }
    const auto sent = Send(*room, "s0", "roll-dice-forced,diceNumber:3");
    ASSERT_EQ(Count(sent, "dice-roll"), 2u);
    EXPECT_EQ(Count(sent, "error"), 0u);
    for (const Frame& f : sent)
        EXPECT_EQ(f.body.at("diceNumber"), 3);
}

// The seat on turn has rolled a 4; the other seat proposes the move that number would make for
// its own pawn. Refused: the die and the move stay the roller's.
TEST_F(RoomRefusalTest, AMoveFromTheSeatNotOnTurnIsRefused) {
    auto room = Started(2);
    dice.Push(4);
    ASSERT_EQ(Count(Send(*room, "s0", "roll-dice"), "dice-roll"), 2u);
    const match_rules::MatchState before = room->State();
    ExpectRefused(*room, Send(*room, "s1", UpdatePawns("s1", 0, Wire(5), 4)), "s1", before);
    EXPECT_EQ(room->State().steps[2][0], 0);

    const auto sent = Send(*room, "s0", UpdatePawns("s0", 0, Wire(5), 4));
    EXPECT_EQ(Count(sent, "pawns-updated"), 2u);
    EXPECT_EQ(room->State().steps[0][0], 5);
}

// Four seats. Seat 0's pawn: a six out of home (7 steps), a two onto its safe square (9); seat 1
// leaves home to ring 14, and seat 0's next six lands there (15 steps) and captures it.
class RoomRefusalAfterACapture : public RoomRefusalTest {
protected:
    std::unique_ptr<Room> room = Started(4);
    void SetUp() override {
        Play(*room, "s0", 0, 6, 7);
        Play(*room, "s0", 0, 2, 9);
        Play(*room, "s1", 0, 1, 2);
        Play(*room, "s2", 0, 1, 2);
        Play(*room, "s3", 0, 1, 2);
        Play(*room, "s0", 0, 6, 15);
        ASSERT_EQ(room->State().steps[1][0], 0) << "no capture to report";
        ASSERT_EQ(room->State().turn, 0);
    }
};

// Only the capturer reports the capture: neither its victim nor a bystander can, though they name
// the very pawn it captured.
TEST_F(RoomRefusalAfterACapture, ACaptureReportedByAnotherPlayerIsRefused) {
    for (const char* from : {"s1", "s2"}) {
        SCOPED_TRACE(from);
        const match_rules::MatchState before = room->State();
        ExpectRefused(*room, Send(*room, from, UpdateKillPawns("s1", 0)), from, before);
    }
    const auto sent = Send(*room, "s0", UpdateKillPawns("s1", 0));
    EXPECT_EQ(Count(sent, "update-kill"), 3u);
    EXPECT_EQ(Count(sent, "update-kill", "s0"), 0u);
}

// The capturing six ended the run of sixes: two more sixes move, and only the third is refused.
TEST_F(RoomRefusalAfterACapture, TheThirdSixOfARunIsRefused) {
    Play(*room, "s0", 0, 6, 21);
    Play(*room, "s0", 0, 6, 27);
    ASSERT_EQ(room->State().sixesInRow, 2);
    dice.Push(6);
    ASSERT_EQ(Count(Send(*room, "s0", "roll-dice"), "dice-roll"), 4u);
    const match_rules::MatchState before = room->State();
    ExpectRefused(*room, Send(*room, "s0", UpdatePawns("s0", 0, Wire(33), 6)), "s0", before);
    ExpectRefused(*room, Send(*room, "s0", UpdatePawns("s0", 1, Wire(7), 6)), "s0", before);
}

} // namespace room_refusal
