/*
 * Checks the move rules through tables of hand-written positions: which pawns a number offers,
 * what a chosen move does, and what an order from the server does. Each test copies its starting
 * state, since a move changes the state it is given and reports what happened in its events.
 * ApplyMove works out the target from the number, while ApplyOrderedMove is told the target and
 * uses the number for the run of sixes. One test plays both side by side and requires equal states
 * after each step. The moving tests also end by asking IsReachable about the state they leave.
 */
#include "match/rules/moves.h"
#include "match/rules/score.h"
#include "match/rules/turns.h"
#include "positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

using namespace match_rules;

namespace match_rules {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of Capture; in the unnamed namespace below it would not be found. It also serves the elements of
// a vector, so a failed comparison of captures reads like "seat 2 pawn 0 from 31".
void PrintTo(const Capture& c, std::ostream* os) {
    *os << "seat " << c.seat << " pawn " << c.pawn << " from " << c.steps;
}
} // namespace match_rules

namespace {

// Ring squares: seat s starts on 13 s; 0, 8, 13, 21, 26, 34, 39 and 47 are safe. A pawn of seat
// s with k steps stands on ring (13 s + k - 1) mod 52 while k is 51 or less.

struct MovableCase {
    const char* name;
    MatchState state;
    // The seat whose pawns are asked about. It may be out of play: in a match of two, seat 1 has
    // nothing to move, while seat 2 does play in the match-of-two row further down.
    int seat;
    int die;
    // Pawn numbers in ascending order. The vectors are compared element by element, so the right
    // pawns in another order would fail too; an empty list means the number moves nothing.
    std::vector<int> expected;
};

RUVI_CASE_PRINTS_NAME(MovableCase)

class MovablePawnsTest : public testing::TestWithParam<MovableCase> {};

// Only asks and moves nothing, so the case's state can be used directly without a copy.
TEST_P(MovablePawnsTest, OffersThePawnsTheDieAllows) {
    const MovableCase& c = GetParam();
    EXPECT_EQ(MovablePawns(c.state, c.seat, c.die), c.expected);
}

// Position sets pawns and mode but no run of sixes, so this adds one. The state comes in by value:
// the caller's state stays as it is and the changed copy can stand directly in a table row.
MatchState WithSixes(MatchState s, int sixes) {
    s.sixesInRow = sixes;
    return s;
}

// The win square is 57 steps and has to be hit exactly. With a six, 51 + 6 = 57 is allowed and 52
// + 6 = 58 is not, so pawn 0 drops out of the second row, while pawn 3, still home, may leave with
// any number. The rows with sixes show that the limit needs both a run of two and another six: a
// five after two sixes still moves.
INSTANTIATE_TEST_SUITE_P(
    Table, MovablePawnsTest,
    testing::Values(
        MovableCase{"HomePawnsLeaveWithAnyNumber", Position(4, {}), 0, 1, {0, 1, 2, 3}},
        MovableCase{"ExactWinSquareAllowedOvershootNot",
                    Position(4, {{1, 0, 52}, {1, 1, 51}, {1, 2, 10}}),
                    1,
                    6,
                    {1, 2, 3}},
        MovableCase{"FiveFromFiftyTwoReachesTheWinSquare", Position(4, {{1, 0, 52}}), 1, 5, {0, 1, 2, 3}},
        MovableCase{"PawnOnWinSquareNeverMoves",
                    Position(4, {{0, 0, 57}, {0, 1, 57}, {0, 2, 57}, {0, 3, 56}}),
                    0,
                    1,
                    {3}},
        MovableCase{"OnePawnModeOffersPawnZeroOnly", Position(4, {}, {.onePawn = true}), 2, 4, {0}},
        MovableCase{"SecondSixStillMoves", WithSixes(Position(4, {}), 1), 0, 6, {0, 1, 2, 3}},
        MovableCase{"ThirdSixMovesNothing", WithSixes(Position(4, {}), 2), 0, 6, {}},
        MovableCase{"ThirdRollThatIsNoSixMoves", WithSixes(Position(4, {}), 2), 0, 5, {0, 1, 2, 3}},
        MovableCase{"SeatOutOfPlayHasNothing", Position(2, {}), 1, 3, {}}),
    CaseName{});

// One call of ApplyMove: the position before it, who moves what, and the events it must report.
// The position after is not written out; the test derives it from the start, the walk and the
// captures.
struct MoveCase {
    const char* name;
    MatchState state;
    int seat;
    int pawn;
    int die;
    // Decides how far a pawn gets when it leaves home: with a 3 a player's pawn ends on 4 steps
    // and a bot's on 3. On the board both go by the number alone.
    Mover mover;
    // The step counts the pawn leaves behind, starting with the one it stood on; the count it ends
    // on is not in the list. A pawn on 3 steps with a 2 gives {3, 4} and ends on 5.
    std::vector<int> walked;
    // Compared in order, so victims are listed by ascending seat, as in the row where seat 1 comes
    // before seat 2. The steps in each entry are those the victim had before it was sent home.
    std::vector<Capture> captures;
    bool reachedWin;
    // True when the move brings home the last pawn that counts: all four normally, pawn 0 alone in
    // one-pawn mode.
    bool wonMatch;
    // Granted by a six, by a capture or by reaching the win square. The winning rows expect it as
    // well, so it does not by itself say that the match goes on.
    bool anotherRoll;
};

RUVI_CASE_PRINTS_NAME(MoveCase)

class ApplyMoveTest : public testing::TestWithParam<MoveCase> {};

// Checks the events against the table first, then checks that the state agrees with those events.
TEST_P(ApplyMoveTest, WalksCapturesAndGrantsRolls) {
    const MoveCase& c = GetParam();
    // ApplyMove writes into its argument. The untouched c.state is still needed below to look up
    // where each victim stood.
    MatchState s = c.state;
    // Has to be read before the move, because the move overwrites it.
    const int from = s.steps[c.seat][c.pawn];
    const MoveEvents ev = ApplyMove(s, c.seat, c.pawn, c.die, c.mover);
    EXPECT_EQ(ev.walked, c.walked);
    // Whole lists are compared, so a capture the table does not name fails here; the loop below
    // goes over the expected captures alone.
    EXPECT_EQ(ev.captures, c.captures);
    EXPECT_EQ(ev.reachedWin, c.reachedWin);
    EXPECT_EQ(ev.wonMatch, c.wonMatch);
    EXPECT_EQ(ev.anotherRoll, c.anotherRoll);
    // Each entry in the walk is one step. Leaving home with a 3 as a player gives 0 + 4 = 4; the
    // refused overshoot has an empty walk, so its pawn has to stay on 55.
    EXPECT_EQ(s.steps[c.seat][c.pawn], from + static_cast<int>(c.walked.size()));
    for (const Capture& cap : c.captures) {
        EXPECT_EQ(s.steps[cap.seat][cap.pawn], 0) << "a captured pawn goes home";
        // Guards the table itself: a row whose capture names a pawn or step count that its own
        // starting position does not hold fails here.
        EXPECT_EQ(c.state.steps[cap.seat][cap.pawn], cap.steps);
    }
    EXPECT_TRUE(IsReachable(s));
}

// Captures depend on the ring square, not on equal step counts. Seat 2's 25 + 3 = 28 steps give
// (26 + 27) mod 52 = 1, where seat 0's pawn with 2 steps stands. In the home column row seat 0
// stops on 52 steps; the ring formula would give 51, the square of seat 2's pawn with 26 steps,
// but it holds only up to 51 steps, so nothing is captured.
INSTANTIATE_TEST_SUITE_P(Table, ApplyMoveTest,
                         testing::Values(MoveCase{"PlayerLeavesHomeOnDiePlusOneSquares",
                                                  Position(4, {}),
                                                  0,
                                                  0,
                                                  3,
                                                  Mover::Player,
                                                  {0, 1, 2, 3},
                                                  {},
                                                  false,
                                                  false,
                                                  false},
                                         MoveCase{"BotLeavesHomeOnDieSquares",
                                                  Position(4, {}),
                                                  1,
                                                  2,
                                                  3,
                                                  Mover::Bot,
                                                  {0, 1, 2},
                                                  {},
                                                  false,
                                                  false,
                                                  false},
                                         MoveCase{"LeavingHomeWithSixRollsAgain",
                                                  Position(4, {}),
                                                  0,
                                                  1,
                                                  6,
                                                  Mover::Player,
                                                  {0, 1, 2, 3, 4, 5, 6},
                                                  {},
                                                  false,
                                                  false,
                                                  true},
                                         MoveCase{"LonePawnOnUnsafeSquareIsCaptured",
                                                  Position(4, {{0, 0, 3}, {2, 0, 31}}),
                                                  0,
                                                  0,
                                                  2,
                                                  Mover::Player,
                                                  {3, 4},
                                                  {{2, 0, 31}},
                                                  false,
                                                  false,
                                                  true},
                                         MoveCase{"TwoOfOneSeatProtectEachOther",
                                                  Position(4, {{0, 0, 3}, {2, 0, 31}, {2, 3, 31}}),
                                                  0,
                                                  0,
                                                  2,
                                                  Mover::Player,
                                                  {3, 4},
                                                  {},
                                                  false,
                                                  false,
                                                  false},
                                         MoveCase{"SafeSquareProtects",
                                                  Position(4, {{0, 0, 6}, {2, 1, 35}}),
                                                  0,
                                                  0,
                                                  3,
                                                  Mover::Player,
                                                  {6, 7, 8},
                                                  {},
                                                  false,
                                                  false,
                                                  false},
                                         MoveCase{"PassingOverAPawnCapturesNothing",
                                                  Position(4, {{0, 0, 3}, {2, 0, 31}}),
                                                  0,
                                                  0,
                                                  3,
                                                  Mover::Bot,
                                                  {3, 4, 5},
                                                  {},
                                                  false,
                                                  false,
                                                  false},
                                         MoveCase{"EveryLoneSeatOnTheSquareIsCaptured",
                                                  Position(4, {{0, 0, 3}, {1, 2, 44}, {2, 0, 31}}),
                                                  0,
                                                  0,
                                                  2,
                                                  Mover::Player,
                                                  {3, 4},
                                                  {{1, 2, 44}, {2, 0, 31}},
                                                  false,
                                                  false,
                                                  true},
                                         MoveCase{"OwnPawnDoesNotShieldAVictim",
                                                  Position(4, {{0, 0, 3}, {0, 1, 5}, {2, 0, 31}}),
                                                  0,
                                                  0,
                                                  2,
                                                  Mover::Player,
                                                  {3, 4},
                                                  {{2, 0, 31}},
                                                  false,
                                                  false,
                                                  true},
                                         MoveCase{"RingWrapsAtFiftyTwo",
                                                  Position(4, {{2, 0, 25}, {0, 3, 2}}),
                                                  2,
                                                  0,
                                                  3,
                                                  Mover::Bot,
                                                  {25, 26, 27},
                                                  {{0, 3, 2}},
                                                  false,
                                                  false,
                                                  true},
                                         MoveCase{"LeavingHomeCanCapture",
                                                  Position(4, {{2, 1, 28}}),
                                                  0,
                                                  0,
                                                  1,
                                                  Mover::Player,
                                                  {0, 1},
                                                  {{2, 1, 28}},
                                                  false,
                                                  false,
                                                  true},
                                         MoveCase{"HomeColumnIsNotTheNextRingSquare",
                                                  Position(4, {{0, 0, 50}, {2, 0, 26}}),
                                                  0,
                                                  0,
                                                  2,
                                                  Mover::Player,
                                                  {50, 51},
                                                  {},
                                                  false,
                                                  false,
                                                  false},
                                         MoveCase{"WinSquareRollsAgain",
                                                  Position(4, {{0, 0, 54}}),
                                                  0,
                                                  0,
                                                  3,
                                                  Mover::Player,
                                                  {54, 55, 56},
                                                  {},
                                                  true,
                                                  false,
                                                  true},
                                         MoveCase{
                                             "LastPawnHomeWinsTheMatch",
                                             Position(4, {{3, 0, 57}, {3, 1, 57}, {3, 2, 52}, {3, 3, 57}}),
                                             3,
                                             2,
                                             5,
                                             Mover::Bot,
                                             {52, 53, 54, 55, 56},
                                             {},
                                             true,
                                             true,
                                             true},
                                         MoveCase{"OnePawnModeWinsWithPawnZero",
                                                  Position(2, {{2, 0, 55}}, {.onePawn = true}),
                                                  2,
                                                  0,
                                                  2,
                                                  Mover::Bot,
                                                  {55, 56},
                                                  {},
                                                  true,
                                                  true,
                                                  true},
                                         MoveCase{"OvershootIsNoMove",
                                                  Position(4, {{0, 0, 55}}),
                                                  0,
                                                  0,
                                                  3,
                                                  Mover::Player,
                                                  {},
                                                  {},
                                                  false,
                                                  false,
                                                  false}),
                         CaseName{});

// The run of sixes, one rule for the referee (ApplyMove) and for the board under the server's
// orders (ApplyOrderedMove): a sequence of seat 0's numbers played through both, which must offer
// the same pawns, count the same run and leave the same state at every step.
struct SixesStep {
    // Moved only when the step is offered; on a refused step it merely appears in the trace text.
    int pawn;
    int die;
    bool offered; // the rules let the pawn move (a third six does not)
    int runAfter; // the run of sixes after the move (or after the turn passed without one)
};

struct SixesCase {
    const char* name;
    // Both the referee and the board begin from a copy of this, so a later difference between them
    // comes from the moves.
    MatchState start;
    std::vector<SixesStep> steps;
};

RUVI_CASE_PRINTS_NAME(SixesCase)

class RunOfSixesTest : public testing::TestWithParam<SixesCase> {};

// Plays each step on two states, one moved by the number and one by the server's order.
// Differences would carry into later steps, so the checks on the offer stop the test, while the
// checks on results let it go on and show more.
TEST_P(RunOfSixesTest, RefereeAndOrderedMovesCountItAlike) {
    const SixesCase& c = GetParam();
    MatchState referee = c.start;
    MatchState board = c.start;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const SixesStep& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": pawn " + std::to_string(step.pawn) + " with " +
                     std::to_string(step.die));
        // Taken before either state moves, since it depends on the run of sixes so far.
        const std::vector<int> allowed = MovablePawns(referee, 0, step.die);
        ASSERT_EQ(MovablePawns(board, 0, step.die), allowed) << "the board offers what the referee refuses";
        // In these sequences a third six is the sole reason for an empty offer, so the two must be
        // exact opposites.
        EXPECT_EQ(IsThirdSix(referee, step.die), !step.offered);
        ASSERT_EQ(!allowed.empty(), step.offered);
        // A refused six leaves the pawns where they are, but the run must still go back to 0.
        // Otherwise the six after it, the fourth step of the first case, would be refused too
        // instead of starting a new run of 1.
        if (!step.offered) {
            // Nothing moves: the turn passes, and the run with it.
            EndTurn(referee);
            EndTurn(board);
        } else {
            // Makes sure the sequence asks for a pawn the rules really offer, before its number is
            // used to move it.
            ASSERT_NE(std::find(allowed.begin(), allowed.end(), step.pawn), allowed.end());
            // The mover matters for the first six: a player's pawn lands on 7 steps, ring 6, where
            // seat 2's victim waits. A bot's pawn would land on 6 steps, ring 5, and the capturing
            // case would capture nothing.
            const MoveEvents ev = ApplyMove(referee, 0, step.pawn, step.die, Mover::Player);
            // The referee must have moved already, because its new step count is the target of the
            // order. From home with a six the board is told to go to 7; with the calls the other
            // way round the target would be the old position and the board's pawn would not walk.
            const MoveEvents ordered =
                ApplyOrderedMove(board, 0, step.pawn, referee.steps[0][step.pawn], step.die);
            EXPECT_EQ(ordered.captures, ev.captures);
            EXPECT_EQ(ordered.anotherRoll, ev.anotherRoll);
            // A third six was refused above, so a move that gets this far must not be marked as
            // one by either path.
            EXPECT_FALSE(ev.thirdSix);
            EXPECT_FALSE(ordered.thirdSix);
            // With another roll the turn goes on, so ending it here would wipe a run that has to
            // last: after the first six it must stand at 1 for the second to make it 2. A
            // capturing six or a 3 onto the win square also grants a roll, yet the run is 0 after
            // it, so there the move itself must clear it.
            if (!ev.anotherRoll) {
                EndTurn(referee);
                EndTurn(board);
            }
        }
        // Read after the turn has ended, if it did, so a 4 after two sixes leaves 0 here.
        EXPECT_EQ(referee.sixesInRow, step.runAfter);
        // Compares the whole state, so a pawn, a score or a run that only one of the two paths
        // updates shows up at the step where it happens.
        EXPECT_TRUE(board == referee) << "board and referee disagree after the step";
        EXPECT_TRUE(IsReachable(referee));
    }
}

