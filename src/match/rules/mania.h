// Mania's numbers: each seat's are drawn at the start into a queue it takes them from. A seat
// has MANIA_MOVES counted moves; a six, and the number after a capture or a pawn reaching its
// win square, are free, and the last counted move ends the match by score.
#pragma once

#include "match/rules/dice.h"
#include "match/rules/match_state.h"

namespace match_rules {

// What taking (or choosing) a number did.
struct ManiaTake {
    int number = -1;          // the number to move with, -1 when none may be taken
    bool noMovesLeft = false; // refused: the seat has used all its counted moves
    bool queueDry = false;    // refused: every queued number has been taken
    bool counted = false;     // it used up one of the seat's moves
    bool bonus = false;       // it was free because a capture or the win square earned it
    bool lastMove = false;    // no counted move is left now: the match ends by score
    bool operator==(const ManiaTake&) const = default;
};

// Fills the seat's queue afresh with MANIA_QUEUE_LENGTH rolls, drawn in order, and gives it
// its full budget. Only in Mania and for a seat in play; false otherwise (nothing drawn).
bool StartManiaQueue(MatchState& state, int seat, RandomSource& source);

// The seat's next queued number, -1 when there is none.
int PeekManiaNumber(const MatchState& state, int seat);

// Takes the seat's next queued number and counts it. Refused when no counted move is left
// (checked first) or the queue is dry.
ManiaTake TakeManiaNumber(MatchState& state, int seat);

// A number the seat chose on the dice picker counts as a queued one would; the queue itself
// does not move. Refused for a number outside 1 to 6 and when no counted move is left.
ManiaTake CountChosenNumber(MatchState& state, int seat, int number);

// After a capture or a pawn reaching its win square the seat's next number is free. Only in
// Mania; a flag already set stays set (one free number, however many reasons).
void MarkManiaBonus(MatchState& state, int seat);

} // namespace match_rules
