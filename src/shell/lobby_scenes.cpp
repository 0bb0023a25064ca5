/*
 * Sends navigation requests through a table of callbacks that ConnectNavigator fills, and loads
 * the scene by name wherever a callback is empty, so callers need not know whether a navigator is
 * linked in.
 */
#include "shell/lobby_scenes.h"

#include "engine/core/engine.h"

namespace Ruvi::UI {

namespace {

// Made on first use, so it is ready however early ConnectNavigator is called.
NavigatorCalls& Calls() {
    static NavigatorCalls calls;
    return calls;
}

void LoadDirect(const char* scene) {
    if (engine::Engine* e = engine::Engine::Current()) e->LoadScene(scene);
}

} // namespace

void ConnectNavigator(NavigatorCalls calls) {
    Calls() = std::move(calls);
}

bool NavigatorConnected() {
    return static_cast<bool>(Calls().exists);
}

bool NavigatorExists() {
    // The direct scene load stands in for a navigator that is not linked in.
    return Calls().exists ? Calls().exists() : true;
}

bool CreateNavigator() {
    if (Calls().create) Calls().create();
    // Asked again because a create callback may do nothing, for example when there is no current
    // engine.
    return NavigatorExists();
}

void NavigatorLoadHomeScene() {
    if (Calls().loadHome)
        Calls().loadHome();
    else
        LoadDirect(HOME_SCENE);
}

void NavigatorLoadLoginScene() {
    if (Calls().loadLogin)
        Calls().loadLogin();
    else
        LoadDirect(LOGIN_SCENE);
}

void NavigatorShowHome() {
    if (Calls().showHome)
        Calls().showHome();
    else
        LoadDirect(HOME_SCENE);
}

} // namespace Ruvi::UI
