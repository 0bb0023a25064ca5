// Passing the turn: seats in play go round 0, 1, 2, 3 (0, 2 with two seats); seats that have
// exited are skipped for the rest of the match.
#pragma once

#include "match/rules/dice.h"
#include "match/rules/match_state.h"

namespace match_rules {

// The next seat in play after `seat` (0 when none is, which cannot happen in a real match).
int NextSeatInPlay(const MatchState& state, int seat);

// The seat that begins: drawn uniformly among the seats in play.
int FirstTurn(const MatchState& state, RandomSource& source);

// The next seat in play that has not exited, -1 when every one has.
int NextActiveSeat(const MatchState& state, int seat);

// The seat on turn has finished its turn: its sixes are cleared and the turn is counted.
void EndTurn(MatchState& state);

// Ends the turn and gives it to the next active seat; the seat on turn, or -1
// (the turn then stays where it was).
int PassTurn(MatchState& state);

// A seat let its turn timer run out: it loses a life. Against bots a seat with no life left
// exits; elsewhere the game server decides. True when the seat exited now.
bool MissTurn(MatchState& state, int seat);

struct TournamentTurnEvents {
    bool counted = false;       // seat 0 finished a turn and paid one of its turns for it
    bool over = false;          // ... and that was its last: the tournament ends, nobody rolls
    bool seatZeroRolls = false; // seat 0 gets the die for its next turn
    bool operator==(const TournamentTurnEvents&) const = default;
};

// The end of a turn in a tournament, where only seat 0 rolls: the sixes are cleared and the
// turn stays with seat 0. Each turn seat 0 finishes costs one of `turnsLeft`; at 0 or less the
// tournament is over. A seat 0 that has exited pays nothing and gets no die. Outside a
// tournament nothing changes.
TournamentTurnEvents EndTournamentTurn(MatchState& state);

} // namespace match_rules
