#include "scenes/scenes.h"

namespace scenes {

void RegisterDemo(engine::Engine& engine);
void RegisterBoardScenes(engine::Engine& engine);
void RegisterHomeStandIn(engine::Engine& engine);

void RegisterAll(engine::Engine& engine) {
    RegisterDemo(engine);
    RegisterBoardScenes(engine);
    RegisterHomeStandIn(engine);
}

} // namespace scenes
