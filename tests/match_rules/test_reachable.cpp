/*
 * Holds IsReachable to account from both sides: a table of broken states it has to reject, some
 * legal extremes it has to accept, and a long seeded run of random matches whose states it has to
 * keep accepting. A table row starts from a Position or a started Mania match, and Edit bends it
 * towards the rule the row is named for. The random run drives the rule functions in match order:
 * queues and turn timer first, then for each roll the clocks, a possible missed turn, the number,
 * the move and the pass. It keeps its own books beside the MatchState, so a miscount shows even
 * where the state still looks legal.
 */
#include "match/rules/bot.h"
#include "match/rules/clocks.h"
#include "match/rules/mania.h"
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

// Works on its own copy and returns it, so a table row can be one expression. The edit is a plain
// function pointer: a lambda converts to it only without captures, so rows write their seats and
// values out inside the lambda.
MatchState Edit(MatchState s, void (*edit)(MatchState&)) {
    edit(s);
    return s;
}

// A Mania match whose seat 1 has drawn its queue (all ones) and taken nothing yet.
MatchState ManiaStarted() {
    // AcceptsTheStartAndTheEnd checks that this state passes unedited, so a row built on it is
    // rejected because of its edit.
    MatchState s = Position(4, {}, {.mania = true});
    s.maniaQueue[1].numbers.assign(MANIA_QUEUE_LENGTH, 1);
    return s;
}

RUVI_CASE_PRINTS_NAME(UnreachableCase)

class UnreachableTest : public testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableTest, IsRejected) {
    EXPECT_FALSE(IsReachable(GetParam().state));
}

// Position lists pawns as seat, pawn, steps. Steps run from 0 to 57: 58 and -1 are refused here,
// while four pawns on 57 are accepted further down. Two seats play as seats 0 and 2, which is why
// a pawn of seat 1 is out of play in a match for two.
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
        UnreachableCase{"NegativeCaptureScore", Edit(Position(4, {}, {.online = true}),
                                                     [](MatchState& s) { s.killedScore[1][0] = -1; })},
        // One capture pays one victim's steps, at most a ring's worth.
        UnreachableCase{"CaptureScoreAboveItsCaptures", Edit(Position(4, {}, {.mania = true}),
                                                             [](MatchState& s) {
                                                                 s.tally.captures = 1;
                                                                 // With one capture on the tally 52 is already too
                                                                 // much; AcceptsCaptureScoresThatAddUp lets two
                                                                 // captures carry 59 + 43 = 102, which is 51 each.
                                                                 s.killedScore[0][0] = 52;
                                                             })},
        UnreachableCase{"TooManyLives", Edit(Position(4, {}), [](MatchState& s) { s.lives[2] = 4; })},
        UnreachableCase{"SeatCountOne", Position(1, {})},
        UnreachableCase{
            "MoreManiaMovesThanTheBudget",
            Edit(ManiaStarted(), [](MatchState& s) { s.maniaQueue[1].movesRemaining = MANIA_MOVES + 1; })},
        UnreachableCase{"NegativeManiaMoves",
                        Edit(ManiaStarted(), [](MatchState& s) { s.maniaQueue[1].movesRemaining = -1; })},
        UnreachableCase{"QueueIndexPastTheQueue", Edit(ManiaStarted(),
                                                       [](MatchState& s) {
                                                           s.maniaQueue[1].next = MANIA_QUEUE_LENGTH + 1;
                                                           // The used numbers grow along with the index,
                                                           // otherwise the state would also break the rule of
                                                           // QueueAheadOfTheNumbersUsed and the row would prove
                                                           // nothing about the queue's length.
                                                           s.maniaQueue[1].used.assign(MANIA_QUEUE_LENGTH + 1,
                                                                                       1);
                                                       })},
        UnreachableCase{"QueueAheadOfTheNumbersUsed",
                        Edit(ManiaStarted(), [](MatchState& s) { s.maniaQueue[1].next = 2; })},
        UnreachableCase{"ShortQueue",
                        Edit(ManiaStarted(), [](MatchState& s) { s.maniaQueue[1].numbers.pop_back(); })},
        UnreachableCase{"QueuedSeven",
                        Edit(ManiaStarted(), [](MatchState& s) { s.maniaQueue[1].numbers[3] = 7; })},
        UnreachableCase{"CountedSix", Edit(ManiaStarted(),
                                           [](MatchState& s) {
                                               // A six must not stand among the counted numbers.
                                               // The index and the remaining moves are shifted by
                                               // one as well, so the counts agree with each other
                                               // and cannot be the reason for the refusal.
                                               s.maniaQueue[1].used = {6};
                                               s.maniaQueue[1].next = 1;
                                               s.maniaQueue[1].movesRemaining = MANIA_MOVES - 1;
                                           })},
        UnreachableCase{"QueueOutsideMania",
                        Edit(Position(4, {}), [](MatchState& s) { s.maniaQueue[0].used = {3}; })},
        UnreachableCase{"NegativeMatchClock",
                        Edit(Position(4, {}), [](MatchState& s) { s.matchClock = -0.5; })},
        UnreachableCase{"StoppedClockWithTimeLeft",
                        Edit(Position(4, {}), [](MatchState& s) { s.clockRunning = false; })},
        UnreachableCase{"TurnTimerPastItsLength", Edit(Position(4, {}, {.online = true}),
                                                       [](MatchState& s) { s.turnTimeLeft = 10.5; })},
        UnreachableCase{"TurnTimerForASeatOutOfPlay",
                        Edit(Position(2, {}, {.online = true}), [](MatchState& s) { s.turnTimerSeat = 1; })},
        UnreachableCase{"TurnTimerOffline",
                        Edit(Position(4, {}), [](MatchState& s) { s.turnTimerSeat = 0; })}),
    CaseName{});

