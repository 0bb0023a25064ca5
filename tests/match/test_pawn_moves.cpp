// Pawn walks on the virtual clock: out of home, square by square along the route, into the
// home column and onto the win square, with another roll after a six or a pawn home.
#include "board_fixture.h"

#include "match_screen/ui_manager.h"

namespace {

using ruvi_test::BoardTest;

using ruvi_test::At;

class LeaveHome : public BoardTest, public ::testing::WithParamInterface<int> {};

// The parameter is the number rolled. Leaving home uses the roll at once: the pawn comes out and
// walks on in the same move.
TEST_P(LeaveHome, ThePlayersPawnStopsOnRouteIndexNAndASixRollsAgain) {
    const int n = GetParam();
    StartMatch();
    Roll(0, n);
    TapPawn(0, 1);
    // Leaving with n takes n + 1 squares at a tenth of a second each, with 0.2 seconds to spare:
    // 0.9 seconds for a six.
    eng->Step(0.1 * (n + 1) + 0.2);
    PlayerPiece* p = Pawn(0, 1);
    EXPECT_FALSE(p->inHome);
    // The start square, route index 0, counts as the first step, so a four gives 5 steps and ends
    // on index 4.
    EXPECT_EQ(p->numberOfStepsAlreadyMoved, n + 1);
    EXPECT_EQ(At(p), At(RouteSquare(0, n)));
    // Seat 0's route begins at ring square 0, so here the ring number equals the route index.
    EXPECT_EQ(p->commonPointNum, n) << "it knows the ring square it stands on";
    EXPECT_EQ(gm().ScoreLabel(0)->text, std::to_string(n + 1));
    if (n == 6) {
        EXPECT_EQ(gm().currentTurnIndex, 0);
        EXPECT_TRUE(Die(0)->canDiceRoll);
        EXPECT_TRUE(Die(0)->DieButton()->IsInteractable());
    } else {
        EXPECT_EQ(gm().currentTurnIndex, 1) << "the turn passes to the next seat";
    }
}

// One and four pass the turn; six takes the branch that keeps it.
INSTANTIATE_TEST_SUITE_P(Numbers, LeaveHome, ::testing::Values(1, 4, 6),
                         [](const auto& info) { return "Rolls" + std::to_string(info.param); });

class Moves : public BoardTest {};

TEST_F(Moves, APawnWalksOneSquareEachTenthOfASecond) {
    StartMatch();
    Place(0, 0, 10);
    Roll(0, 4);
    TapPawn(0, 0);
    // The tap's frame moved it onto the first square of the walk.
    for (int k = 0; k < 4; ++k) {
        // Ten steps is route index 9, so the walk visits indices 10, 11, 12 and 13, one for each
        // pass of the loop.
        EXPECT_EQ(At(Pawn(0, 0)), At(RouteSquare(0, 10 + k))) << k;
        EXPECT_FALSE(Pawn(0, 0)->Area()->enabled()) << "no contacts on the way";
        eng->Step(0.1);
    }
    // Time for the walk to finish, after which the pawn takes contacts again.
    eng->Step(0.15);
    EXPECT_EQ(At(Pawn(0, 0)), At(RouteSquare(0, 13)));
    EXPECT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 14);
    EXPECT_TRUE(Pawn(0, 0)->Area()->enabled());
    EXPECT_GE(Played("Sounds/pawnSound 1"), 4);
}

TEST_F(Moves, UpTheHomeColumnOntoTheWinSquare) {
    StartMatch();
    // 53 steps and a four make exactly 57, the win square, which is route index 56.
    Place(0, 0, 53);
    Roll(0, 4);
    TapPawn(0, 0);
    eng->Step(0.6);
    PlayerPiece* p = Pawn(0, 0);
    EXPECT_TRUE(p->inWin);
    EXPECT_EQ(p->numberOfStepsAlreadyMoved, 57);
    EXPECT_EQ(At(p), At(RouteSquare(0, 56)));
    EXPECT_EQ(Played("Sounds/inHomeSound"), 1);
    // The other three pawns are at home and add nothing, so the panel shows 107.
    EXPECT_EQ(gm().ScoreLabel(0)->text, std::to_string(57 + 50))
        << "a pawn home scores 50 on top of its steps";
    EXPECT_TRUE(Logged("[WIN_CHECK] isOneToken: False, pieces count: 4"));
    EXPECT_FALSE(Logged("[WIN_CHECK] VICTORY DETECTED!")) << "three pawns are still out";
    EXPECT_TRUE(Die(0)->canDiceRoll) << "a pawn home rolls again";
    EXPECT_EQ(gm().currentTurnIndex, 0);
}

