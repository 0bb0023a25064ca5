// The clock on which waits for the outside world are measured: HTTP time-outs and the delay
// before a dropped link dials again. It is the engine's own clock unless a front end installs
// another. A headless run steps virtual time far faster than any server answers, so there it
// is the real clock, while game time stays virtual and deterministic.
#pragma once

#include <memory>

#include "engine/core/time.h"

namespace engine {

class Engine;

// Seconds on the engine's outside clock.
double OutsideNow(Engine& engine);
// Makes `clock` the engine's outside clock for as long as the engine lives; null puts the
// engine's own clock back.
void SetOutsideClock(Engine& engine, std::shared_ptr<Clock> clock);

} // namespace engine
