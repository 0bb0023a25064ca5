// The loading overlay the lobby scenes hand their bootstrap: the dimmed screen with a card,
// a turning spinner and the message, kept inactive as a template until it is copied.
#pragma once

#include "engine/core/engine.h"

namespace scenes {

engine::SceneObject* MakeLoadingTemplate(engine::Engine& e);

} // namespace scenes
