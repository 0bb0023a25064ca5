/*
 * Picks a pawn by trying rules in order and returning at the first hit, reading the match state
 * without changing it. The capture rule stands alone for callers that need only it, and the full
 * choice runs it first. Pawns at home have 0 steps and are passed over by the rules that look at
 * squares or progress.
 */
#include "match/rules/bot.h"

namespace match_rules {

namespace {

int PawnsOnRing(const MatchState& state, int ring) {
    int count = 0;
    for (int seat = 0; seat < SEATS; ++seat)
        for (int pawn = 0; pawn < PAWNS; ++pawn)
            if (state.PawnInPlay(seat, pawn) && state.Ring(seat, pawn) == ring) ++count;
    return count;
}

// The ring square a pawn on its route stops on with `die`, or -1 off the ring.
int StopRing(const MatchState& state, int seat, int pawn, int die) {
    // Steps are route index + 1, so a pawn on 10 steps with a 3 stops on index 12.
    return BoardLayout::RouteRing(seat, state.steps[seat][pawn] + die - 1);
}

// The capture the bot looks for: the stop square holds exactly one pawn, and not its own.
bool Captures(const MatchState& state, int seat, int pawn, int die) {
    const int ring = StopRing(state, seat, pawn, die);
    if (ring < 0 || BoardLayout::IsSafeRing(ring) || PawnsOnRing(state, ring) != 1) return false;
    // The count above includes this seat's pawns, so the lone pawn found may be its own.
    for (int p = 0; p < PAWNS; ++p)
        if (state.PawnInPlay(seat, p) && state.Ring(seat, p) == ring) return false;
    return true;
}

} // namespace

int BotCapturingPawn(const MatchState& state, int seat, int die, const std::vector<int>& movable) {
    for (int pawn : movable)
        if (state.steps[seat][pawn] > 0 && Captures(state, seat, pawn, die)) return pawn;
    return -1;
}

int BotPawnChoice(const MatchState& state, int seat, int die, const std::vector<int>& movable) {
    if (movable.empty()) return -1;
    auto onRoute = [&](int pawn) { return state.steps[seat][pawn] > 0; };
    if (const int capturing = BotCapturingPawn(state, seat, die, movable); capturing >= 0) return capturing;
    if (movable.size() == 1) return movable.front();
    for (int pawn : movable)
        if (onRoute(pawn) && state.steps[seat][pawn] + die == WIN_STEPS) return pawn;
    for (int pawn : movable) {
        const int ring = onRoute(pawn) ? StopRing(state, seat, pawn, die) : -1;
        if (ring >= 0 && BoardLayout::IsSafeRing(ring)) return pawn;
    }
    int best = -1;
    // The strict comparison keeps the earlier pawn on a tie.
    for (int pawn : movable)
        if (onRoute(pawn) && (best < 0 || state.steps[seat][pawn] > state.steps[seat][best])) best = pawn;
    return best >= 0 ? best : movable.front();
}

} // namespace match_rules
