/*
 * Checks the three time rules of a match on a bare MatchState: the match clock, the return from
 * the background and the turn timer. Time is passed in as plain seconds, so no engine runs and no
 * test waits. Each table row sets a mode and a starting value, feeds in time and compares the
 * reported events with the state left behind. The functions change the state they are given, so
 * the order of calls within a row matters. After every row the state must also satisfy
 * IsReachable.
 */
#include "match/rules/clocks.h"
#include "match/rules/turns.h"
#include "positions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace match_rules;

namespace match_rules {
// GoogleTest finds PrintTo through the namespace of the argument's type, so these printers have to
// live in match_rules and not in the unnamed namespace below. Without them a failed comparison
// would not show the events by name.
void PrintTo(const AwayEvents& e, std::ostream* os) {
    *os << "{" << (e.warned ? " warned" : "") << (e.endedAway ? " endedAway" : "")
        << (e.endedByClock ? " endedByClock" : "") << " }";
}
void PrintTo(const TurnTimerEvents& e, std::ostream* os) {
    *os << "{ranOut " << e.ranOut << ", seat " << e.seat << ", lifeLost " << e.lifeLost << ", missed "
        << e.missed << ", exited " << e.exited << ", passTurn " << e.passTurn << "}";
}
} // namespace match_rules

namespace {

// The match clock runs down only when both flags are set; rows with just one of them leave it
// standing.
constexpr Mode ONLINE_TIMER{.online = true, .timer = true};

// ------------------------------------------------------------------ the match clock

struct ClockCase {
    const char* name;
    Mode mode;
    double clock;
    std::vector<double> frames;
    int endsAtFrame; // -1: never
    double clockAfter;
};

RUVI_CASE_PRINTS_NAME(ClockCase)

class MatchClockTest : public testing::TestWithParam<ClockCase> {};

// Every frame is fed in, even after the end, so that a second report would be caught. With 1.0 s
// and frames of 0.5, the clock reads 0.5, then 0 and ends at frame 1; the third frame must report
// nothing and leave it at 0.
TEST_P(MatchClockTest, EndsTheMatchOnceAtZero) {
    const ClockCase& c = GetParam();
    MatchState s = Position(4, {}, c.mode);
    s.matchClock = c.clock;
    int endedAt = -1;
    for (int i = 0; i < static_cast<int>(c.frames.size()); ++i)
        if (RunMatchClock(s, c.frames[static_cast<size_t>(i)]).ended) {
            EXPECT_EQ(endedAt, -1) << "ended twice";
            endedAt = i;
        }
    EXPECT_EQ(endedAt, c.endsAtFrame);
    EXPECT_DOUBLE_EQ(s.matchClock, c.clockAfter);
    // The flag drops only when the match ends. A clock that stands still because of the mode still
    // counts as running.
    EXPECT_EQ(s.clockRunning, c.endsAtFrame < 0);
    EXPECT_TRUE(IsReachable(s));
}

// In the overrun row 1.0 less 0.25 leaves 0.75, and the 2.5 s frame would take that to -1.75; the
// clock is held at 0 instead.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchClockTest,
    testing::Values(ClockCase{"TimerMatchEndsAtZero", ONLINE_TIMER, 1.0, {0.5, 0.5, 0.5}, 1, 0},
                    ClockCase{"OverrunStopsAtZero", ONLINE_TIMER, 1.0, {0.25, 2.5, 1.0}, 1, 0},
                    ClockCase{"TimerMatchCountsDown", ONLINE_TIMER, 300, {0.5, 0.25}, -1, 299.25},
                    ClockCase{"WithoutTimerTheClockStands", {.online = true}, 300, {200, 200}, -1, 300},
                    ClockCase{"OfflineTheClockStands", {.timer = true}, 1.0, {5}, -1, 1.0},
                    // The zero check does not ask for a timer match: a clock given as zero ends it.
                    ClockCase{"AClockAtZeroEndsAnyOnlineMatch", {.online = true}, 0, {0.1}, 0, 0}),
    CaseName{});

