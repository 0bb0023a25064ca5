#include "match/rules/clocks.h"

#include "match/rules/turns.h"

namespace match_rules {

namespace {

void EndClock(MatchState& state) {
    state.matchClock = 0;
    state.clockRunning = false;
}

} // namespace

MatchClockEvents RunMatchClock(MatchState& state, double dt) {
    MatchClockEvents ev;
    if (!state.mode.online || !state.clockRunning) return ev;
    if (state.mode.timer) state.matchClock -= dt;
    if (state.matchClock <= 0) {
        EndClock(state);
        ev.ended = true;
    }
    return ev;
}

AwayEvents ReturnFromBackground(MatchState& state, double away) {
    AwayEvents ev;
    if (!state.mode.online || !state.mode.timer) return ev;
    if (away >= AWAY_LIMIT) {
        EndClock(state);
        ev.endedAway = true;
        return ev;
    }
    ev.warned = true;
    state.matchClock -= away;
    // Exactly zero left is still a match: the next frame of the clock ends it.
    if (state.matchClock < 0) {
        EndClock(state);
        ev.endedByClock = true;
    }
    return ev;
}

void StartTurnTimer(MatchState& state, bool fromFull) {
    if (!state.mode.online) return;
    state.turnTimerSeat = state.turn;
    if (fromFull || state.turnTimeLeft <= 0) state.turnTimeLeft = TURN_SECONDS;
}

void StopTurnTimer(MatchState& state) {
    state.turnTimerSeat = -1;
}

TurnTimerEvents RunTurnTimer(MatchState& state, double dt) {
    TurnTimerEvents ev;
    if (state.turnTimerSeat < 0) return ev;
    state.turnTimeLeft -= dt;
    if (state.turnTimeLeft > 0) return ev;
    ev.ranOut = true;
    ev.seat = state.turnTimerSeat;
    state.turnTimerSeat = -1;
    state.turnTimeLeft = 0;
    // Only the device's own matches (against bots) cost lives here; against real players the
    // game server decides about missed turns.
    if (ev.seat != state.turn || !state.mode.bots) return ev;
    if (state.lives[ev.seat] > 0) {
        ev.exited = MissTurn(state, ev.seat);
        ev.lifeLost = true;
        ev.missed = LIVES - state.lives[ev.seat];
    }
    ev.passTurn = true;
    return ev;
}

} // namespace match_rules
