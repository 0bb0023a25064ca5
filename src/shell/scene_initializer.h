// Makes sure the long-lived managers exist in whatever scene the app opens first: the
// navigator, the loading overlay, the REST client, then the managers of the layers above
// (the game-server link, the sound player), which install themselves with AddLongLivedManager.
#pragma once

#include <functional>
#include <string>

#include "engine/core/object.h"

namespace Ruvi::UI {

class SceneInitializer : public engine::Component {
public:
    // Optional templates; without one the manager is made under its own name.
    engine::Ref<engine::SceneObject> uiManagerTemplate;
    engine::Ref<engine::SceneObject> loadingManagerTemplate;
    engine::Ref<engine::SceneObject> networkManagerTemplate;

    const char* TypeName() const override { return "SceneInitializer"; }
    // At once when the object is made: each manager exists before the scene's screens start.
    void Awake() override;
};

// A manager from a higher layer, made after the REST client, in the order added. `create`
// makes an object named `objectName` with its component; the log line names it.
void AddLongLivedManager(std::string objectName, std::function<bool()> exists, std::function<void()> create);
void ClearLongLivedManagers();

} // namespace Ruvi::UI
