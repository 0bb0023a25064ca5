#include "match/rules/match_state.h"

namespace match_rules {

bool IsReachable(const MatchState& s) {
    if (s.seatCount < 2 || s.seatCount > 4) return false;
    if (!s.InPlay(s.turn)) return false;
    // Two sixes are the most a turn keeps: the third passes it.
    if (s.sixesInRow < 0 || s.sixesInRow > 2) return false;
    for (int seat = 0; seat < SEATS; ++seat) {
        if (s.lives[seat] < 0 || s.lives[seat] > LIVES) return false;
        if (!s.InPlay(seat) && (s.exited[seat] || s.lives[seat] != LIVES)) return false;
        for (int pawn = 0; pawn < PAWNS; ++pawn) {
            const int steps = s.steps[seat][pawn];
            const int killed = s.killedScore[seat][pawn];
            if (steps < 0 || steps > WIN_STEPS) return false;
            if (!s.PawnInPlay(seat, pawn) && (steps != 0 || killed != 0)) return false;
            // A captured pawn stood on the ring, so it had at most RING_PART steps.
            if (killed < 0 || killed > BoardLayout::RING_PART || (!s.mode.mania && killed != 0)) return false;
        }
    }
    return true;
}

} // namespace match_rules
