// The loading overlay every lobby screen shares: a dimmed full-screen panel with one message
// line, kept across scene loads and hidden at each of them, so that a message of the scene
// that was left never covers the buttons of the next one.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/ui/text.h"

namespace Ruvi::UI {

class LoadingManager : public engine::Cloneable<LoadingManager> {
public:
    static engine::Ref<LoadingManager> Instance;

    engine::Ref<engine::SceneObject> loadingPanel;
    engine::Ref<engine::Text> messageText;

    const char* TypeName() const override { return "LoadingManager"; }
    void Awake() override;
    void OnDestroy() override;

    void Show(const std::string& message);
    void Hide();

    // The overlay the bootstrap gives a manager it creates: "LoadingCanvas" (sorting order 1000)
    // holding "LoadingPanel" (black at 0.7 over the whole screen) holding "LoadingText".
    void BuildBasicOverlay();

private:
    int sceneListener = 0; // not copied into a clone: each instance listens for itself
};

// The overlay calls of the screens: nothing happens without a live manager.
bool ShowLoading(const std::string& message);
void HideLoading();

} // namespace Ruvi::UI
