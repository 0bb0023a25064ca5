// The one score rule, the ranking at the end of a match and the prizes it pays.
#pragma once

#include "match/rules/match_state.h"

#include <array>
#include <vector>

namespace match_rules {

// Per pawn: its steps, its capture score, and WIN_BONUS on its win square.
int Score(const MatchState& state, int seat);

struct Ranked {
    int seat = 0;
    int score = 0;
    bool operator==(const Ranked&) const = default;
};

// The seats in play by score, highest first; a tie keeps seat order (the result table lists
// the colours in seat order before it sorts).
std::vector<Ranked> Rank(const MatchState& state);

// The prize of a place (0 = first); only the first four places are paid.
float Prize(int place, const std::array<float, 4>& distributedPrize);

// The prize of every ranked seat, in ranking order.
std::vector<float> Prizes(const std::vector<Ranked>& rank, const std::array<float, 4>& distributedPrize);

} // namespace match_rules
