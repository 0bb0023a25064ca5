// Plays the local seat of a board scene as a bot would, through the input path: it taps the
// die when its seat may roll and taps the pawn the bot rule chooses when pawns are offered.
// Used by the whole-match tests and the match benchmark.
#pragma once

#include "engine/engine.h"

namespace ruvi_test {

struct AutoPlayResult {
    bool ended = false; // the result panel (or another end panel) is showing
    double seconds = 0; // virtual time played
    int taps = 0;
};

// Steps `eng` in frames of `frame` seconds until an end panel shows or `maxSeconds` pass.
AutoPlayResult PlayLocalSeatUntilTheEnd(engine::Engine& eng, double maxSeconds, double frame = 1.0 / 30);

} // namespace ruvi_test
