// Positions written as the pawns that are out: {seat, pawn, steps}; every other pawn is home.
#pragma once

#include "../support/case_name.h"
#include "match/rules/match_state.h"

#include <initializer_list>

struct PawnAt {
    int seat;
    int pawn;
    int steps;
};

inline match_rules::MatchState Position(int seatCount, std::initializer_list<PawnAt> pawns,
                                        match_rules::Mode mode = {}) {
    match_rules::MatchState s = match_rules::NewMatch(seatCount, mode);
    for (const PawnAt& p : pawns)
        s.steps[p.seat][p.pawn] = p.steps;
    return s;
}
