// The scene builders: every scene the app can load, registered by name.
#pragma once

#include "engine/core/engine.h"

namespace scenes {

// The scene the app opens when no --scene and no board flag is given.
inline constexpr const char* SPLASH_SCENE = "Splash";
inline constexpr const char* FIRST_SCENE = SPLASH_SCENE;
// The scene the board flags open.
inline constexpr const char* BOARD_SCENE = "OnlineGameScene";

void RegisterAll(engine::Engine& engine);

} // namespace scenes
