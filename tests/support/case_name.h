// Parameterised cases that read as their names: in the test's own name (the generator) and in
// the "GetParam() =" line of a failure (PrintTo, which GoogleTest finds beside the case's type).
#pragma once

#include <ostream>
#include <string>

// Cases print as their names when they fail.
#define RUVI_CASE_PRINTS_NAME(Case)                                                                          \
    inline void PrintTo(const Case& c, std::ostream* os) {                                                   \
        *os << c.name;                                                                                       \
    }

// The name generator of a table whose cases each carry their own `name`.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};