// ------------------------------------------------------------------ back from the background

struct AwayCase {
    const char* name;
    Mode mode;
    double clock;
    double away;
    AwayEvents events;
    double clockAfter;
};

RUVI_CASE_PRINTS_NAME(AwayCase)

class AwayTest : public testing::TestWithParam<AwayCase> {};

// Below 20 s the absence is taken off the clock with a warning: 100 less 19.9 leaves 80.1,
// compared with a tolerance because such decimals are not exact in binary. From 20 s on the match
// ends and the clock is set to 0, however much was left.
TEST_P(AwayTest, CostsTheTimeAwayOrTheMatch) {
    const AwayCase& c = GetParam();
    MatchState s = Position(4, {}, c.mode);
    s.matchClock = c.clock;
    EXPECT_EQ(ReturnFromBackground(s, c.away), c.events);
    EXPECT_NEAR(s.matchClock, c.clockAfter, 1e-9);
    // Zero on the clock is not enough to stop it. 10 s away from a clock of 10 leaves 0 with only
    // a warning, and the clock is still running; 19 s away from 15 overshoots and ends the match
    // at once.
    EXPECT_EQ(s.clockRunning, !c.events.endedAway && !c.events.endedByClock);
    EXPECT_TRUE(IsReachable(s));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AwayTest,
    testing::Values(
        AwayCase{"JustUnderTheLimitWarnsAndSubtracts", ONLINE_TIMER, 100, 19.9, {.warned = true}, 80.1},
        AwayCase{"TheLimitEndsTheMatch", ONLINE_TIMER, 100, 20, {.endedAway = true}, 0},
        AwayCase{
            "ShortAbsenceUsesUpTheClock", ONLINE_TIMER, 15, 19, {.warned = true, .endedByClock = true}, 0},
        AwayCase{"ExactlyTheClockLeftLeavesZero", ONLINE_TIMER, 10, 10, {.warned = true}, 0},
        AwayCase{"WithoutTimerNothingCounts", {.online = true}, 100, 30, {}, 100},
        AwayCase{"OfflineNothingCounts", {.timer = true}, 100, 30, {}, 100}),
    CaseName{});

// The clock left at exactly zero by an absence ends the match at the next frame.
TEST(Away, ZeroLeftEndsAtTheNextFrame) {
    MatchState s = Position(4, {}, ONLINE_TIMER);
    s.matchClock = 10;
    ReturnFromBackground(s, 10);
    EXPECT_TRUE(RunMatchClock(s, 0.016).ended);
}

// ------------------------------------------------------------------ the turn timer

enum class Op { StartFull, Continue, Stop, Run, PassTurn };

// One step of a row's script; `dt` is read only by Run.
struct TimerOp {
    Op op;
    double dt = 0;
};

struct TimerCase {
    const char* name;
    Mode mode;
    int lives; // of the seat on turn
    std::vector<TimerOp> ops;
    TurnTimerEvents ranOut; // the one run that ran out, {} when none did
    int livesAfter;
    bool exitedAfter;
};

RUVI_CASE_PRINTS_NAME(TimerCase)

constexpr Mode BOTS{.online = true, .bots = true};
constexpr int TIMED = 1; // the seat on turn when the timer starts

class TurnTimerTest : public testing::TestWithParam<TimerCase> {};

