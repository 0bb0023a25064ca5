/*
 * Adds up a seat's score from the match state, orders the seats in play by it and pays their
 * places. Rank calls Score once for each seat in play, and Prizes reads just the length of that
 * ranking, so it must be given rows already sorted.
 */
#include "match/rules/score.h"

#include <algorithm>

namespace match_rules {

int Score(const MatchState& state, int seat) {
    if (!state.InPlay(seat)) return 0;
    int score = 0;
    for (int pawn = 0; pawn < PAWNS; ++pawn)
        score += state.steps[seat][pawn] + state.killedScore[seat][pawn] +
                 (state.AtWin(seat, pawn) ? WIN_BONUS : 0);
    return score;
}

std::vector<Ranked> Rank(const MatchState& state) {
    std::vector<Ranked> rows;
    for (int seat = 0; seat < SEATS; ++seat)
        if (state.InPlay(seat)) rows.push_back({seat, Score(state, seat)});
    // Rows enter in seat order, and the stable sort keeps that order for equal scores.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
    return rows;
}

float Prize(int place, const std::array<float, 4>& distributedPrize) {
    return place >= 0 && place < static_cast<int>(distributedPrize.size())
               ? distributedPrize[static_cast<size_t>(place)]
               : 0.0f;
}

// Tied rows do not share: with scores 90 and 90, the first is paid place 0 and the second place 1.
std::vector<float> Prizes(const std::vector<Ranked>& rank, const std::array<float, 4>& distributedPrize) {
    std::vector<float> out;
    for (size_t i = 0; i < rank.size(); ++i)
        out.push_back(Prize(static_cast<int>(i), distributedPrize));
    return out;
}

} // namespace match_rules
