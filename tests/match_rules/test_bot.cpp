#include "match/rules/bot.h"
#include "match/rules/moves.h"
#include "positions.h"

#include <gtest/gtest.h>

using namespace match_rules;

namespace {

struct BotCase {
    const char* name;
    MatchState state;
    int die;
    int expected;
};

RUVI_CASE_PRINTS_NAME(BotCase)

class BotPawnChoiceTest : public testing::TestWithParam<BotCase> {};

TEST_P(BotPawnChoiceTest, PicksByTheFirstRuleThatApplies) {
    const BotCase& c = GetParam();
    EXPECT_EQ(BotPawnChoice(c.state, 0, c.die, MovablePawns(c.state, 0, c.die)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BotPawnChoiceTest,
    testing::Values(
        // Pawn 1 stops on ring 4 beside seat 2's lone pawn; pawn 0 would reach its win square.
        BotCase{"CaptureBeatsTheWinSquare", Position(4, {{0, 0, 54}, {0, 1, 2}, {2, 0, 31}}), 3, 1},
        // Pawn 0 would stop on safe ring 13 and pawn 2 is behind pawn 1.
        BotCase{"WinSquareBeatsSafeSquare", Position(4, {{0, 0, 11}, {0, 1, 54}, {0, 2, 30}}), 3, 1},
        BotCase{"SafeSquareBeatsFurthest", Position(4, {{0, 0, 6}, {0, 1, 40}}), 3, 0},
        BotCase{"FurthestAlong", Position(4, {{0, 0, 10}, {0, 1, 30}}), 2, 1},
        BotCase{"FurthestTieTakesTheFirst", Position(4, {{0, 1, 30}, {0, 3, 30}, {0, 2, 14}}), 2, 1},
        BotCase{"AllHomeTakesTheFirst", Position(4, {}), 6, 0},
        // Two pawns on the stop square (one of them the bot's own) are no capture to the bot.
        BotCase{"CaptureNeedsALonePawnOnTheSquare",
                Position(4, {{0, 0, 2}, {0, 1, 5}, {0, 2, 40}, {2, 0, 31}}), 3, 2},
        BotCase{"SafeSquareHoldsNoCapture", Position(4, {{0, 0, 6}, {0, 1, 40}, {2, 0, 35}}), 3, 0}),
    CaseName{});

TEST(BotPawnChoice, OneMovablePawnOrNone) {
    const MatchState s = Position(4, {{0, 0, 57}, {0, 1, 57}, {0, 2, 57}, {0, 3, 20}});
    EXPECT_EQ(BotPawnChoice(s, 0, 4, MovablePawns(s, 0, 4)), 3);
    EXPECT_EQ(BotPawnChoice(s, 0, 4, {}), -1);
}

} // namespace