// Seat 0's pawn 0 leaves home to ring 6 with a six and then walks six squares a time (rings 12,
// 18, 24); seat 2's pawn with 33 steps stands on ring 6, unsafe. Pawn 1 with 54 steps is three
// from the win square.
INSTANTIATE_TEST_SUITE_P(
    Table, RunOfSixesTest,
    testing::Values(SixesCase{"ThreeSixesInARowMoveTwice",
                              Position(4, {}),
                              {{0, 6, true, 1}, {0, 6, true, 2}, {0, 6, false, 0}, {0, 6, true, 1}}},
                    SixesCase{"AnotherNumberOntoTheWinSquareEndsTheRun",
                              Position(4, {{0, 1, 54}}),
                              {{0, 6, true, 1},
                               {0, 6, true, 2},
                               {1, 3, true, 0},
                               {0, 6, true, 1},
                               {0, 6, true, 2},
                               {0, 6, false, 0}}},
                    SixesCase{"ACapturingSixEndsTheRun",
                              Position(4, {{2, 0, 33}}),
                              {{0, 6, true, 0}, {0, 6, true, 1}, {0, 6, true, 2}, {0, 6, false, 0}}},
                    SixesCase{"AnotherNumberThatPassesTheTurnEndsTheRun",
                              Position(4, {}),
                              {{0, 6, true, 1}, {0, 6, true, 2}, {0, 4, true, 0}, {0, 6, true, 1}}}),
    CaseName{});

