// Positions written as the pawns that are out: {seat, pawn, steps}; every other pawn is home.
#pragma once

#include "match/rules/match_state.h"

#include <initializer_list>
#include <ostream>
#include <string>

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

// Cases print as their names when they fail.
#define RUVI_CASE_PRINTS_NAME(Case)                                                                          \
    inline void PrintTo(const Case& c, std::ostream* os) {                                                   \
        *os << c.name;                                                                                       \
    }

// The name generator of every table: each case carries its own name.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};
