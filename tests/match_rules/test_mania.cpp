/*
 * Checks how a Mania seat spends its budget of counted moves on a queue of numbers drawn in
 * advance. A ScriptedSource supplies the draws, so each queue is known beforehand. StartManiaQueue
 * fills the queue and resets the seat; after that TakeManiaNumber uses the next queued number,
 * while CountChosenNumber charges a picked number without touching the queue. Both draw on the
 * same budget, and MarkManiaBonus makes the next number free. The tests cover single steps, whole
 * queues and the start itself.
 */
#include "match/rules/mania.h"
#include "positions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace match_rules;

namespace match_rules {
// Flags are printed only when set, so a refused take reads as number 0 with its reason.
void PrintTo(const ManiaTake& t, std::ostream* os) {
    *os << "{number " << t.number << (t.noMovesLeft ? ", no moves left" : "") << (t.queueDry ? ", dry" : "")
        << (t.counted ? ", counted" : "") << (t.bonus ? ", bonus" : "") << (t.lastMove ? ", last" : "")
        << "}";
}
} // namespace match_rules

namespace {

constexpr int SEAT = 1;

// Four seats, because seat 1 is not in play in a match of two.
MatchState ManiaMatch() {
    return Position(4, {}, {.mania = true});
}

// ------------------------------------------------------------------ one number at a time

enum class Act { Take, Choose, Bonus };

// `chosen` matters only to Choose; the other two acts ignore it.
struct Step {
    Act act;
    int chosen = 0;
};

struct TakeCase {
    const char* name;
    std::vector<int> queue; // the scripted draws, repeated to fill the queue
    int movesBefore;
    std::vector<Step> steps;
    std::vector<ManiaTake> takes; // one per Take or Choose
    int movesAfter;
    std::vector<int> used;
};

RUVI_CASE_PRINTS_NAME(TakeCase)

constexpr Step TAKE{Act::Take};
constexpr Step BONUS{Act::Bonus};
constexpr Step Choose(int n) {
    return {Act::Choose, n};
}

class ManiaTakeTest : public testing::TestWithParam<TakeCase> {};

// Sixes and bonus numbers are free, every other number costs one move. The script is played step
// by step, and the reported takes, the budget, the used numbers and the queue position are
// compared at the end.
TEST_P(ManiaTakeTest, CountsOnlyWhatIsNeitherASixNorABonus) {
    const TakeCase& c = GetParam();
    MatchState s = ManiaMatch();
    ScriptedSource source;
    for (int n : c.queue)
        source.Push(n);
    ASSERT_TRUE(StartManiaQueue(s, SEAT, source));
    // Has to come after the start, which sets the budget back to its full 22.
    s.maniaQueue[SEAT].movesRemaining = c.movesBefore;
    std::vector<ManiaTake> takes;
    int queued = 0;
    for (const Step& step : c.steps) {
        if (step.act == Act::Bonus) {
            // Marking a bonus yields no number, so it adds no entry to `takes`.
            MarkManiaBonus(s, SEAT);
            continue;
        }
        takes.push_back(step.act == Act::Take ? TakeManiaNumber(s, SEAT)
                                              : CountChosenNumber(s, SEAT, step.chosen));
        // A refused take reports number 0 and must leave the queue where it was, so it is not
        // counted here.
        if (step.act == Act::Take && takes.back().number > 0) ++queued;
    }
    EXPECT_EQ(takes, c.takes);
    EXPECT_EQ(s.maniaQueue[SEAT].movesRemaining, c.movesAfter);
    EXPECT_EQ(s.maniaQueue[SEAT].used, c.used);
    EXPECT_EQ(s.maniaQueue[SEAT].next, queued) << "only queued numbers move the queue on";
    EXPECT_EQ(s.maniaQueue[0].used.size(), 0u) << "other seats keep their numbers";
}

// Two marks in a row are still one bonus, and a six uses it up although it was free anyway: after
// BONUS, BONUS and 6, the 2 counts and 22 becomes 21. In the chosen row 6 is free, 2 takes the
// bonus, 5 counts, 0 is refused and leaves no trace, and the queued 1 counts, which leaves 20.
INSTANTIATE_TEST_SUITE_P(
    Table, ManiaTakeTest,
    testing::Values(
        TakeCase{"SixIsFree",
                 {6, 3},
                 22,
                 {TAKE, TAKE},
                 {{.number = 6}, {.number = 3, .counted = true}},
                 21,
                 {6, 3}},
        TakeCase{"BonusMakesAnyNumberFree",
                 {4, 4},
                 22,
                 {BONUS, TAKE, TAKE},
                 {{.number = 4, .bonus = true}, {.number = 4, .counted = true}},
                 21,
                 {4, 4}},
        TakeCase{"SixUsesTheBonusUp",
                 {6, 2},
                 22,
                 {BONUS, BONUS, TAKE, TAKE},
                 {{.number = 6, .bonus = true}, {.number = 2, .counted = true}},
                 21,
                 {6, 2}},
        TakeCase{"ChosenNumberCountsLikeAQueuedOne",
                 {1},
                 22,
                 {Choose(6), BONUS, Choose(2), Choose(5), Choose(0), TAKE},
                 {{.number = 6},
                  {.number = 2, .bonus = true},
                  {.number = 5, .counted = true},
                  {},
                  {.number = 1, .counted = true}},
                 20,
                 {6, 2, 5, 1}},
        TakeCase{"LastCountedMoveEndsTheBudget",
                 {6, 3, 4},
                 1,
                 {TAKE, TAKE, TAKE, Choose(2)},
                 {{.number = 6},
                  {.number = 3, .counted = true, .lastMove = true},
                  {.noMovesLeft = true},
                  {.noMovesLeft = true}},
                 0,
                 {6, 3}},
        TakeCase{"ChosenLastMove",
                 {6},
                 1,
                 {Choose(6), Choose(4), TAKE},
                 {{.number = 6}, {.number = 4, .counted = true, .lastMove = true}, {.noMovesLeft = true}},
                 0,
                 {6, 4}}),
    CaseName{});

// ------------------------------------------------------------------ a whole queue

struct RunCase {
    const char* name;
    std::vector<int> queue;
    int takes;         // numbers taken before the first refusal
    bool endedOnLast;  // the last of them was the last counted move
    ManiaTake refusal; // what the next take reports
    int movesAfter;
};

RUVI_CASE_PRINTS_NAME(RunCase)

class ManiaRunTest : public testing::TestWithParam<RunCase> {};

// Takes numbers until one is refused, then checks why it was refused and what is left. The
// last-move flag has to be set on exactly the final successful take, or on none if the queue ran
// dry first.
TEST_P(ManiaRunTest, TakesUntilTheBudgetOrTheQueueRunsOut) {
    const RunCase& c = GetParam();
    MatchState s = ManiaMatch();
    ScriptedSource source;
    for (int n : c.queue)
        source.Push(n);
    ASSERT_TRUE(StartManiaQueue(s, SEAT, source));
    int takes = 0;
    int lastMoves = 0;
    ManiaTake take;
    // The cap of 100 lies well above the 44 queued numbers; it keeps a take that never refuses
    // from looping forever.
    for (take = TakeManiaNumber(s, SEAT); take.number > 0 && takes < 100; take = TakeManiaNumber(s, SEAT)) {
        ++takes;
        lastMoves += take.lastMove ? 1 : 0;
        ASSERT_EQ(take.lastMove, takes == c.takes && c.endedOnLast) << "take " << takes;
    }
    EXPECT_EQ(takes, c.takes);
    EXPECT_EQ(lastMoves, c.endedOnLast ? 1 : 0);
    EXPECT_EQ(take, c.refusal);
    EXPECT_EQ(s.maniaQueue[SEAT].movesRemaining, c.movesAfter);
    // The script repeats, so the next number is found by remainder: after 22 takes of {1, 2, 3, 4,
    // 5}, 22 % 5 is 2 and the peek shows 3. Peeking still works with the budget spent and gives -1
    // only past the end of the queue.
    EXPECT_EQ(PeekManiaNumber(s, SEAT), takes < MANIA_QUEUE_LENGTH ? c.queue[takes % c.queue.size()] : -1);
    EXPECT_TRUE(IsReachable(s));
}

// With {5, 6, 6} a 5 comes at every third place, 15 times in 44 numbers, so 22 less 15 leaves 7
// moves when the queue is dry. With {6, 2} the 22nd two is also the 44th number, so budget and
// queue end together.
INSTANTIATE_TEST_SUITE_P(
    Table, ManiaRunTest,
    testing::Values(
        RunCase{"TwentySecondCountedMoveIsTheLast", {1, 2, 3, 4, 5}, 22, true, {.noMovesLeft = true}, 0},
        // Half the queue is sixes: all 44 numbers go, and the budget is checked first.
        RunCase{"SixesStretchTheBudgetToTheWholeQueue", {6, 2}, 44, true, {.noMovesLeft = true}, 0},
        RunCase{"TooManySixesRunTheQueueDry", {5, 6, 6}, 44, false, {.queueDry = true}, 7}),
    CaseName{});

// ------------------------------------------------------------------ the start

TEST(StartManiaQueue, DrawsTheWholeQueueInOrderAndStartsAfresh) {
    MatchState s = ManiaMatch();
    ScriptedSource source{3, 6, 1, 5, 2, 4, 4};
    EXPECT_EQ(PeekManiaNumber(s, SEAT), -1) << "nothing before the start";
    ASSERT_TRUE(StartManiaQueue(s, SEAT, source));
    // A reference, so the checks after the second start read the refilled queue and not a copy of
    // the first.
    const ManiaQueue& q = s.maniaQueue[SEAT];
    ASSERT_EQ(q.numbers.size(), static_cast<size_t>(MANIA_QUEUE_LENGTH));
    const int script[] = {3, 6, 1, 5, 2, 4, 4};
    for (int i = 0; i < MANIA_QUEUE_LENGTH; ++i)
        ASSERT_EQ(q.numbers[static_cast<size_t>(i)], script[i % 7]) << "number " << i;
    EXPECT_EQ(PeekManiaNumber(s, SEAT), 3);

    // A second start forgets everything of the first and draws anew.
    MarkManiaBonus(s, SEAT);
    TakeManiaNumber(s, SEAT);
    TakeManiaNumber(s, SEAT);
    ASSERT_TRUE(StartManiaQueue(s, SEAT, source));
    EXPECT_EQ(q.next, 0);
    EXPECT_EQ(q.movesRemaining, MANIA_MOVES);
    EXPECT_FALSE(q.nextIsBonus);
    EXPECT_TRUE(q.used.empty());
    // The source carries on where the first start left it. 44 draws are six rounds of the seven
    // numbers plus two, so the new queue begins with the third, a 1.
    EXPECT_EQ(PeekManiaNumber(s, SEAT), script[MANIA_QUEUE_LENGTH % 7]);
    EXPECT_TRUE(IsReachable(s));
}

// A refused start has to return false before it draws, or it would shift the numbers of whoever
// uses the source next. Two players sit at 0 and 2, so seat 1 is empty, and 4 lies beyond the four
// seats. Outside Mania a bonus mark is ignored as well.
TEST(StartManiaQueue, OnlyInManiaAndForASeatInPlay) {
    ScriptedSource source{2};
    MatchState plain = Position(4, {});
    EXPECT_FALSE(StartManiaQueue(plain, SEAT, source));
    MarkManiaBonus(plain, SEAT);
    EXPECT_FALSE(plain.maniaQueue[SEAT].nextIsBonus);
    MatchState twoSeats = Position(2, {}, {.mania = true});
    EXPECT_FALSE(StartManiaQueue(twoSeats, 1, source));
    EXPECT_FALSE(StartManiaQueue(twoSeats, 4, source));
    EXPECT_EQ(source.Left(), 1u) << "nothing drawn";
    EXPECT_TRUE(IsReachable(plain));
    EXPECT_TRUE(IsReachable(twoSeats));
}

} // namespace
