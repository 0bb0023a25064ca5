/*
 * Fills in the long-lived managers that are missing when the component wakes. A built-in manager
 * that is absent is copied from its template if one is assigned, and otherwise made in code and
 * logged. Managers of higher layers come last, from one shared list that AddLongLivedManager
 * fills, so an entry has to be registered before Awake runs to be seen by it.
 */
#include "shell/scene_initializer.h"

#include <vector>

#include "backend/network_manager.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "shell/loading_manager.h"
#include "shell/lobby_scenes.h"

namespace Ruvi::UI {

namespace {

struct LongLivedManager {
    std::string objectName;
    std::function<bool()> exists;
    std::function<void()> create;
};

// Built on the first call, so a registration made during static initialisation already finds a
// constructed list.
std::vector<LongLivedManager>& Extras() {
    static std::vector<LongLivedManager> extras;
    return extras;
}

// Templates wait inactive in their scene; the copy wakes under the manager's own name.
void Wake(engine::Engine& e, const engine::SceneObject* original, const char* name) {
    if (engine::SceneObject* copy = e.Instantiate(original)) {
        copy->name = name;
        copy->SetActive(true);
    }
}

void Created(const std::string& name) {
    engine::Log::Info(name + " created automatically by SceneInitializer");
}

} // namespace

void AddLongLivedManager(std::string objectName, std::function<bool()> exists, std::function<void()> create) {
    // One entry per name: adding A, B, then A again replaces the first A and keeps it ahead of B.
    for (auto& m : Extras())
        if (m.objectName == objectName) {
            m = {std::move(objectName), std::move(exists), std::move(create)};
            return;
        }
    Extras().push_back({std::move(objectName), std::move(exists), std::move(create)});
}

void ClearLongLivedManagers() {
    Extras().clear();
}

void SceneInitializer::Awake() {
    engine::Engine& e = gameObject().engine();

    // The navigator.
    if (!NavigatorExists()) {
        if (uiManagerTemplate) {
            Wake(e, uiManagerTemplate.get(), "UIManager");
        } else if (CreateNavigator()) {
            Created("UIManager");
        }
    }

    // The loading overlay.
    if (!LoadingManager::Instance) {
        if (loadingManagerTemplate) {
            Wake(e, loadingManagerTemplate.get(), "LoadingManager");
        } else {
            engine::SceneObject* o = e.CreateObject("LoadingManager");
            auto* manager = o->AddComponent<LoadingManager>();
            manager->BuildBasicOverlay();
            Created("LoadingManager");
        }
    }

    // The REST client.
    if (!NetworkManager::Instance) {
        if (networkManagerTemplate) {
            Wake(e, networkManagerTemplate.get(), "NetworkManager");
        } else {
            e.CreateObject("NetworkManager")->AddComponent<NetworkManager>();
            Created("NetworkManager");
        }
    }

    // The managers of the layers above.
    for (const auto& m : Extras()) {
        // An entry without an exists call counts as missing, so it is created on each Awake.
        if (m.exists && m.exists()) continue;
        // Calling an empty std::function would throw.
        if (!m.create) continue;
        // The call must not add or clear entries: m refers into the list being walked and is read
        // again for the log line.
        m.create();
        Created(m.objectName);
    }
}

} // namespace Ruvi::UI
