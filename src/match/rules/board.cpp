#include "match/rules/board.h"

namespace {

// Seat 0's quarter of the ring: up the left column of the bottom arm from the start square,
// out along the lower row of the left arm, round its end.
constexpr std::array<BoardCell, BoardLayout::SEAT_SPACING> FIRST_QUARTER = {{
    {6, 1},
    {6, 2},
    {6, 3},
    {6, 4},
    {6, 5},
    {5, 6},
    {4, 6},
    {3, 6},
    {2, 6},
    {1, 6},
    {0, 6},
    {0, 7},
    {0, 8},
}};

int Quarters(int seat) {
    return ((seat % 4) + 4) % 4;
}

} // namespace

BoardCell BoardLayout::RotateCell(BoardCell c, int quarters) {
    for (int i = 0; i < Quarters(quarters); ++i)
        c = {c.row, GRID - 1 - c.col};
    return c;
}

std::array<float, 2> BoardLayout::RotatePoint(std::array<float, 2> p, int quarters) {
    // Points are in cells from the board's corner; the centre of the board is (7.5, 7.5).
    for (int i = 0; i < Quarters(quarters); ++i)
        p = {p[1], GRID - p[0]};
    return p;
}

BoardCell BoardLayout::RingCell(int ring) {
    const int r = RingAhead(ring, 0);
    return RotateCell(FIRST_QUARTER[static_cast<size_t>(r % SEAT_SPACING)], r / SEAT_SPACING);
}

BoardCell BoardLayout::HomeColumnCell(int seat, int k) {
    return RotateCell({7, 1 + k}, seat);
}

std::array<float, 2> BoardLayout::WinPoint(int seat) {
    return RotatePoint({7.5f, 6.55f}, seat);
}

std::array<std::array<float, 2>, 4> BoardLayout::YardSpots(int seat) {
    return {RotatePoint({2.0f, 4.0f}, seat), RotatePoint({4.0f, 4.0f}, seat), RotatePoint({2.0f, 2.0f}, seat),
            RotatePoint({4.0f, 2.0f}, seat)};
}