// Plays the script against seat 1 and keeps the events of the run that emptied the timer. If none
// did, `ranOut` keeps its default value and matches a row's {}.
TEST_P(TurnTimerTest, RunsOutOnceForItsSeat) {
    const TimerCase& c = GetParam();
    MatchState s = Position(4, {}, c.mode);
    s.turn = TIMED;
    s.lives[TIMED] = c.lives;
    TurnTimerEvents ranOut;
    int runsOut = 0;
    for (const TimerOp& op : c.ops) {
        switch (op.op) {
        case Op::StartFull:
            StartTurnTimer(s, true);
            break;
        case Op::Continue:
            // Unlike a full start, this keeps the time that was left: after 4 s and a stop, 6 s
            // remain, so Run(6) empties the timer.
            StartTurnTimer(s, false);
            break;
        case Op::Stop:
            StopTurnTimer(s);
            break;
        case Op::PassTurn:
            PassTurn(s);
            break;
        case Op::Run:
            if (const TurnTimerEvents ev = RunTurnTimer(s, op.dt); ev.ranOut) {
                ranOut = ev;
                ++runsOut;
            }
            break;
        }
        ASSERT_TRUE(IsReachable(s));
    }
    // A timer that has run out must stay silent until it is started again, as with the extra
    // Run(30) in the first row.
    EXPECT_LE(runsOut, 1);
    EXPECT_EQ(ranOut, c.ranOut);
    EXPECT_EQ(s.lives[TIMED], c.livesAfter);
    EXPECT_EQ(s.exited[TIMED], c.exitedAfter);
    for (int other : {0, 2, 3})
        EXPECT_EQ(s.lives[other], LIVES) << "seat " << other << " never pays for another's timer";
}

constexpr TimerOp START{Op::StartFull};
constexpr TimerOp CONTINUE{Op::Continue};
constexpr TimerOp STOP{Op::Stop};
constexpr TimerOp PASS{Op::PassTurn};
constexpr TimerOp Run(double dt) {
    return {Op::Run, dt};
}

// A life is lost only against bots and only while the timed seat still has the turn; otherwise
// `ranOut` and the seat are all that is reported. `missed` counts lives gone out of three, so
// losing one of 3 gives 1 and losing the last gives 3 and takes the seat out. A seat already at 0
// loses nothing more but still passes the turn. Starting afresh refills the timer, so 9 s, a start
// and 9 s more never empty it.
INSTANTIATE_TEST_SUITE_P(
    Table, TurnTimerTest,
    testing::Values(
        TimerCase{"RunsOutAfterTenSeconds",
                  BOTS,
                  3,
                  {START, Run(4), Run(5.9), Run(0.1), Run(30)},
                  {.ranOut = true, .seat = TIMED, .lifeLost = true, .missed = 1, .passTurn = true},
                  2,
                  false},
        TimerCase{"JustShortOfTenSecondsIsInTime", BOTS, 3, {START, Run(9.99)}, {}, 3, false},
        TimerCase{"StoppedTimerDoesNotRun", BOTS, 3, {START, Run(4), STOP, Run(60)}, {}, 3, false},
        TimerCase{"ContinuedRunKeepsWhatWasLeft",
                  BOTS,
                  3,
                  {START, Run(4), STOP, CONTINUE, Run(6)},
                  {.ranOut = true, .seat = TIMED, .lifeLost = true, .missed = 1, .passTurn = true},
                  2,
                  false},
        TimerCase{"FreshRunStartsFull", BOTS, 3, {START, Run(9), START, Run(9)}, {}, 3, false},
        TimerCase{
            "LastLifeTakesTheSeatOut",
            BOTS,
            1,
            {START, Run(10)},
            {.ranOut = true, .seat = TIMED, .lifeLost = true, .missed = 3, .exited = true, .passTurn = true},
            0,
            true},
        TimerCase{"NoLifeLeftStillPassesTheTurn",
                  BOTS,
                  0,
                  {START, Run(10)},
                  {.ranOut = true, .seat = TIMED, .passTurn = true},
                  0,
                  false},
        TimerCase{"AgainstRealPlayersOnlyTheRingEmpties",
                  {.online = true},
                  3,
                  {START, Run(10)},
                  {.ranOut = true, .seat = TIMED},
                  3,
                  false},
        TimerCase{"TurnPassedMeanwhileCostsNobody",
                  BOTS,
                  3,
                  {START, PASS, Run(10)},
                  {.ranOut = true, .seat = TIMED},
                  3,
                  false},
        TimerCase{"OfflineNobodyIsTimed", {.bots = true}, 3, {START, Run(60)}, {}, 3, false}),
    CaseName{});

} // namespace
