// The scene builders: every scene the app can load, registered by name.
#pragma once

#include "engine/core/engine.h"

namespace scenes {

// The scene the app opens when no --scene is given.
inline constexpr const char* FIRST_SCENE = "OnlineGameScene";

void RegisterAll(engine::Engine& engine);

} // namespace scenes
