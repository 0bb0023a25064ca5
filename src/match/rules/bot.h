// Which pawn a bot moves with a rolled number.
#pragma once

#include "match/rules/match_state.h"

#include <vector>

namespace match_rules {

// First rule that applies, each in pawn order: a pawn on the route whose stop square holds one
// lone pawn of another seat (it captures); a single movable pawn; a pawn that lands exactly on
// its win square; a pawn that lands on a safe ring square; the pawn on the route furthest
// along; the first movable pawn. -1 when nothing is movable.
int BotPawnChoice(const MatchState& state, int seat, int die, const std::vector<int>& movable);

// The first rule alone: the first movable pawn whose stop square holds one lone pawn of another
// seat, or -1. A bot moves such a pawn at once, without a moment to think.
int BotCapturingPawn(const MatchState& state, int seat, int die, const std::vector<int>& movable);

} // namespace match_rules
