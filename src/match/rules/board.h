// The board's shape: a 15 by 15 grid with a ring of 52 squares numbered from the start square
// of the corner at the bottom left, four routes of 57 squares (51 ring squares, five squares of
// the colour's home column, the win square) and the safe squares. Pure arithmetic: the scene
// places its squares from it and the rules count on it, so both agree on every square.
#pragma once

#include <array>
#include <cstddef>

struct BoardCell {
    int col = 0; // 0 at the left
    int row = 0; // 0 at the bottom
    constexpr bool operator==(const BoardCell&) const = default;
};

struct BoardLayout {
    static constexpr int GRID = 15;
    static constexpr int RING_SIZE = 52;
    static constexpr int ROUTE_LENGTH = 57; // the steps of a pawn that is home
    static constexpr int RING_PART = 51;    // ring squares on a route
    static constexpr int HOME_COLUMN = 5;   // squares between the ring and the win square
    static constexpr int SEAT_SPACING = 13; // ring squares from one seat's start to the next
    static constexpr int SAFE_AHEAD = 8;    // the second safe square after each start
    static constexpr int SEATS = 4;

    // The one ring arithmetic of the board: the ring square `steps` ahead of `ring`.
    static constexpr int RingAhead(int ring, int steps) {
        const int r = (ring + steps) % RING_SIZE;
        return r < 0 ? r + RING_SIZE : r;
    }
    // Seats sit at the corners clockwise from the bottom left; seat 0 starts on ring square 0.
    static constexpr int StartRing(int seat) { return seat * SEAT_SPACING; }
    static constexpr bool IsSafeRing(int ring) {
        const int k = RingAhead(ring, 0) % SEAT_SPACING;
        return k == 0 || k == SAFE_AHEAD;
    }
    // The ring number of a route index of a seat, or -1 past the ring part (home column, win).
    static constexpr int RouteRing(int seat, int routeIndex) {
        if (routeIndex < 0 || routeIndex >= RING_PART) return -1;
        return RingAhead(StartRing(seat), routeIndex);
    }

    // Where things are on the grid.
    static BoardCell RingCell(int ring);
    static BoardCell HomeColumnCell(int seat, int k); // k = 0 (next to the ring) to 4
    // The centre of the seat's win triangle and of its four yard spots, in cells from the
    // bottom-left corner of the board (fractions allowed).
    static std::array<float, 2> WinPoint(int seat);
    static std::array<std::array<float, 2>, 4> YardSpots(int seat);
    // The grid turned a quarter clockwise per seat: seat s's corner is seat 0's turned s times.
    static BoardCell RotateCell(BoardCell c, int quarters);
    static std::array<float, 2> RotatePoint(std::array<float, 2> p, int quarters);
};
