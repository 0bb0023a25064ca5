// Bots: which pawn a bot moves with its number, and a tournament's counted turns.
#include "board_fixture.h"
#include "case_name.h"

#include "match_screen/ui_manager.h"

namespace {

using ruvi_test::BoardTest;

// Steps count the start square as the first, so a pawn with n steps stands on route index n - 1.
struct ChoiceCase {
    std::vector<int> steps; // pawns 0.. of the seat; 0 at home
    int number;
    int chosen; // pawn index
    const char* name;
};
RUVI_CASE_PRINTS_NAME(ChoiceCase)

class BotChoice : public BoardTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The rules are tried in order. 54 + 3 makes 57, the win square; 3 + 6 makes 9 steps, route index
// 8, which is safe, so that pawn goes before the one further along at 5. Without either, the pawn
// at 30 beats the one at 20.
TEST_P(BotChoice, PrefersHomeThenASafeSquareThenTheFurthestPawn) {
    const ChoiceCase& c = GetParam();
    StartMatch();
    std::vector<PlayerPiece*> movable;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        // A pawn with 0 steps is not placed, so it stays at home but is still among the choices.
        if (c.steps[i] > 0) Place(1, static_cast<int>(i), c.steps[i]);
        movable.push_back(Pawn(1, static_cast<int>(i)));
    }
    EXPECT_EQ(RollingDice::GetSmartBotPawn(movable, c.number), Pawn(1, c.chosen)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rules, BotChoice,
                         ::testing::Values(ChoiceCase{{54, 10}, 3, 0, "ReachesTheWinSquare"},
                                           ChoiceCase{{5, 3}, 6, 1, "LandsOnTheSafeSquareEightAfterTheStart"},
                                           ChoiceCase{{20, 30}, 1, 1, "ThePawnFurthestAlong"},
                                           ChoiceCase{{0, 0}, 6, 0, "AllAtHomeTheFirst"},
                                           ChoiceCase{{0, 12}, 6, 1, "APawnOnTheRouteBeforeOneAtHome"}),
                         CaseName{});

TEST_F(BoardTest, ATournamentEndsWhenItsTurnsAreUsedUp) {
    GameManager::isTournament = true;
    // One turn is left, so the player's single move uses it up and must end the match.
    GameManager::turnCounts = 1;
    StartMatch("League");
    ASSERT_EQ(gm().currentTurnIndex, 0);
    Roll(0, 2);
    TapPawn(0, 2);
    eng->Step(1.0);
    EXPECT_EQ(GameManager::turnCounts, 0);
    EXPECT_TRUE(GameManager::gameEnd);
    EXPECT_NE(gm().currentTurnIndex, 1) << "no bot rolls in a tournament";
    // The hand-off of the score and the change of scene follow the end of the match after a delay.
    eng->Step(1.1);
    EXPECT_TRUE(Logged("[UIManager] Score hand-off:"));
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome");
}

} // namespace
