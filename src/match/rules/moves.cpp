/*
 * Works out which pawns a die can move and carries a move out on the shared MatchState. Both ways
 * of moving write the pawn's new steps first and then go through one arrival step, which reads the
 * board from that position to settle captures, the win square and the run of sixes. Steps are one
 * more than the route index, so code here subtracts 1 before asking about a square.
 */
#include "match/rules/moves.h"

namespace match_rules {

int WalkLength(const MatchState& state, int seat, int pawn, int die, Mover mover) {
    // With die 6 from home, a player's pawn walks 7 squares to steps 7 (route index 6), a bot's
    // walks 6 to index 5.
    const int s = state.steps[seat][pawn];
    const int n = s == 0 && mover == Mover::Player ? die + 1 : die;
    return s + n > WIN_STEPS ? 0 : n;
}

bool IsThirdSix(const MatchState& state, int die) {
    return die == 6 && state.sixesInRow >= 2;
}

bool CountRoll(MatchState& state, int die, bool captured) {
    // Read before the run is overwritten: at a run of 2 a six returns true and leaves 0, even if
    // it captured.
    const bool third = IsThirdSix(state, die);
    state.sixesInRow = die == 6 && !captured && !third ? state.sixesInRow + 1 : 0;
    return third;
}

std::vector<int> MovablePawns(const MatchState& state, int seat, int die) {
    std::vector<int> movable;
    if (!state.InPlay(seat) || die < 1 || die > 6) return movable;
    if (IsThirdSix(state, die)) return movable;
    for (int pawn = 0; pawn < PAWNS; ++pawn) {
        if (!state.PawnInPlay(seat, pawn)) continue;
        const int s = state.steps[seat][pawn];
        // A pawn on its win square drops out here, since any die would take it past WIN_STEPS.
        if (s == 0 || s + die <= WIN_STEPS) movable.push_back(pawn);
    }
    return movable;
}

bool Capturable(const MatchState& state, int seat, int pawn) {
    if (!state.PawnInPlay(seat, pawn)) return false;
    const int ring = state.Ring(seat, pawn);
    if (ring < 0 || BoardLayout::IsSafeRing(ring)) return false;
    for (int other = 0; other < PAWNS; ++other)
        if (other != pawn && state.PawnInPlay(seat, other) && state.Ring(seat, other) == ring) return false;
    return true;
}

std::vector<Capture> CapturesAt(const MatchState& state, int seat, int index) {
    std::vector<Capture> captures;
    const int ring = BoardLayout::RouteRing(seat, index);
    if (ring < 0 || BoardLayout::IsSafeRing(ring)) return captures;
    for (int other = 0; other < SEATS; ++other) {
        if (other == seat || !state.InPlay(other)) continue;
        for (int pawn = 0; pawn < PAWNS; ++pawn)
            if (state.Ring(other, pawn) == ring && Capturable(state, other, pawn))
                captures.push_back({other, pawn, state.steps[other][pawn]});
    }
    return captures;
}

bool HasWon(const MatchState& state, int seat) {
    bool any = false;
    for (int pawn = 0; pawn < PAWNS; ++pawn) {
        if (!state.PawnInPlay(seat, pawn)) continue;
        if (!state.AtWin(seat, pawn)) return false;
        // Without this flag a seat with no pawn in play would count as having won.
        any = true;
    }
    return any;
}

namespace {

// What a pawn does where a move has just put it: captures, the win square, another roll.
void Arrive(MatchState& state, int seat, int pawn, int die, MoveEvents& ev) {
    // The full list is built before any victim goes home, so each capture keeps the steps Mania
    // pays for.
    ev.captures = CapturesAt(state, seat, state.steps[seat][pawn] - 1);
    for (const Capture& c : ev.captures) {
        state.steps[c.seat][c.pawn] = 0;
        ++state.tally.captures;
        // Mania pays each victim's steps on top of what the pawn has earned before.
        if (state.mode.mania) state.killedScore[seat][pawn] += c.steps;
    }
    ev.reachedWin = state.AtWin(seat, pawn);
    ev.wonMatch = ev.reachedWin && HasWon(state, seat);
    ev.thirdSix = CountRoll(state, die, !ev.captures.empty());
    // A third six overrides the extra roll that a capture or the win square would earn.
    ev.anotherRoll = !ev.thirdSix && (die == 6 || !ev.captures.empty() || ev.reachedWin);
}

} // namespace

MoveEvents ApplyOrderedMove(MatchState& state, int seat, int pawn, int targetSteps, int die) {
    MoveEvents ev;
    if (!state.PawnInPlay(seat, pawn) || targetSteps < 1 || targetSteps > WIN_STEPS) return ev;
    const int from = state.steps[seat][pawn];
    if (targetSteps == from) return ev;
    // Moving back captures nothing and leaves the tally and the run of sixes alone; the empty walk
    // tells the caller to place the pawn.
    if (targetSteps < from) {
        state.steps[seat][pawn] = targetSteps;
        return ev;
    }
    // From steps 3 to 5 the walk is indices 3 and 4.
    for (int i = from; i < targetSteps; ++i)
        ev.walked.push_back(i);
    state.steps[seat][pawn] = targetSteps;
    ++state.tally.moves;
    Arrive(state, seat, pawn, die, ev);
    return ev;
}

// A third six is not refused here; MovablePawns is what filters it out beforehand.
MoveEvents ApplyMove(MatchState& state, int seat, int pawn, int die, Mover mover) {
    MoveEvents ev;
    const int n = WalkLength(state, seat, pawn, die, mover);
    if (!state.PawnInPlay(seat, pawn) || n == 0) return ev;
    const int from = state.steps[seat][pawn];
    for (int i = from; i < from + n; ++i)
        ev.walked.push_back(i);
    state.steps[seat][pawn] = from + n;
    ++state.tally.moves;
    Arrive(state, seat, pawn, die, ev);
    return ev;
}

} // namespace match_rules
