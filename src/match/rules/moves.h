// The pawns a die allows and what a move does: the squares walked, captures, the win square
// and whether the seat rolls again.
#pragma once

#include "match/rules/match_state.h"

#include <vector>

namespace match_rules {

// Who moves the pawn. A pawn leaving home walks differently for the two: the player's pawn
// takes the start square for free and walks die + 1 squares (route indices 0 to die), a
// bot's walks die squares (0 to die - 1). Both leave home with any number.
enum class Mover { Player, Bot };

struct Capture {
    int seat = 0;
    int pawn = 0;
    int steps = 0; // the captured pawn's steps before it went home
    bool operator==(const Capture&) const = default;
};

struct MoveEvents {
    std::vector<int> walked; // route indices of the mover's seat, in walking order
    std::vector<Capture> captures;
    bool reachedWin = false;  // the pawn stepped on its win square
    bool wonMatch = false;    // ... and that brought the seat's last pawn home
    bool anotherRoll = false; // a six, a capture or the win square (not a third six)
    bool thirdSix = false;    // the six was its turn's third: the run ends and the turn passes
};

// The run of sixes is the seat's consecutive sixes in its turn: a six adds one to it; any other
// number, a capture or the turn passing (EndTurn) ends it. A six that would be the run's third
// moves nothing. The board, its bots and the game server all count sixes with these two.
bool IsThirdSix(const MatchState& state, int die);
// Counts the number of a move just made into the run; `captured` says the move captured. True
// when the number was a third six: the run ends with it, as the turn does.
bool CountRoll(MatchState& state, int die, bool captured);

// Squares a pawn walks with a die (0 when the move would overshoot the win square).
int WalkLength(const MatchState& state, int seat, int pawn, int die, Mover mover);

// The pawns of `seat` that `die` lets move, in pawn order: those at home (any number brings
// one out) and those the number keeps within their route. A six that would be the turn's third
// moves nothing. The roll itself is counted by the move (CountRoll).
std::vector<int> MovablePawns(const MatchState& state, int seat, int die);

// The pawns of other seats that a pawn ending on route index `index` of `seat` captures: on an
// unsafe ring square, every seat that has exactly one pawn there loses it; two of one seat
// protect each other, safe squares protect everyone, and off the ring nobody is captured.
std::vector<Capture> CapturesAt(const MatchState& state, int seat, int index);

// The pawn could be captured where it stands: on an unsafe ring square with no other pawn of
// its seat there. The one rule behind CapturesAt and what the board shows as protection.
bool Capturable(const MatchState& state, int seat, int pawn);

// Moves a pawn the rules allow; the state is then as the move leaves it (captured pawns home,
// the run of sixes counted, Mania capture score). The turn itself is not passed.
MoveEvents ApplyMove(MatchState& state, int seat, int pawn, int die, Mover mover);

// A move the game server ordered: the pawn goes to `targetSteps` (1 to WIN_STEPS) over the
// squares between, and what it finds where it stops is captured as on the device. `die` is the
// number the move was made with. A target behind the pawn (an order that came after the pawn was
// sent home) places it there without a walk; a target it already has changes nothing. The run
// of sixes is counted as ApplyMove counts it; a third six (a server that let one move) ends the
// run and passes the turn.
MoveEvents ApplyOrderedMove(MatchState& state, int seat, int pawn, int targetSteps, int die);

// The seat has brought home every pawn that takes part.
bool HasWon(const MatchState& state, int seat);

} // namespace match_rules
