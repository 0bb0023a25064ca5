// A match as one value: who takes part, where every pawn stands, whose turn it is and what the
// turn has seen so far. The functions of the rules read and change it; nothing in it knows
// about objects, drawing or the network.
#pragma once

#include "match/rules/board.h"

#include <array>
#include <vector>

namespace match_rules {

enum class Colour { Yellow, Blue, Red, Green };

inline constexpr int SEATS = BoardLayout::SEATS;
inline constexpr int PAWNS = 4;
inline constexpr int LIVES = 3;
inline constexpr int WIN_STEPS = BoardLayout::ROUTE_LENGTH; // steps of a pawn on its win square
inline constexpr int WIN_BONUS = 50;                        // score of a pawn on its win square
inline constexpr int MANIA_MOVES = 22;                      // counted moves of a seat in Mania
inline constexpr int MANIA_QUEUE_LENGTH = 2 * MANIA_MOVES;  // numbers drawn: room for free sixes
inline constexpr double MATCH_SECONDS = 300;                // a timer match's clock before it is set
inline constexpr double TURN_SECONDS = 10;                  // the turn timer of a seat on turn

struct Mode {
    bool online = false;     // online colours, and lives that count
    bool bots = false;       // seats other than 0 are the device's bots
    bool onePawn = false;    // only pawn 0 of each seat takes part
    bool mania = false;      // a capture is worth the captured pawn's steps; numbers come queued
    bool tournament = false; // only seat 0 rolls, for a fixed number of turns
    bool timer = false;      // the match clock counts down and ends the match at zero
    bool operator==(const Mode&) const = default;
};

// A seat's Mania numbers: drawn at the start, taken in order, and only some of them count.
struct ManiaQueue {
    std::vector<int> numbers; // every number of the match, in order (empty until started)
    int next = 0;             // index of the next number to take
    int movesRemaining = MANIA_MOVES;
    bool nextIsBonus = false; // a capture or the win square made the next number free
    std::vector<int> used;    // numbers taken or chosen so far, in order
    bool Started() const { return !numbers.empty(); }
    bool operator==(const ManiaQueue&) const = default;
};

struct MatchState {
    int seatCount = 4; // 2, 3 or 4
    Mode mode;
    int turn = 0;       // the seat on turn
    int sixesInRow = 0; // the run of sixes: the seat's sixes in a row in its turn (CountRoll)
    // Steps per pawn: 0 at home, route index + 1 on the route, WIN_STEPS on the win square.
    std::array<std::array<int, PAWNS>, SEATS> steps{};
    std::array<std::array<int, PAWNS>, SEATS> killedScore{};
    std::array<int, SEATS> lives{LIVES, LIVES, LIVES, LIVES};
    std::array<bool, SEATS> exited{};
    std::array<ManiaQueue, SEATS> maniaQueue{};
    int turnsLeft = 0; // a tournament's turns of seat 0 still to play

    // Clocks: the match clock of an online match and the turn timer of the seat on turn.
    double matchClock = MATCH_SECONDS;  // seconds left; counts down only in a timer match
    bool clockRunning = true;           // cleared once the clock has ended the match
    int turnTimerSeat = -1;             // the seat the turn timer runs for, -1 when stopped
    double turnTimeLeft = TURN_SECONDS; // of the running run, or where the last one stopped
    // What the match has seen so far: turns ended, moves made, pawns captured (for replays,
    // benchmarks and the server's journal).
    struct Tally {
        int turns = 0;
        int moves = 0;
        int captures = 0;
        bool operator==(const Tally&) const = default;
    } tally;

    // Two seats face each other (0 and 2); three leave seat 3 empty.
    bool InPlay(int seat) const {
        if (seat < 0 || seat >= SEATS) return false;
        if (seatCount == 2) return seat == 0 || seat == 2;
        if (seatCount == 3) return seat != 3;
        return true;
    }
    bool PawnInPlay(int seat, int pawn) const {
        return InPlay(seat) && pawn >= 0 && pawn < PAWNS && (!mode.onePawn || pawn == 0);
    }
    Colour ColourOf(int seat) const {
        static constexpr Colour ONLINE[SEATS] = {Colour::Yellow, Colour::Blue, Colour::Red, Colour::Green};
        static constexpr Colour OFFLINE[SEATS] = {Colour::Yellow, Colour::Green, Colour::Blue, Colour::Red};
        const int s = seat < 0 ? 0 : seat >= SEATS ? SEATS - 1 : seat;
        return mode.online ? ONLINE[s] : OFFLINE[s];
    }
    int Steps(int seat, int pawn) const { return steps[seat][pawn]; }
    bool AtHome(int seat, int pawn) const { return steps[seat][pawn] == 0; }
    bool AtWin(int seat, int pawn) const { return steps[seat][pawn] == WIN_STEPS; }
    // The ring square the pawn stands on, or -1 (home, home column, win square).
    int Ring(int seat, int pawn) const { return BoardLayout::RouteRing(seat, steps[seat][pawn] - 1); }
    // Every number alike: what a refused order or a replay must leave as it found it.
    bool operator==(const MatchState&) const = default;
};

inline MatchState NewMatch(int seatCount, Mode mode) {
    MatchState s;
    s.seatCount = seatCount;
    s.mode = mode;
    return s;
}

// The twin of a position check in a chess engine: false when no sequence of moves could have
// produced the state (a debugging aid; the rules assume it holds).
bool IsReachable(const MatchState& state);

} // namespace match_rules
