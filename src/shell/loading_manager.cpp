/*
 * Keeps one manager that shows and hides a panel with a message, and lets screens reach it through
 * two free functions that tolerate its absence. Awake claims the shared Instance, and the winner
 * hides the panel whenever a scene has loaded. The panel and text are either set beforehand or
 * made by BuildBasicOverlay; without a panel, Show does nothing.
 */
#include "shell/loading_manager.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace Ruvi::UI {

engine::Ref<LoadingManager> LoadingManager::Instance;

void LoadingManager::Awake() {
    engine::SceneObject& self = gameObject();
    sceneListener = 0; // a copy's number belongs to its original
    self.SetParent(nullptr);
    // Only the instance that wins the claim listens. A rejected one keeps 0, so its OnDestroy has
    // no listener to remove.
    if (engine::ClaimSingleInstance(this, Instance, true)) {
        sceneListener = self.engine().AddSceneLoadedListener([this](const std::string&) { Hide(); });
    }
    if (loadingPanel) loadingPanel->SetActive(false);
}

void LoadingManager::OnDestroy() {
    // The listener captures this and must not outlive it.
    if (sceneListener) gameObject().engine().RemoveSceneLoadedListener(sceneListener);
    sceneListener = 0;
}

void LoadingManager::Show(const std::string& message) {
    if (!loadingPanel) return;
    loadingPanel->SetActive(true);
    if (messageText) messageText->text = message;
}

void LoadingManager::Hide() {
    if (loadingPanel) loadingPanel->SetActive(false);
}

void LoadingManager::BuildBasicOverlay() {
    using namespace engine;
    Engine& e = gameObject().engine();
    SceneObject* canvas = e.CreateObject("LoadingCanvas", &gameObject());
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>()->sortingOrder = 1000;

    SceneObject* panel = e.CreateObject("LoadingPanel", canvas);
    panel->AddComponent<RectTransform>()->Stretch();
    auto* dim = panel->AddComponent<Image>();
    dim->color = Color(0, 0, 0, 0.7f);

    SceneObject* label = e.CreateObject("LoadingText", panel);
    label->AddComponent<RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, {400, 100});
    auto* text = label->AddComponent<Text>();
    text->text = "Loading...";
    text->alignment = TextAnchor::MiddleCenter;
    text->fontSize = 36;
    text->color = Color::White();

    loadingPanel = panel;
    messageText = text;
    // Awake can only hide a panel that is already set, so one built later is hidden here.
    panel->SetActive(false);
}

// True means that a manager took the call, even one that has no panel to show.
bool ShowLoading(const std::string& message) {
    if (!LoadingManager::Instance) return false;
    LoadingManager::Instance->Show(message);
    return true;
}

void HideLoading() {
    if (LoadingManager::Instance) LoadingManager::Instance->Hide();
}

} // namespace Ruvi::UI
