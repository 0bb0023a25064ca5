// Front ends: the window (real clock, SDL drawing and input), headless runs of a number of
// frames, and the automation driver on standard input (virtual clock).
#pragma once

#include "app/app.h"
#include "engine/io/settings.h"

namespace app {

int RunFrontEnd(const AppOptions& opts, const engine::Settings& settings);

} // namespace app
