/*
 * These tests pin down the turn rules of a match: who plays next, what a missed turn costs, who
 * begins, how scripted dice are read and how a tournament turn ends. Each builds a state, with
 * Position or NewMatch, changes the few fields that matter and calls one rule on it. The rules
 * that move play on change the state they are given, so the checks look at both the returned value
 * and the fields left behind. The tables hold one row per edge case, and the row's name says what
 * it is about.
 */
#include "match/rules/turns.h"
#include "positions.h"

#include <gtest/gtest.h>

using namespace match_rules;

namespace {

struct TurnCase {
    const char* name;
    int seatCount;
    // Indexed by seat number, so all four entries exist even when fewer seats play. An empty
    // initialiser means nobody has exited.
    std::array<bool, 4> exited;
    int from;
    // The seat expected next, or -1 when no seat is left to play.
    int expected;
};

RUVI_CASE_PRINTS_NAME(TurnCase)

class NextActiveSeatTest : public testing::TestWithParam<TurnCase> {};

TEST_P(NextActiveSeatTest, GoesRoundTheSeatsInPlay) {
    const TurnCase& c = GetParam();
    MatchState s = Position(c.seatCount, {});
    s.exited = c.exited;
    EXPECT_EQ(NextActiveSeat(s, c.from), c.expected);
}

// Two players sit at seats 0 and 2, so the step from 0 goes to 2 and not to 1. The search comes
// round to its own start: with 1, 2 and 3 exited, seat 0 follows itself. Only when that seat has
// exited too is the answer -1.
INSTANTIATE_TEST_SUITE_P(
    Table, NextActiveSeatTest,
    testing::Values(TurnCase{"TwoSeatsZeroToTwo", 2, {}, 0, 2}, TurnCase{"TwoSeatsTwoToZero", 2, {}, 2, 0},
                    TurnCase{"ThreeSeatsWrapAfterTwo", 3, {}, 2, 0},
                    TurnCase{"FourSeatsThreeToZero", 4, {}, 3, 0},
                    TurnCase{"ExitedSeatIsSkipped", 4, {false, false, true, false}, 1, 3},
                    TurnCase{"SeveralExitedSkipped", 4, {false, true, true, true}, 0, 0},
                    TurnCase{"TwoSeatsOtherExited", 2, {false, false, true, false}, 0, 0},
                    TurnCase{"EveryoneExited", 3, {true, true, true, false}, 1, -1}),
    CaseName{});

TEST(PassTurn, ClearsTheSixesAndKeepsTheTurnWhenNobodyIsLeft) {
    MatchState s = Position(4, {});
    // Seat 3 is the last one, so the first pass also has to wrap round to 0.
    s.turn = 3;
    s.sixesInRow = 2;
    EXPECT_EQ(PassTurn(s), 0);
    EXPECT_EQ(s.turn, 0);
    EXPECT_EQ(s.sixesInRow, 0);
    // With no seat to move to, PassTurn returns -1 but leaves turn at 0, so turn still holds a
    // valid seat index.
    s.exited = {true, true, true, true};
    EXPECT_EQ(PassTurn(s), -1);
    EXPECT_EQ(s.turn, 0);
}

struct MissCase {
    const char* name;
    bool bots;
    int misses;
    int lives;
    bool exited;
};

RUVI_CASE_PRINTS_NAME(MissCase)

class MissTurnTest : public testing::TestWithParam<MissCase> {};

TEST_P(MissTurnTest, CostsALifeAndExitsAgainstBots) {
    const MissCase& c = GetParam();
    MatchState s = Position(4, {}, {.online = true, .bots = c.bots});
    int exits = 0;
    // Counts how often MissTurn reports an exit. Over five misses it must be true once, on the
    // third, and false for the two after it.
    for (int i = 0; i < c.misses; ++i)
        exits += MissTurn(s, 1) ? 1 : 0;
    EXPECT_EQ(s.lives[1], c.lives);
    EXPECT_EQ(s.exited[1], c.exited);
    EXPECT_EQ(exits, c.exited ? 1 : 0);
    EXPECT_EQ(s.lives[2], LIVES) << "only the seat that missed pays";
}

// A seat starts with three lives: one miss leaves 2, three leave 0, and further misses do not take
// it below 0. Without bots the lives still run out, but the seat is not exited.
INSTANTIATE_TEST_SUITE_P(Table, MissTurnTest,
                         testing::Values(MissCase{"OneMiss", true, 1, 2, false},
                                         MissCase{"ThirdMissExits", true, 3, 0, true},
                                         MissCase{"MoreMissesChangeNothing", true, 5, 0, true},
                                         MissCase{"WithoutBotsTheSeatStays", false, 3, 0, false}),
                         CaseName{});

} // namespace

