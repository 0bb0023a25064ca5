/*
 * Draws die rolls from a source and replays scripted numbers in a loop.
 */
#include "match/rules/dice.h"

namespace match_rules {

int RollDie(RandomSource& source) {
    return source.UniformInt(1, 6);
}

int ScriptedSource::UniformInt(int lo, int hi) {
    if (hi < lo) {
        const int t = lo;
        lo = hi;
        hi = t;
    }
    if (numbers_.empty()) return lo;
    if (next_ >= numbers_.size()) next_ = 0;
    const int n = numbers_[next_++];
    if (n >= lo && n <= hi) return n;
    const int span = hi - lo + 1;
    // For 1 to 6, an 8 folds to 2 and a 0 to 6.
    const int k = (n - lo) % span;
    return lo + (k < 0 ? k + span : k);
}

} // namespace match_rules