TEST(IsReachable, AcceptsTheStartAndTheEnd) {
    EXPECT_TRUE(IsReachable(Position(2, {})));
    EXPECT_TRUE(IsReachable(Position(4, {{3, 0, 57}, {3, 1, 57}, {3, 2, 57}, {3, 3, 57}})));
    EXPECT_TRUE(IsReachable(ManiaStarted()));
}

// Mania capture scores add up past one ring's worth: on the device as far as its captures go,
// online as the game server counts them (a board that joined late saw none of them).
TEST(IsReachable, AcceptsCaptureScoresThatAddUp) {
    MatchState device = Position(4, {}, {.mania = true});
    device.tally.captures = 2;
    device.killedScore[0][0] = 59;
    device.killedScore[2][1] = 43;
    EXPECT_TRUE(IsReachable(device));
    MatchState online = Position(2, {}, {.online = true, .mania = true});
    // The tally stays as Position made it, and 107 is more than even two captures could pay, so
    // this fails if online scores are ever measured against the local tally.
    online.killedScore[2][0] = 107;
    EXPECT_TRUE(IsReachable(online));
}

// The test's generator as the rules' random source.
class EngineSource : public RandomSource {
public:
    // Keeps a reference, so queue draws and the test's own dice advance one shared sequence. A
    // copy would replay the same numbers, and the generator has to outlive this object.
    explicit EngineSource(std::mt19937& rng) : rng_(rng) {}
    int UniformInt(int lo, int hi) override { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    std::mt19937& rng_;
};

// Seeded matches of random legal moves, half of them by the bots' choice, and missed turns,
// with Mania queues and picks, tournaments, timer matches, turn timers and absences: every
// state on the way is reachable, and each move keeps the books (walk length, captured pawns
// home, no score lost by anybody but a victim's seat, Mania captures paid in full, Mania moves
// counted one by one).
TEST(RandomMatches, StayReachableMoveAfterMove) {
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may turn the same engine output into other values elsewhere.
    std::mt19937 rng(20261223);
    EngineSource source(rng);
    int moves = 0;
    int captures = 0;
    int wins = 0;
    int misses = 0;
    int timeouts = 0;
    int maniaEnds = 0;
    int tournamentEnds = 0;
    int clockEnds = 0;
    // The target is counted in moves and looked at between matches, so the last match is played
    // out and the total may pass 5000.
    for (int match = 0; moves < 5000; ++match) {
        const int seatCount = 2 + match % 3;
        // The remainders mix the modes without a table. Match 9 has 2 seats and is offline, with
        // one pawn, Mania and the timer. Mania falls on odd matches and so is always offline;
        // tournaments fall on even ones, so the two never meet, and a tournament always has 4
        // seats and no timer.
        MatchState s = NewMatch(seatCount, {.online = match % 2 == 0,
                                            .bots = true,
                                            .onePawn = match % 5 == 4,
                                            .mania = match % 4 == 1,
                                            .tournament = match % 6 == 2,
                                            .timer = match % 3 == 0});
        // The test's own count of Mania moves per seat, held against movesRemaining after each
        // number taken.
        std::array<int, SEATS> counted{};
        for (int seat = 0; seat < SEATS; ++seat)
            if (s.mode.mania && s.InPlay(seat)) {
                ASSERT_TRUE(StartManiaQueue(s, seat, source));
            }
        if (s.mode.tournament) s.turnsLeft = 40;
        // Short enough to run out in play: a roll takes about 1.25 on average, so 120 lasts for
        // roughly 96 rolls. The clockEnds check at the end relies on such endings.
        if (s.mode.timer) s.matchClock = 120;
        StartTurnTimer(s, true);
        ASSERT_TRUE(IsReachable(s));
        // A tournament keeps the turn with seat 0 and ends when its turns or the seat are gone.
        const auto pass = [&s, &tournamentEnds] {
            // Hands the turn on and returns false once the match is over, which callers answer by
            // leaving the roll loop. Tournament endings are counted here, so callers must not
            // count them again.
            bool goesOn = true;
            if (!s.mode.tournament) {
                goesOn = PassTurn(s) >= 0;
            } else {
                goesOn = !EndTournamentTurn(s).over && !s.exited[0];
                tournamentEnds += goesOn ? 0 : 1;
            }
            StartTurnTimer(s, true);
            return goesOn;
        };
        // The bound stops a match that never finishes from hanging the test; running into it
        // counts as no kind of ending.
        for (int roll = 0; roll < 2000; ++roll) {
            // Copied before the clocks run, because passing the turn changes s.turn while the
            // checks below still mean the seat that was to roll.
            const int seat = s.turn;
            // Time passes between rolls; now and then the app spends a while in the background.
            const double dt = rng() % 40 == 0 ? 11.0 : std::uniform_real_distribution<double>(0, 2)(rng);
            // The long step of 11 exceeds what a turn timer can hold, since the table refuses
            // 10.5, so it makes running timers expire. Ordinary steps stay below 2 and the timer
            // restarts after each roll.
            const bool clockEnded = RunMatchClock(s, dt).ended;
            const AwayEvents away =
                rng() % 100 == 0 ? ReturnFromBackground(s, std::uniform_real_distribution<double>(0, 25)(rng))
                                 : AwayEvents{};
            ASSERT_TRUE(IsReachable(s));
            // The match clock comes before the turn timer, so a match that has just ended gets no
            // further turn.
            if (clockEnded || away.endedAway || away.endedByClock) {
                ++clockEnds;
                break;
            }
            if (const TurnTimerEvents timer = RunTurnTimer(s, dt); timer.ranOut) {
                ASSERT_EQ(timer.seat, seat);
                ASSERT_TRUE(IsReachable(s));
                ++timeouts;
                if (!pass()) break;
                continue;
            }
            // Now and then the seat lets its timer run out instead of rolling.
            if (rng() % 50 == 0) {
                MissTurn(s, seat);
                ASSERT_TRUE(IsReachable(s));
                ++misses;
                if (!pass()) break;
                continue;
            }
            // In Mania this value counts only as seat 0's own pick; a number from the queue
            // replaces it.
            int die = std::uniform_int_distribution<int>(1, 6)(rng);
            bool lastManiaMove = false;
            if (s.mode.mania) {
                // Seat 0 picks its number now and then; otherwise it comes from the queue.
                const ManiaTake take =
                    seat == 0 && rng() % 3 == 0 ? CountChosenNumber(s, seat, die) : TakeManiaNumber(s, seat);
                ASSERT_TRUE(IsReachable(s));
                counted[seat] += take.counted ? 1 : 0;
                // After three counted moves the seat must have MANIA_MOVES - 3 left. Numbers that
                // do not count, such as a six, leave both sides alone.
                ASSERT_EQ(counted[seat], MANIA_MOVES - s.maniaQueue[seat].movesRemaining);
                if (take.number < 0) break;
                die = take.number;
                // Remembered rather than acted on at once, because the last number still has to be
                // played before the match stops.
                lastManiaMove = take.lastMove;
                maniaEnds += lastManiaMove ? 1 : 0;
            }
            const std::vector<int> movable = MovablePawns(s, seat, die);
            if (movable.empty()) {
                // The order matters: after the last Mania move the turn is not passed at all.
                if (lastManiaMove || !pass()) break;
                continue;
            }
            const int pawn =
                rng() % 2 ? BotPawnChoice(s, seat, die, movable) : movable[rng() % movable.size()];
            const MatchState before = s;
            const MoveEvents ev = ApplyMove(s, seat, pawn, die, seat == 0 ? Mover::Player : Mover::Bot);
            ++moves;
            if (!ev.captures.empty() || ev.reachedWin) MarkManiaBonus(s, seat);
            ASSERT_TRUE(IsReachable(s)) << "match " << match << " roll " << roll;
            // One walked square per step: from 10 to 14 makes four entries.
            ASSERT_EQ(static_cast<int>(ev.walked.size()), s.steps[seat][pawn] - before.steps[seat][pawn]);
            ASSERT_FALSE(ev.walked.empty());
            for (const Capture& c : ev.captures)
                ASSERT_EQ(s.steps[c.seat][c.pawn], 0);
            for (int other = 0; other < SEATS; ++other) {
                bool victim = false;
                for (const Capture& c : ev.captures)
                    victim = victim || c.seat == other;
                // Captured pawns go back to 0 steps, so a victim's score may fall; all other
                // seats, the mover included, may only keep or raise theirs.
                if (!victim) {
                    ASSERT_GE(Score(s, other), Score(before, other));
                }
            }
            // A Mania capture adds every victim's steps to the capturer's score.
            int paid = 0;
            for (const Capture& c : ev.captures)
                paid += s.mode.mania ? c.steps : 0;
            // Victims on 12 and 30 steps add 42 to the capturing pawn. Outside Mania paid stays 0,
            // so the same line proves that the score did not move.
            ASSERT_EQ(s.killedScore[seat][pawn], before.killedScore[seat][pawn] + paid);
            captures += static_cast<int>(ev.captures.size());
            if (ev.wonMatch) {
                ++wins;
                break;
            }
            // Checked before anotherRoll, so a capture or a six on the last Mania move earns no
            // further roll.
            if (lastManiaMove) break;
            if (ev.anotherRoll) {
                StartTurnTimer(s, true);
            } else if (!pass()) {
                break;
            }
        }
    }
    // Without these counts the run could pass while never meeting a capture, a timeout or one of
    // the endings, and its checks would prove nothing about them.
    EXPECT_GT(captures, 0);
    EXPECT_GT(wins, 0);
    EXPECT_GT(misses, 0);
    EXPECT_GT(timeouts, 0);
    EXPECT_GT(maniaEnds, 0);
    EXPECT_GT(tournamentEnds, 0);
    EXPECT_GT(clockEnds, 0);
}

} // namespace
