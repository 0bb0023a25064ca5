// The client's frames, byte for byte as the app writes them, and what the server reads.
#include "protocol/frame.h"

#include <gtest/gtest.h>

namespace {

using server::protocol::ClientFrame;
using server::protocol::Json;
using server::protocol::ParseClientFrame;
using server::protocol::ServerFrame;

// One frame as sent, with the event, form and payload expected from it.
struct FrameCase {
    const char* name;
    const char* text;
    const char* event;
    ClientFrame::Form form;
    const char* payload; // JSON of what the server reads
};

class ClientFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ClientFrames, ReadAsTheClientWroteThem) {
    const FrameCase& c = GetParam();
    const auto f = ParseClientFrame(c.text);
    // Stops here when the frame was not read, because the lines below dereference the optional.
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->event, c.event);
    EXPECT_EQ(f->form, c.form);
    // Both sides are parsed JSON, so types count: a 2 and a "2" are different payloads.
    EXPECT_EQ(f->payload, Json::parse(c.payload));
}

using F = ClientFrame::Form;
// The rows cover three forms. In Pairs every value stays a string, so pawnIndex:2 reads as "2"; in
// Object the JSON types are kept, so the 1 in KillPawns stays a number; Bare has no payload and
// reads as {}. A trailing comma after roll-dice is still Bare, whereas confirm-match,{} is Object
// although its payload is the same {}. An id left empty after its colon is read as "" and not
// refused.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ClientFrames,
    ::testing::Values(
        FrameCase{"RoomJoin", "join-game,roomId:42", "join-game", F::Pairs, R"({"roomId":"42"})"},
        FrameCase{
            "MatchmakingJoin",
            R"(join-game,{"slotId":"classic-2-10","playerNumber":2,"gameMode":"Classic","userId":"u1"})",
            "join-game", F::Object,
            R"({"slotId":"classic-2-10","playerNumber":2,"gameMode":"Classic","userId":"u1"})"},
        FrameCase{
            "UpdatePawns",
            "update-pawns,roomId:42,playerId:s1,pawnIndex:2,newPosition:9,killingValue:0,diceNum:5,"
            "reachedHome:0",
            "update-pawns", F::Pairs,
            R"({"roomId":"42","playerId":"s1","pawnIndex":"2","newPosition":"9","killingValue":"0","diceNum":"5","reachedHome":"0"})"},
        FrameCase{"ConfirmMatch", "confirm-match,{}", "confirm-match", F::Object, "{}"},
        FrameCase{"LeaveGame", "leave-game,userId:u1", "leave-game", F::Pairs, R"({"userId":"u1"})"},
        FrameCase{"CancelWithoutId", "cancel-matchmaking,userId:", "cancel-matchmaking", F::Pairs,
                  R"({"userId":""})"},
        FrameCase{"RollDice", "roll-dice", "roll-dice", F::Bare, "{}"},
        FrameCase{"RollDiceTrailingComma", "roll-dice,", "roll-dice", F::Bare, "{}"},
        FrameCase{"RollDiceForced", "roll-dice-forced,diceNumber:5", "roll-dice-forced", F::Pairs,
                  R"({"diceNumber":"5"})"},
        FrameCase{"SkipTurnJson", R"(skip-turn,{"roomId":"42","userId":"s1"})", "skip-turn", F::Object,
                  R"({"roomId":"42","userId":"s1"})"},
        FrameCase{"SkipTurnEmpty", "skip-turn,{}", "skip-turn", F::Object, "{}"},
        FrameCase{
            "KillPawns",
            R"(update-killpawns,{"roomId":"42","playerId":"s2","pawnIndex":1,"newPosition":1,"killingValue":0})",
            "update-killpawns", F::Object,
            R"({"roomId":"42","playerId":"s2","pawnIndex":1,"newPosition":1,"killingValue":0})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Int hides the difference between the forms: it turns the string "2" from a pair into 2 and takes
// the JSON number 3 as it is. For x9 it gives no value, so a caller can tell unreadable text from
// a real 0.
TEST(ClientFrame, IntegersReadFromPairsAndJsonAlike) {
    const auto pairs = ParseClientFrame("update-pawns,pawnIndex:2,newPosition:x9");
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->Int("pawnIndex"), 2);
    EXPECT_EQ(pairs->Int("newPosition"), std::nullopt);
    const auto json = ParseClientFrame(R"(update-killpawns,{"pawnIndex":3,"playerId":"s2"})");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->Int("pawnIndex"), 3);
    EXPECT_EQ(json->String("playerId"), "s2");
}

// In order: an empty frame, a missing event name, JSON cut short, an array where an object
// belongs, a key without its colon, a key given twice, and a frame that is all JSON. The repeated
// key is refused outright, so neither pawnIndex 1 nor 2 wins. The last is the shape ServerFrame
// writes, which is not accepted from a client.
TEST(ClientFrame, MalformedFramesAreNotRead) {
    for (const char* text :
         {"", ",roomId:1", R"(join-game,{"slotId":)", "join-game,[1,2]", "leave-game,userId",
          "update-pawns,pawnIndex:1,pawnIndex:2", "{\"event\":\"roll-dice\"}"})
        EXPECT_FALSE(ParseClientFrame(text).has_value()) << text;
}

// The comparison is of text, so the order of keys counts: event first, then the payload's keys as
// they were inserted, with playerId ahead of diceNumber although the alphabet would swap them.
// Without a payload the event stands alone.
TEST(ServerFrame, PutsTheEventFirstAndThePayloadBesideIt) {
    Json p = Json::object();
    p["playerId"] = "s1";
    p["diceNumber"] = 4;
    EXPECT_EQ(ServerFrame("dice-roll", p), R"({"event":"dice-roll","playerId":"s1","diceNumber":4})");
    EXPECT_EQ(ServerFrame("no-active-game"), R"({"event":"no-active-game"})");
}

} // namespace