TEST_F(Moves, InOnePawnModeThePawnHomeWinsTheMatch) {
    GameManager::ApplyModeString("onetoken");
    StartMatch();
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(Pawn(0, i)->gameObject().activeSelf());
    Place(0, 0, 55);
    Roll(0, 2);
    // No tap is needed: with one pawn to move, the roll walks it by itself, from 55 to 57.
    eng->Step(0.5);
    EXPECT_TRUE(Pawn(0, 0)->inWin);
    EXPECT_TRUE(Logged("[WIN_CHECK] Piece 'YellowPawn0' is in win spot!"));
    EXPECT_TRUE(Logged("[WIN_CHECK] VICTORY DETECTED!"));
    EXPECT_TRUE(GameManager::gameEnd);
    EXPECT_TRUE(gm().confettiAtWin->gameObject().activeSelf());
    // The game-over panel is looked for after a further wait, not at the moment of the win.
    eng->Step(1.1);
    EXPECT_TRUE(UIManager::uiManager->GameOverPanel->activeSelf());
    EXPECT_FALSE(Die(0)->canDiceRoll) << "no roll after the win";
}

TEST_F(Moves, TwoPawnsOnARingSquareSitSideBySideSmaller) {
    StartMatch();
    Place(0, 0, 5);
    Place(0, 1, 5);
    // The centre of the square is worked back from pawn 0, which is shifted 14 to the left. Pawn 1
    // must then sit 28 to the right of pawn 0.
    const engine::Vec2 square = Pawn(0, 0)->gameObject().LocalPosition() + engine::Vec2{14, 0};
    EXPECT_EQ(Pawn(0, 0)->gameObject().LocalPosition(), (square + engine::Vec2{-14, 0}));
    EXPECT_EQ(Pawn(0, 1)->gameObject().LocalPosition(), (square + engine::Vec2{14, 0}));
    EXPECT_EQ(Pawn(0, 0)->gameObject().LocalScale(), (engine::Vec2{0.7f, 0.7f}));
    EXPECT_EQ(Pawn(0, 1)->gameObject().LocalScale(), (engine::Vec2{0.7f, 0.7f}));
    EXPECT_TRUE(Pawn(0, 0)->cannotKill) << "two of one colour protect each other";

    // The three takes pawn 1 from 5 steps to 8, which leaves pawn 0 alone on the square.
    Roll(0, 3);
    TapPawn(0, 1);
    eng->Step(0.6);
    EXPECT_EQ(Pawn(0, 0)->gameObject().LocalPosition(), square) << "back where it arrived";
    EXPECT_EQ(Pawn(0, 0)->gameObject().LocalScale(), (engine::Vec2{1, 1}));
    EXPECT_FALSE(Pawn(0, 0)->cannotKill) << "alone on an unsafe square again";
}

TEST_F(Moves, AHomeColumnSquareNeverStacks) {
    StartMatch();
    Place(0, 0, 53);
    Place(0, 1, 53);
    // 53 steps is route index 52, in the home column. Both pawns keep the exact square and full
    // size, unlike the pair on the ring above.
    EXPECT_EQ(At(Pawn(0, 0)), At(RouteSquare(0, 52)));
    EXPECT_EQ(At(Pawn(0, 1)), At(RouteSquare(0, 52)));
    EXPECT_EQ(Pawn(0, 0)->gameObject().LocalScale(), (engine::Vec2{1, 1}));
    EXPECT_EQ(Pawn(0, 1)->gameObject().LocalScale(), (engine::Vec2{1, 1}));
}

} // namespace