// Mania pays a capture the victim's steps on top of what the pawn earned before, one victim or
// two in one move; a later capture of a pawn with fewer steps never lowers the score.
TEST(ApplyMoveMania, CapturesAddTheVictimsSteps) {
    // Pawn 0 goes from 3 to 5 steps, which is ring 4. Seat 2's pawn with 31 steps is there too:
    // (26 + 30) mod 52 = 4. The mover earns those 31.
    MatchState s = Position(4, {{0, 0, 3}, {2, 0, 31}}, {.mania = true});
    ApplyMove(s, 0, 0, 2, Mover::Bot);
    EXPECT_EQ(s.killedScore[0][0], 31);
    // The same position and move without Mania: the victim still goes home, but the score for
    // captures must stay 0.
    MatchState plain = Position(4, {{0, 0, 3}, {2, 0, 31}});
    ApplyMove(plain, 0, 0, 2, Mover::Bot);
    EXPECT_EQ(plain.killedScore[0][0], 0) << "only Mania pays for captures";

    // Seat 1's pawn with 44 steps and seat 2's with 31 share ring 4, each alone of its seat.
    MatchState two = Position(4, {{1, 2, 44}, {2, 0, 31}, {0, 0, 3}}, {.mania = true});
    // Both victims fall in one move, so the payment has to be the sum 75, not the steps of the
    // last or the larger victim.
    const MoveEvents both = ApplyMove(two, 0, 0, 2, Mover::Player);
    ASSERT_EQ(both.captures.size(), 2u);
    EXPECT_EQ(two.killedScore[0][0], 44 + 31);
    EXPECT_TRUE(IsReachable(two));

    // Seat 1's pawn with 47 steps on ring 7, seat 2's with 37 on ring 10: the second is worth
    // less than the first, and adds to it.
    MatchState twice = Position(4, {{1, 0, 47}, {2, 0, 37}, {0, 0, 3}}, {.mania = true});
    // 3 + 5 = 8 steps is ring 7, where seat 1's pawn stands: (13 + 46) mod 52 = 7. The size is
    // asserted first because the amounts below mean nothing without a capture.
    ASSERT_EQ(ApplyMove(twice, 0, 0, 5, Mover::Bot).captures.size(), 1u);
    EXPECT_EQ(twice.killedScore[0][0], 47);
    // Kept between the two captures so that the second can be measured against it.
    const int before = Score(twice, 0);
    // Goes on from the same state without ending the turn, as the first capture granted another
    // roll. 8 + 3 = 11 steps is ring 10, the square of seat 2's pawn: (26 + 36) mod 52 = 10.
    ASSERT_EQ(ApplyMove(twice, 0, 0, 3, Mover::Bot).captures.size(), 1u);
    // 84 in total. A rule that replaced the earlier payment would leave 37 here, and one that kept
    // the larger would leave 47.
    EXPECT_EQ(twice.killedScore[0][0], 47 + 37);
    EXPECT_GT(Score(twice, 0), before);
    EXPECT_TRUE(IsReachable(twice));
}

