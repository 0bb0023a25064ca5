// The window front end: an SDL window in portrait that draws the engine's tree every frame,
// turns mouse, touch and keyboard into the engine's input, reports going to the background
// and back, and paces frames at the engine's target frame rate.
#pragma once

#include "engine/core/math.h"

#include <string>

namespace engine {

class Engine;

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "Ruvi";
    Color clearColor = Color::Black();
};

// Runs frames until the window is closed or the engine asks to quit. The engine should run
// on the real clock. Returns 0, or 1 when no window could be opened.
int RunWindow(Engine& engine, const WindowOptions& options = {});

} // namespace engine
