// Every outgoing game-server frame, byte for byte: pairs without quotes or spaces, compact JSON
// with its members in the fixed order, or the bare event name.
#include "online/socket_frames.h"

#include <gtest/gtest.h>

namespace {

namespace frames = online::frames;

TEST(SocketFrames, EveryEventIsWrittenExactly) {
    struct Case {
        std::string built;
        const char* expected;
    };
    const Case cases[] = {
        {*frames::JoinRoom("42"), "join-game,roomId:42"},
        {frames::JoinMatchmaking("slot-7", 4, "classic", "u1"),
         R"(join-game,{"slotId":"slot-7","playerNumber":4,"gameMode":"classic","userId":"u1"})"},
        {frames::CheckActiveGame("u1"), R"(check-active-game,{"userId":"u1"})"},
        {frames::RejoinGame("u1"), R"(rejoin-game,{"userId":"u1"})"},
        {*frames::LeaveGame("u1"), "leave-game,userId:u1"},
        {*frames::CancelMatchmaking(""), "cancel-matchmaking,userId:"},
        {frames::ConfirmMatch(), "confirm-match,{}"},
        {frames::CancelMatch(), "cancel-match,{}"},
        {frames::StartBotGame("u1", "slot-7"), R"(start-bot-game,{"userId":"u1","slotId":"slot-7"})"},
        {frames::RollDice(), "roll-dice"},
        {frames::RollDiceForced(6), "roll-dice-forced,diceNumber:6"},
        {frames::ManiaMovesDone(37), "mania-moves-done,score:37"},
        {frames::SkipTurn("42", "s1"), R"(skip-turn,{"roomId":"42","userId":"s1"})"},
        {frames::SkipTurnBare(), "skip-turn"},
        {frames::SkipTurnEmpty(), "skip-turn,{}"},
        {*frames::UpdatePawns("42", "s1", 2, 9, 0, 5, false),
         "update-pawns,roomId:42,playerId:s1,pawnIndex:2,newPosition:9,killingValue:0,diceNum:5,reachedHome:"
         "0"},
        {*frames::UpdatePawns("42", "s1", 0, 58, 12, 3, true),
         "update-pawns,roomId:42,playerId:s1,pawnIndex:0,newPosition:58,killingValue:12,diceNum:3,"
         "reachedHome:1"},
        {frames::UpdateKillPawns("42", "s2", 3, 1, 0),
         R"(update-killpawns,{"roomId":"42","playerId":"s2","pawnIndex":3,"newPosition":1,"killingValue":0})"},
        // Text in JSON payloads is escaped, never spliced.
        {frames::CheckActiveGame("a\"b"), R"(check-active-game,{"userId":"a\"b"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST(SocketFrames, APairValueHoldingACommaIsRefusedInsteadOfForgingPairs) {
    EXPECT_FALSE(frames::JoinRoom("42,roomId:43").ok());
    EXPECT_FALSE(frames::LeaveGame("u1,userId:u2").ok());
    EXPECT_FALSE(frames::CancelMatchmaking("a,b").ok());
    EXPECT_FALSE(frames::UpdatePawns("42", "s1,pawnIndex:3", 2, 9, 0, 5, false).ok());
    EXPECT_FALSE(frames::UpdatePawns("4,2", "s1", 2, 9, 0, 5, false).ok());
}

} // namespace
