#include "match/rules/bot.h"
#include "match/rules/moves.h"
#include "match/rules/score.h"
#include "match/rules/turns.h"
#include "positions.h"

#include <gtest/gtest.h>

#include <random>

using namespace match_rules;

namespace {

struct UnreachableCase {
    const char* name;
    MatchState state;
};

MatchState Edit(MatchState s, void (*edit)(MatchState&)) {
    edit(s);
    return s;
}

RUVI_CASE_PRINTS_NAME(UnreachableCase)

class UnreachableTest : public testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableTest, IsRejected) {
    EXPECT_FALSE(IsReachable(GetParam().state));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreachableTest,
    testing::Values(
        UnreachableCase{"PastTheWinSquare", Position(4, {{1, 0, 58}})},
        UnreachableCase{"NegativeSteps", Position(4, {{1, 0, -1}})},
        UnreachableCase{"OnePawnModeWithPawnOut", Position(4, {{0, 1, 3}}, {.onePawn = true})},
        UnreachableCase{"PawnOfASeatOutOfPlay", Position(2, {{1, 0, 3}})},
        UnreachableCase{"TurnOnASeatOutOfPlay", Edit(Position(3, {}), [](MatchState& s) { s.turn = 3; })},
        UnreachableCase{"ThreeSixesKept", Edit(Position(4, {}), [](MatchState& s) { s.sixesInRow = 3; })},
        UnreachableCase{"CaptureScoreOutsideMania",
                        Edit(Position(4, {}), [](MatchState& s) { s.killedScore[0][0] = 5; })},
        UnreachableCase{"TooManyLives", Edit(Position(4, {}), [](MatchState& s) { s.lives[2] = 4; })},
        UnreachableCase{"SeatCountOne", Position(1, {})}),
    CaseName{});

TEST(IsReachable, AcceptsTheStartAndTheEnd) {
    EXPECT_TRUE(IsReachable(Position(2, {})));
    EXPECT_TRUE(IsReachable(Position(4, {{3, 0, 57}, {3, 1, 57}, {3, 2, 57}, {3, 3, 57}})));
}

// Seeded matches of random legal moves, half of them by the bots' choice, and missed turns:
// every state on the way is reachable, and each move keeps the books (walk length, captured
// pawns home, no score lost by anybody but a victim's seat).
TEST(RandomMatches, StayReachableMoveAfterMove) {
    std::mt19937 rng(20261223);
    int moves = 0;
    int captures = 0;
    int wins = 0;
    int misses = 0;
    for (int match = 0; moves < 5000; ++match) {
        const int seatCount = 2 + match % 3;
        MatchState s = NewMatch(
            seatCount,
            {.online = match % 2 == 0, .bots = true, .onePawn = match % 5 == 4, .mania = match % 4 == 1});
        for (int roll = 0; roll < 2000; ++roll) {
            const int seat = s.turn;
            // Now and then the seat lets its timer run out instead of rolling.
            if (rng() % 50 == 0) {
                MissTurn(s, seat);
                ASSERT_TRUE(IsReachable(s));
                if (PassTurn(s) < 0) break;
                ++misses;
                continue;
            }
            const int die = std::uniform_int_distribution<int>(1, 6)(rng);
            const std::vector<int> movable = MovablePawns(s, seat, die);
            if (movable.empty()) {
                ASSERT_GE(PassTurn(s), 0);
                continue;
            }
            const int pawn =
                rng() % 2 ? BotPawnChoice(s, seat, die, movable) : movable[rng() % movable.size()];
            const MatchState before = s;
            const MoveEvents ev = ApplyMove(s, seat, pawn, die, seat == 0 ? Mover::Player : Mover::Bot);
            ++moves;
            ASSERT_TRUE(IsReachable(s)) << "match " << match << " roll " << roll;
            ASSERT_EQ(static_cast<int>(ev.walked.size()), s.steps[seat][pawn] - before.steps[seat][pawn]);
            ASSERT_FALSE(ev.walked.empty());
            for (const Capture& c : ev.captures)
                ASSERT_EQ(s.steps[c.seat][c.pawn], 0);
            for (int other = 0; other < SEATS; ++other) {
                bool victim = false;
                for (const Capture& c : ev.captures)
                    victim = victim || c.seat == other;
                // A Mania capture replaces the pawn's capture score, which can lower it.
                const bool rescored = s.mode.mania && other == seat && !ev.captures.empty();
                if (!victim && !rescored) {
                    ASSERT_GE(Score(s, other), Score(before, other));
                }
            }
            captures += static_cast<int>(ev.captures.size());
            if (ev.wonMatch) {
                ++wins;
                break;
            }
            if (!ev.anotherRoll) {
                ASSERT_GE(PassTurn(s), 0);
            }
        }
    }
    EXPECT_GT(captures, 0);
    EXPECT_GT(wins, 0);
    EXPECT_GT(misses, 0);
}

} // namespace
