/*
 * Runs the scene registrations in order on the given engine, then installs the long-lived
 * managers, which take no engine because their callbacks look up the current one.
 */
#include "scenes/scenes.h"

namespace scenes {

void RegisterDemo(engine::Engine& engine);
void RegisterBoardScenes(engine::Engine& engine);
void RegisterHomeScene(engine::Engine& engine);
void RegisterSplash(engine::Engine& engine);
void RegisterAuth(engine::Engine& engine);
void InstallLobbyManagers();

void RegisterAll(engine::Engine& engine) {
    RegisterDemo(engine);
    RegisterBoardScenes(engine);
    RegisterHomeScene(engine);
    RegisterSplash(engine);
    RegisterAuth(engine);
    InstallLobbyManagers();
}

} // namespace scenes
