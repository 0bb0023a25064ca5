/*
 * Checks how a match is scored, ranked and paid. A seat's score is made of its steps, 50 for a
 * pawn on the win square and its capture scores; Rank orders the seats in play by that score, and
 * Prizes pays the places in that order. The prize suite takes its places from Rank and not from a
 * list written by hand.
 */
#include "match/rules/score.h"
#include "positions.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace match_rules;

namespace match_rules {
void PrintTo(const Ranked& r, std::ostream* os) {
    *os << "seat " << r.seat << " score " << r.score;
}
} // namespace match_rules

namespace {

struct RankCase {
    const char* name;
    MatchState state;
    std::vector<Ranked> expected;
};

// Capture scores belong to single pawns. The cases use this with Mania positions, the mode in
// which captures score.
MatchState WithKills(MatchState s, int seat, int pawn, int killed) {
    s.killedScore[seat][pawn] = killed;
    return s;
}

RUVI_CASE_PRINTS_NAME(RankCase)

class RankTest : public testing::TestWithParam<RankCase> {};

TEST_P(RankTest, RanksSeatsInPlayByScore) {
    EXPECT_EQ(Rank(GetParam().state), GetParam().expected);
}

// Highest score first, ties in seat order however the pawns are listed: seats 1 and 3 share 9,
// seats 0 and 2 share 4. A capture score of 16 lifts 5 steps to 21, past 20. A seat in play with 0
// is still ranked.
INSTANTIATE_TEST_SUITE_P(
    Table, RankTest,
    testing::Values(RankCase{"StepsAddUp",
                             Position(4, {{0, 0, 3}, {0, 1, 4}, {1, 0, 10}, {3, 2, 1}}),
                             {{1, 10}, {0, 7}, {3, 1}, {2, 0}}},
                    // 57 steps on the win square are worth 107: a pawn with 56 steps and a capture score of
                    // 50 (ahead of it by seat order on a tie) would otherwise come first.
                    RankCase{"WinSquareAddsFifty",
                             WithKills(Position(4, {{0, 0, 56}, {1, 0, 57}}, {.mania = true}), 0, 0, 50),
                             {{1, 107}, {0, 106}, {2, 0}, {3, 0}}},
                    RankCase{"CaptureScoreCounts",
                             WithKills(Position(2, {{0, 0, 5}, {2, 0, 20}}, {.mania = true}), 0, 0, 16),
                             {{0, 21}, {2, 20}}},
                    RankCase{"TiesKeepSeatOrder",
                             Position(4, {{3, 0, 9}, {1, 0, 9}, {2, 0, 4}, {0, 0, 4}}),
                             {{1, 9}, {3, 9}, {0, 4}, {2, 4}}},
                    RankCase{"TwoSeatsRankSeatsZeroAndTwo", Position(2, {{2, 0, 1}}), {{2, 1}, {0, 0}}},
                    RankCase{"ThreeSeatsLeaveSeatThreeOut", Position(3, {}), {{0, 0}, {1, 0}, {2, 0}}}),
    CaseName{});

// The table above puts the expected order, not only the scores: the bonus case fails if a pawn
// on the win square is worth anything but its 57 steps and 50.
TEST(Score, WinSquarePawnIsWorthItsStepsAndTheBonus) {
    EXPECT_EQ(Score(Position(4, {{2, 3, 57}}), 2), 57 + 50);
    // One step short of 57 earns no part of the bonus.
    EXPECT_EQ(Score(Position(4, {{2, 3, 56}}), 2), 56);
    EXPECT_EQ(Score(Position(2, {{1, 0, 9}}), 1), 0) << "a seat out of play scores nothing";
}

struct PrizeCase {
    const char* name;
    int seats;
    std::array<float, 4> distributed;
    std::vector<float> expected;
};

RUVI_CASE_PRINTS_NAME(PrizeCase)

class PrizesTest : public testing::TestWithParam<PrizeCase> {};

TEST_P(PrizesTest, PaysPlacesInRankingOrder) {
    const PrizeCase& c = GetParam();
    // With two seats, seat 1 is out of play despite its 9 steps, so only seats 2 and 0 are ranked.
    MatchState s = Position(c.seats, {{0, 0, 1}, {1, 0, 9}, {2, 0, 5}});
    EXPECT_EQ(Prizes(Rank(s), c.distributed), c.expected);
}

// One prize for each ranked seat, a 0 included: two seats take 18 and 0, and the 3 and 1 are not
// paid. 7.5 and 2.5 are exact as floats, so plain equality works.
INSTANTIATE_TEST_SUITE_P(Table, PrizesTest,
                         testing::Values(PrizeCase{"FourSeats", 4, {40, 20, 10, 5}, {40, 20, 10, 5}},
                                         PrizeCase{"TwoSeatsTakeTheFirstTwo", 2, {18, 0, 3, 1}, {18, 0}},
                                         PrizeCase{"ThreeSeats", 3, {7.5f, 2.5f, 1, 1}, {7.5f, 2.5f, 1}}),
                         CaseName{});

TEST(Prize, PlacesPastTheFourthArePaidNothing) {
    // Places count from 0, so 3 is the fourth and the last one paid; 4 and -1 lie outside the
    // array and give 0.
    EXPECT_EQ(Prize(3, {4, 3, 2, 1}), 1.0f);
    EXPECT_EQ(Prize(4, {4, 3, 2, 1}), 0.0f);
    EXPECT_EQ(Prize(-1, {4, 3, 2, 1}), 0.0f);
}

} // namespace
