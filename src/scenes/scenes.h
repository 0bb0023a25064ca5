// The scene builders: every scene the app can load, registered by name.
#pragma once

#include "engine/engine.h"

namespace scenes {

void RegisterAll(engine::Engine& engine);

} // namespace scenes
