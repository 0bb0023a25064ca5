// The board's ring and routes: the same arithmetic for the rules and the squares the scene
// lays out, in both seat orders.
#include "board_fixture.h"
#include "match/rules/board.h"

#include <cmath>
#include <set>

namespace {

using ruvi_test::BoardTest;

// The sum is taken modulo 52: 48 + 4 gives 52, which is square 0, and 50 + 6 gives 4. From 13, 51
// steps lead to 12, the square just before the one it began on.
TEST(BoardLayout, RingAheadWrapsAtFiftyTwo) {
    struct Case {
        int ring, steps, expected;
    };
    for (const Case& c : {Case{0, 5, 5}, Case{47, 4, 51}, Case{48, 4, 0}, Case{49, 4, 1}, Case{51, 1, 0},
                          Case{50, 6, 4}, Case{13, 51, 12}})
        EXPECT_EQ(BoardLayout::RingAhead(c.ring, c.steps), c.expected) << c.ring << " + " << c.steps;
}

// The starts lie 13 apart at 0, 13, 26 and 39; adding eight to each gives 8, 21, 34 and 47.
TEST(BoardLayout, EightSafeSquaresAtEachStartAndEightAfterIt) {
    std::set<int> safe;
    for (int r = 0; r < BoardLayout::RING_SIZE; ++r)
        if (BoardLayout::IsSafeRing(r)) safe.insert(r);
    EXPECT_EQ(safe, (std::set<int>{0, 8, 13, 21, 26, 34, 39, 47}));
}

// Cells count columns and rows from 0 on a grid of 15 by 15 whose centre is (7, 7).
struct RouteCase {
    bool online;
    int seat;
    PawnColour colour;
    BoardCell start;      // route index 0
    BoardCell lastOnRing; // route index 50, where the walk turns into the home column
    BoardCell columnIn;   // route index 51
};

// The board has to be part of the name, because seats 1 to 3 appear once for each board and
// GoogleTest needs unique names made of letters, digits and underscores.
std::string RouteName(const RouteCase& c) {
    return std::string(c.online ? "Online" : "Offline") + "Seat" + std::to_string(c.seat) +
           GameManager::ColourName(c.colour);
}
// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << RouteName(c);
}

class Routes : public BoardTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, FiftySevenSquaresFromTheStartRoundTheRingIntoTheHomeColumn) {
    const RouteCase& c = GetParam();
    // Set before Load, because the flag decides which colour sits where: seat 1 is blue online and
    // green offline.
    GameManager::onlineMultiPlay = c.online;
    Load();
    ASSERT_EQ(GameManager::ColourOfSeat(c.seat), c.colour);
    const auto* route = gm().pathObjectsParent->RouteOfSeat(c.seat);
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->size(), 57u);
    const float cell = 68;
    // Turns a square's position back into its cell. The board's centre is the origin, so x = -68
    // gives -1 + 7 = column 6. Rounding absorbs small float errors that a plain cast would cut to
    // the wrong cell.
    auto cellOf = [&](int i) {
        const engine::Vec2 p = (*route)[static_cast<size_t>(i)]->gameObject().LocalPosition();
        return BoardCell{static_cast<int>(std::lround(p.x / cell + 7)),
                         static_cast<int>(std::lround(p.y / cell + 7))};
    };
    EXPECT_EQ(cellOf(0), c.start);
    EXPECT_EQ(cellOf(50), c.lastOnRing);
    EXPECT_EQ(cellOf(51), c.columnIn);
    // Indexes 0 to 50 are ring squares and 51 to 56 the home column, so a route uses 51 of the
    // ring's 52 squares and ends on the win square.
    for (int i = 0; i < 57; ++i) {
        const PathPoint* sq = (*route)[static_cast<size_t>(i)].get();
        EXPECT_EQ(sq->isCommonPoint, i < 51) << i;
        EXPECT_EQ(sq->isWinSpot, i == 56) << i;
        if (i < 51) {
            // Each seat starts 13 squares after the one before: seat 3 starts on 39, and its index
            // 13 is ring square 0. The safe indexes are the same for every seat because the safe
            // squares repeat every 13.
            EXPECT_EQ(sq->pathNum, BoardLayout::RingAhead(13 * c.seat, i)) << i;
            EXPECT_EQ(sq->isSafeSpot,
                      i == 0 || i == 8 || i == 13 || i == 21 || i == 26 || i == 34 || i == 39 || i == 47)
                << i;
            // Routes share the square objects of the ring; with copies, pawns of two seats could
            // not meet on one square.
            EXPECT_EQ(sq, gm().pathObjectsParent->RingSquare(sq->pathNum)) << "the ring's own square";
        } else {
            EXPECT_FALSE(sq->isSafeSpot) << i;
        }
        // Each step goes to a neighbouring square (diagonally only round the arms' corners).
        if (i > 0 && i < 56) {
            // A sum of two allows one diagonal step, and the inequality rules out standing still.
            // The step onto the win square, index 56, is left out.
            const BoardCell a = cellOf(i - 1), b = cellOf(i);
            EXPECT_LE(std::abs(a.col - b.col) + std::abs(a.row - b.row), 2) << i;
            EXPECT_FALSE(a == b) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothBoards, Routes,
                         ::testing::Values(RouteCase{true, 0, PawnColour::Yellow, {6, 1}, {7, 0}, {7, 1}},
                                           RouteCase{true, 1, PawnColour::Blue, {1, 8}, {0, 7}, {1, 7}},
                                           RouteCase{true, 2, PawnColour::Red, {8, 13}, {7, 14}, {7, 13}},
                                           RouteCase{true, 3, PawnColour::Green, {13, 6}, {14, 7}, {13, 7}},
                                           RouteCase{false, 1, PawnColour::Green, {1, 8}, {0, 7}, {1, 7}},
                                           RouteCase{false, 2, PawnColour::Blue, {8, 13}, {7, 14}, {7, 13}},
                                           RouteCase{false, 3, PawnColour::Red, {13, 6}, {14, 7}, {13, 7}}),
                         [](const auto& info) { return RouteName(info.param); });

} // namespace