// Every seat in play can begin, and only those: a draw of k is the k-th seat in play.
TEST(FirstTurn, IsTheDrawnSeatAmongThoseInPlay) {
    const struct {
        int seatCount;
        std::vector<int> seats;
    } cases[] = {{2, {0, 2}}, {3, {0, 1, 2}}, {4, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        const match_rules::MatchState s = match_rules::NewMatch(c.seatCount, {});
        for (int k = 0; k < static_cast<int>(c.seats.size()); ++k) {
            // A new source for each k makes k the first number drawn. With two seats, draw 1 must
            // give seat 2, so the draw is a position in the list and not a seat number.
            match_rules::ScriptedSource source{k};
            EXPECT_EQ(match_rules::FirstTurn(s, source), c.seats[static_cast<size_t>(k)])
                << c.seatCount << " seats, draw " << k;
        }
    }
}

// A scripted source gives its numbers in order, folded into the asked range, and starts again.
TEST(ScriptedSource, GivesItsNumbersInOrder) {
    // Folding moves a number by whole sixes into 1..6: 9 - 6 = 3 and 0 + 6 = 6.
    match_rules::ScriptedSource source{6, 1, 9, 0};
    EXPECT_EQ(match_rules::RollDie(source), 6);
    EXPECT_EQ(match_rules::RollDie(source), 1);
    EXPECT_EQ(match_rules::RollDie(source), 3); // 9 folds into 1..6
    EXPECT_EQ(match_rules::RollDie(source), 6); // 0 folds into 1..6
    EXPECT_EQ(source.Left(), 0u);
    // The fifth roll starts the list again and gives its first number, 6.
    EXPECT_EQ(match_rules::RollDie(source), 6);
}

namespace {

struct TournamentCase {
    const char* name;
    bool tournament;
    bool seatZeroExited;
    int turnsLeft;
    int turn; // on turn when the turn ends
    match_rules::TournamentTurnEvents events;
    int turnsLeftAfter;
    int turnAfter;
};

RUVI_CASE_PRINTS_NAME(TournamentCase)

class TournamentTurnTest : public testing::TestWithParam<TournamentCase> {};

TEST_P(TournamentTurnTest, OnlySeatZeroPlaysAndPaysATurnEachTime) {
    const TournamentCase& c = GetParam();
    match_rules::MatchState s = Position(4, {}, {.online = true, .bots = true, .tournament = c.tournament});
    s.exited[0] = c.seatZeroExited;
    s.turnsLeft = c.turnsLeft;
    s.turn = c.turn;
    // Starts above zero so that a reset can be seen. In a tournament the count is cleared even
    // when seat 0 has exited; outside one it stays 2.
    s.sixesInRow = 2;
    const match_rules::TournamentTurnEvents ev = match_rules::EndTournamentTurn(s);
    EXPECT_EQ(ev.counted, c.events.counted);
    EXPECT_EQ(ev.over, c.events.over);
    EXPECT_EQ(ev.seatZeroRolls, c.events.seatZeroRolls);
    EXPECT_EQ(s.turnsLeft, c.turnsLeftAfter);
    EXPECT_EQ(s.turn, c.turnAfter);
    EXPECT_EQ(s.sixesInRow, c.tournament ? 0 : 2);
}

// Ending a turn takes one off turnsLeft, and the match is over once the result is 0 or less: 3
// becomes 2 and play goes on, 1 becomes 0 and ends it, 0 becomes -1 and ends it too. An exited
// seat 0 pays nothing, yet the turn still moves from 2 to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, TournamentTurnTest,
    testing::Values(
        TournamentCase{"TurnsLeftGoOn", true, false, 3, 0, {.counted = true, .seatZeroRolls = true}, 2, 0},
        TournamentCase{"LastTurnEndsIt", true, false, 1, 0, {.counted = true, .over = true}, 0, 0},
        TournamentCase{"NoTurnsLeftEndsAtOnce", true, false, 0, 0, {.counted = true, .over = true}, -1, 0},
        TournamentCase{
            "TheTurnComesBackToSeatZero", true, false, 2, 3, {.counted = true, .seatZeroRolls = true}, 1, 0},
        TournamentCase{"ExitedSeatZeroPaysNothing", true, true, 1, 2, {}, 1, 0},
        TournamentCase{"OutsideATournamentNothingChanges", false, false, 1, 2, {}, 1, 2}),
    CaseName{});

} // namespace
