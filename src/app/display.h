// Whether a window can be shown here. Without a display SDL falls back to a video driver
// that draws nowhere, and a player would wait for a window that never comes.
#pragma once

#include <string>

namespace app {

// Empty when a window can open; otherwise why not, in a player's words. A video driver
// chosen through SDL_VIDEODRIVER (the tests' dummy one, a console's KMSDRM) is taken as meant.
std::string NoDisplayReason();

// What to run instead, one suggestion a line.
extern const char* const NO_DISPLAY_HELP;

} // namespace app