// One order for a pawn of seat 0. Target and resulting steps are separate fields because a refused
// order, to 58 or to 0, leaves the pawn where it was.
struct OrderedCase {
    const char* name;
    MatchState state;
    int pawn;   // of seat 0
    int target; // steps
    // Feeds the run of sixes and does not set the distance: the pawn on 20 is placed on 7 with a
    // 4.
    int die;
    int steps; // the pawn's steps after
    // Number of steps walked. It is 0 when the pawn is already there, when it is placed backwards
    // and when the order is refused, so 0 alone does not tell whether the pawn changed place.
    size_t walked;
    size_t captures;
    bool reachedWin;
    // The run after the order. An order to where the pawn already stands must leave it alone: it
    // stays 1 even though the number is a 4, so repeating an order does not disturb the count.
    int sixesInRow;
};

RUVI_CASE_PRINTS_NAME(OrderedCase)

class OrderedMoveTest : public testing::TestWithParam<OrderedCase> {};

// Covers forward walks, backward placing and refusals with the same checks; the table tells them
// apart by the final steps and the length of the walk.
TEST_P(OrderedMoveTest, PutsThePawnWhereTheServerSays) {
    const OrderedCase& c = GetParam();
    MatchState s = c.state;
    const int before = s.steps[0][c.pawn];
    const MoveEvents ev = ApplyOrderedMove(s, 0, c.pawn, c.target, c.die);
    EXPECT_EQ(s.steps[0][c.pawn], c.steps);
    // Stops on a wrong length, since the checks of the ends below rely on the walk having the
    // expected shape.
    ASSERT_EQ(ev.walked.size(), c.walked);
    // Placed and refused pawns have an empty walk, and front() or back() on an empty vector is
    // undefined.
    if (!ev.walked.empty()) {
        // As with ApplyMove, the walk lists the counts being left: an order from 2 to 5 gives 2,
        // 3, 4, so it begins at the old position and ends one short of the target.
        EXPECT_EQ(ev.walked.front(), before);
        EXPECT_EQ(ev.walked.back(), c.target - 1);
    }
    EXPECT_EQ(ev.captures.size(), c.captures);
    EXPECT_EQ(ev.reachedWin, c.reachedWin);
    EXPECT_EQ(s.sixesInRow, c.sixesInRow);
    EXPECT_TRUE(IsReachable(s));
}

