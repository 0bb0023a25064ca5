// The home scene's clean-up after a scene switch: sign-in leftovers that survived the load
// (their canvases and panels) are hidden, and the home panel is shown, so the player never
// lands on a blank or covered home screen.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace Ruvi::UI {

class SceneReadyFixer : public engine::Component {
public:
    bool autoFixOnStart = true;
    float delay = 0.5f;

    const char* TypeName() const override { return "SceneReadyFixer"; }
    void Start() override;

private:
    engine::Routine Fix();
};

} // namespace Ruvi::UI
