// The board's side of the game-server link: what it hands the link when the board starts, the
// sync safety net, and move requests that go to the server instead of walking.
#include "board_fixture.h"
#include "recording_link.h"

#include <algorithm>

namespace {

using OnlineLink = ruvi_test::OnlineBoard;

TEST_F(OnlineLink, TheBoardResumesFromTheKeptStartAndEndsTheFirstSyncAfterTwoSeconds) {
    StartMatch();
    EXPECT_EQ(link.syncApplied, 1);
    EXPECT_EQ(GameManager::LocalSeat(), 0);
    EXPECT_EQ(gm().SeatName(2), "Ravi");
    eng->Step(1.9);
    EXPECT_FALSE(link.syncComplete);
    eng->Step(0.2);
    EXPECT_TRUE(link.syncComplete);
    EXPECT_TRUE(
        Logged("[SYNC] EnsureSyncCompleted: Forced hasStartedSyncComplete=true after 2s safety net."));
}

TEST_F(OnlineLink, AnOpenConnectionRollsOnTheServer) {
    link.open = true;
    StartMatch();
    gm().ChangeTurnRealPlayer("me");
    ASSERT_TRUE(Die(0)->DieButton()->IsInteractable());
    TapDie(0);
    eng->Step(0.6);
    EXPECT_EQ(link.events, std::vector<std::string>{"roll-dice"});
    EXPECT_TRUE(Logged("Emitting roll-dice event to server..."));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Pawn(0, i)->moveNow) << "the server's roll offers the pawns";
}

// With the connection down the die rolls on the device, but a move is still the server's to
// make: one request, and the pawn stays until the server answers.
TEST_F(OnlineLink, TwoMoveRequestsInARowSendOnlyOne) {
    StartMatch();
    gm().ChangeTurnRealPlayer("me");
    Roll(0, 3);
    TapPawn(0, 0);
    TapPawn(0, 1);
    eng->Step(0.5);
    ASSERT_EQ(link.pawns.size(), 1u);
    EXPECT_EQ(link.pawns[0].playerId, "me");
    EXPECT_EQ(link.pawns[0].pawnIndex, 0);
    EXPECT_EQ(link.pawns[0].newPosition, 5) << "home exit: the number + 2";
    EXPECT_EQ(link.pawns[0].diceNum, 3);
    EXPECT_FALSE(link.pawns[0].reachedHome);
    EXPECT_TRUE(Pawn(0, 0)->inHome) << "it walks when the server says so";
    EXPECT_TRUE(Logged("[MakeMove] YellowPawn0: ONLINE HOME EXIT \u2192 pos=5, dice=3, steps=0"));
    EXPECT_FALSE(Pawn(0, 1)->moveNow) << "the request ended the offer";
}

// The score a Mania player reports when its moves are used up is the score its panel and the
// result table show: steps, captures, and 50 for a pawn on its win square.
TEST_F(OnlineLink, TheManiaScoreToldToTheServerIsTheOneScore) {
    link.open = true;
    GameManager::ApplyModeString("mania");
    StartMatch();
    gm().ChangeTurnRealPlayer("me");
    gm().state.killedScore[0][1] = 7;
    Place(0, 0, 57);
    Place(0, 1, 10);
    gm().state.maniaQueue[0].movesRemaining = 1;
    gm().state.maniaQueue[0].nextIsBonus = false;
    Die(0)->MirrorManiaQueue();
    // The last counted move: a number that is not a six.
    gm().state.maniaQueue[0].numbers[static_cast<size_t>(gm().state.maniaQueue[0].next)] = 2;
    Die(0)->HandleNextButtonClick();
    eng->Step(0.6);
    EXPECT_EQ(gm().SeatScore(0), 57 + 50 + 10 + 7);
    EXPECT_EQ(gm().ScoreLabel(0)->text, "124");
    const auto told = std::find(link.events.begin(), link.events.end(), "mania-moves-done,score:124");
    EXPECT_NE(told, link.events.end()) << "the server is told the same score";
}

} // namespace