// Gives a table row a run of sixes already under way; working on its own copy, it leaves the state
// it was given unchanged.
MatchState SixesBefore(MatchState s, int sixes) {
    s.sixesInRow = sixes;
    return s;
}

// Seat 2's pawn with 31 steps stands on ring 4 (seat 0's steps 5).
INSTANTIATE_TEST_SUITE_P(
    Table, OrderedMoveTest,
    testing::Values(
        OrderedCase{"OutOfHome", Position(4, {}), 0, 5, 4, 5, 5, 0, false, 0},
        OrderedCase{"CapturesWhereItStops", Position(4, {{0, 0, 2}, {2, 0, 31}}), 0, 5, 3, 5, 3, 1, false, 0},
        OrderedCase{"ASixCounts", SixesBefore(Position(4, {{0, 0, 2}}), 1), 0, 8, 6, 8, 6, 0, false, 2},
        OrderedCase{"AnotherNumberClearsTheSixes", SixesBefore(Position(4, {{0, 0, 2}}), 2), 0, 5, 3, 5, 3, 0,
                    false, 0},
        OrderedCase{"AThirdSixTheServerMovedEndsTheRun", SixesBefore(Position(4, {{0, 0, 2}}), 2), 0, 8, 6, 8,
                    6, 0, false, 0},
        OrderedCase{"TheWinSquare", Position(4, {{0, 0, 54}}), 0, 57, 3, 57, 3, 0, true, 0},
        OrderedCase{"AlreadyThere", SixesBefore(Position(4, {{0, 0, 20}}), 1), 0, 20, 4, 20, 0, 0, false, 1},
        OrderedCase{"BehindThePawnPlacesIt", Position(4, {{0, 0, 20}}), 0, 7, 4, 7, 0, 0, false, 0},
        OrderedCase{"PastTheWinSquareIsRefused", Position(4, {{0, 0, 20}}), 0, 58, 4, 20, 0, 0, false, 0},
        OrderedCase{"HomeIsNoTarget", Position(4, {{0, 0, 20}}), 0, 0, 4, 20, 0, 0, false, 0}),
    CaseName{});

// A server that let a third six move: the pawn goes where it says, and the turn passes.
TEST(ApplyOrderedMoveSixes, AThirdSixPassesTheTurn) {
    // Two sixes are already counted and the order brings another, from 2 steps to 8. ApplyMove's
    // path never gets here with such a number when the offer is respected, but an order has to be
    // followed.
    MatchState s = SixesBefore(Position(4, {{0, 0, 2}}), 2);
    const MoveEvents ev = ApplyOrderedMove(s, 0, 0, 8, 6);
    // The event carries the news that the turn is over: the run is already back to 0 in the state,
    // so it cannot be read from there afterwards.
    EXPECT_TRUE(ev.thirdSix);
    // A six normally grants a roll; the third in a row is the exception.
    EXPECT_FALSE(ev.anotherRoll);
    EXPECT_EQ(s.steps[0][0], 8);
    EXPECT_EQ(s.sixesInRow, 0);
}

} // namespace
