#include "scenes/scenes.h"

namespace scenes {

void RegisterDemo(engine::Engine& engine);
void RegisterBoardScenes(engine::Engine& engine);
void RegisterHomeScene(engine::Engine& engine);

void RegisterAll(engine::Engine& engine) {
    RegisterDemo(engine);
    RegisterBoardScenes(engine);
    RegisterHomeScene(engine);
}

} // namespace scenes
