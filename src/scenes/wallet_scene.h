// The wallet's panels of the home scene: the wallet and the full transaction history, each a
// direct child of the home canvas so that the navigator finds them by name.
#pragma once

#include "engine/core/engine.h"

namespace scenes {

void BuildWalletPanels(engine::SceneObject* canvas);

} // namespace scenes
