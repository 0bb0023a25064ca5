/*
 * After a short delay, repairs the home scene in one pass: it hides persistent sign-in canvases
 * and panels, activates the home panel with its canvas, and then asks a connected navigator to
 * show home. The navigator comes last so that its own panel switch works on a scene already
 * cleared of leftovers.
 */
#include "shell/scene_ready_fixer.h"

#include "engine/core/canvas_group.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/ui/ui.h"
#include "shell/lobby_scenes.h"

namespace Ruvi::UI {

namespace {

// Case-sensitive. "Canvas" has to be the whole name, so "GameCanvas" is left alone, while
// "LoginCanvas" matches by its part.
bool LooksLikeSignIn(const std::string& name) {
    if (name == "LoadingCanvas" || name == "TransitionOverlay") return false;
    return name == "Canvas" || name.find("Login") != std::string::npos ||
           name.find("Splash") != std::string::npos || name.find("Auth") != std::string::npos;
}

} // namespace

void SceneReadyFixer::Start() {
    if (autoFixOnStart) StartRoutine(Fix());
}

engine::Routine SceneReadyFixer::Fix() {
    using engine::Log;
    Log::Info("[SceneReadyFixer] Starting Emergency Fix...");
    co_await engine::Wait(delay);
    engine::Engine& e = gameObject().engine();

    // Canvases that survived the load and belong to sign-in.
    std::vector<engine::SceneObject*> leftovers;
    // Matches are collected first and hidden after the walk, so no object changes state while the
    // tree is being visited. The root is left out because it holds all the carried objects.
    e.PersistentRoot().Visit([&](engine::SceneObject& o) {
        if (&o != &e.PersistentRoot() && o.GetComponent<engine::Canvas>() && LooksLikeSignIn(o.name))
            leftovers.push_back(&o);
    });
    for (engine::SceneObject* o : leftovers) {
        Log::Info("[SceneReadyFixer] Force-Hiding Persistent Canvas: " + o->name);
        o->SetActive(false);
    }

    // The sign-in screen's panels, where they survived.
    for (const char* name :
         {"UpdatePanel", "MaintenancePanel", "BanPanel", "Otpverifypanel", "Loginscreenpanel"}) {
        engine::SceneObject* o = e.Find(name);
        // An object of the same name that belongs to the current scene is not a leftover and stays
        // as it is.
        if (o && o->IsPersistent()) {
            Log::Info(std::string("[SceneReadyFixer] Force-Hiding Rogue Object: ") + name);
            o->SetActive(false);
        }
    }

    // The home panel, fully visible, with its canvas.
    if (engine::SceneObject* home = e.Find("HomePanel")) {
        Log::Info("[SceneReadyFixer] Force-Activating HomePanel");
        home->SetActive(true);
        if (auto* group = home->GetComponent<engine::CanvasGroup>()) group->alpha = 1;
        // Climbs to the nearest ancestor with a canvas and stops there; ancestors passed on the
        // way are not activated.
        for (engine::SceneObject* up = home->Parent(); up; up = up->Parent())
            if (up->GetComponent<engine::Canvas>()) {
                up->SetActive(true);
                break;
            }
    } else {
        Log::Warning("[SceneReadyFixer] HomePanel NOT found in scene!");
    }

    // Only a linked navigator is asked: the direct stand-in would load the home scene again.
    if (NavigatorConnected() && NavigatorExists()) {
        Log::Info("[SceneReadyFixer] Instructing UIManager to finalize transition...");
        NavigatorShowHome();
    }
    Log::Info("[SceneReadyFixer] Fix Complete.");
}

} // namespace Ruvi::UI
