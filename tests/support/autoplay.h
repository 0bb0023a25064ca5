// Plays the people's seats of a board scene as a bot would, through the input path: seat 0
// against bots, every seat in pass-and-play. It taps the die when the seat on turn may roll and
// taps the pawn the bot rule chooses when pawns are offered, `reaction` seconds after it could.
// Used by the whole-match tests and the match benchmark.
#pragma once

#include "engine/core/engine.h"

namespace ruvi_test {

struct AutoPlayResult {
    bool ended = false; // the result panel (or another end panel) is showing
    double seconds = 0; // virtual time played
    int taps = 0;
};

// Steps `eng` in frames of `frame` seconds until an end panel shows or `maxSeconds` pass.
AutoPlayResult PlayLocalSeatUntilTheEnd(engine::Engine& eng, double maxSeconds, double frame = 1.0 / 30,
                                        double reaction = 0);

} // namespace ruvi_test
