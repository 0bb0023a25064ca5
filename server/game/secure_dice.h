// The server's dice: numbers from OpenSSL's generator (seeded by the operating system),
// rejection-sampled so that every value of a range is equally likely.
#pragma once

#include "match/rules/dice.h"

namespace server::game {

class SecureSource : public match_rules::RandomSource {
public:
    // Throws std::runtime_error when the generator fails: a match must not go on with
    // guessable numbers.
    int UniformInt(int lo, int hi) override;
};

} // namespace server::game
