/*
 * Chooses the seat that rolls next and keeps the counts that change when a turn ends or is missed.
 * PassTurn clears the sixes through EndTurn, then walks round the seats with NextActiveSeat; a
 * tournament turn does its own clearing and leaves the turn tally alone.
 */
#include "match/rules/turns.h"

namespace match_rules {

int NextSeatInPlay(const MatchState& state, int seat) {
    for (int i = 1; i <= SEATS; ++i) {
        // The second modulo keeps a negative seat in range: with four seats, seat -3 and i = 1
        // give -2, then 2. The seat itself is tested last, so a lone seat follows itself.
        const int s = ((seat + i) % SEATS + SEATS) % SEATS;
        if (state.InPlay(s)) return s;
    }
    return 0;
}

int FirstTurn(const MatchState& state, RandomSource& source) {
    int inPlay = 0;
    for (int s = 0; s < SEATS; ++s)
        inPlay += state.InPlay(s) ? 1 : 0;
    int nth = source.UniformInt(0, inPlay - 1);
    // Seats out of play do not use up the draw: with seats 0 and 2 in play and a draw of 1, seat 0
    // lowers it to 0 and seat 2 is returned.
    for (int s = 0; s < SEATS; ++s)
        if (state.InPlay(s) && nth-- == 0) return s;
    return 0;
}

int NextActiveSeat(const MatchState& state, int seat) {
    int s = NextSeatInPlay(state, seat);
    for (int tries = 0; tries < SEATS; ++tries) {
        if (!state.exited[s]) return s;
        s = NextSeatInPlay(state, s);
    }
    return -1;
}

void EndTurn(MatchState& state) {
    state.sixesInRow = 0;
    ++state.tally.turns;
}

int PassTurn(MatchState& state) {
    EndTurn(state);
    const int next = NextActiveSeat(state, state.turn);
    if (next >= 0) state.turn = next;
    return next;
}

bool MissTurn(MatchState& state, int seat) {
    // A seat already without lives stops here, so its count cannot go below zero.
    if (!state.InPlay(seat) || state.lives[seat] == 0) return false;
    --state.lives[seat];
    if (state.lives[seat] > 0 || !state.mode.bots || state.exited[seat]) return false;
    state.exited[seat] = true;
    return true;
}

TournamentTurnEvents EndTournamentTurn(MatchState& state) {
    TournamentTurnEvents ev;
    if (!state.mode.tournament) return ev;
    state.sixesInRow = 0;
    if (state.exited[0]) {
        state.turn = 0;
        return ev;
    }
    --state.turnsLeft;
    ev.counted = true;
    // The last turn leaves the turn where it was: the leaderboard follows, not another roll.
    if (state.turnsLeft <= 0) {
        ev.over = true;
        return ev;
    }
    state.turn = 0;
    ev.seatZeroRolls = true;
    return ev;
}

} // namespace match_rules
