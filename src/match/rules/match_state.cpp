#include "match/rules/match_state.h"

#include <algorithm>

namespace match_rules {

namespace {

bool IsDie(int n) {
    return n >= 1 && n <= 6;
}

bool QueueReachable(const MatchState& s, int seat) {
    const ManiaQueue& q = s.maniaQueue[seat];
    if (!s.mode.mania || !s.InPlay(seat))
        return q.numbers.empty() && q.next == 0 && q.movesRemaining == MANIA_MOVES && !q.nextIsBonus &&
               q.used.empty();
    if (!q.numbers.empty() && q.numbers.size() != MANIA_QUEUE_LENGTH) return false;
    if (q.next < 0 || q.next > static_cast<int>(q.numbers.size())) return false;
    if (q.movesRemaining < 0 || q.movesRemaining > MANIA_MOVES) return false;
    if (!std::all_of(q.numbers.begin(), q.numbers.end(), IsDie) ||
        !std::all_of(q.used.begin(), q.used.end(), IsDie))
        return false;
    // Every queued number taken is in the history (chosen ones come in between), and a six
    // never counts, so the counted moves are at most the other numbers used.
    const int used = static_cast<int>(q.used.size());
    const int notSix =
        static_cast<int>(std::count_if(q.used.begin(), q.used.end(), [](int n) { return n != 6; }));
    return q.next <= used && MANIA_MOVES - q.movesRemaining <= notSix;
}

} // namespace

bool IsReachable(const MatchState& s) {
    if (s.seatCount < 2 || s.seatCount > 4) return false;
    if (!s.InPlay(s.turn)) return false;
    // Two sixes are the most a turn keeps: the third passes it.
    if (s.sixesInRow < 0 || s.sixesInRow > 2) return false;
    long long captureScores = 0;
    for (int seat = 0; seat < SEATS; ++seat) {
        if (s.lives[seat] < 0 || s.lives[seat] > LIVES) return false;
        if (!s.InPlay(seat) && (s.exited[seat] || s.lives[seat] != LIVES)) return false;
        for (int pawn = 0; pawn < PAWNS; ++pawn) {
            const int steps = s.steps[seat][pawn];
            const int killed = s.killedScore[seat][pawn];
            if (steps < 0 || steps > WIN_STEPS) return false;
            if (!s.PawnInPlay(seat, pawn) && (steps != 0 || killed != 0)) return false;
            // On the device capture scores are earned in Mania only; online the game server
            // reports them (its killing values) in every mode.
            if (killed < 0 || (!s.mode.mania && !s.mode.online && killed != 0)) return false;
            captureScores += killed;
        }
        if (!QueueReachable(s, seat)) return false;
    }
    // Each capture adds its victim's steps, and a victim stood on the ring, so it had at most
    // RING_PART of them. Online the scores are the server's, for captures the board may not
    // have seen (a match joined while running), so only the device's own count bounds them.
    if (!s.mode.online && captureScores > static_cast<long long>(s.tally.captures) * BoardLayout::RING_PART)
        return false;
    // The clock stops at zero; the turn timer runs online only, for a seat in play, and never
    // past its length.
    if (s.matchClock < 0 || (!s.clockRunning && s.matchClock != 0)) return false;
    if (s.turnTimeLeft < 0 || s.turnTimeLeft > TURN_SECONDS) return false;
    if (s.turnTimerSeat != -1 && (!s.mode.online || !s.InPlay(s.turnTimerSeat))) return false;
    return true;
}

} // namespace match_rules
