#include "scenes/scenes.h"

namespace scenes {

void RegisterAll(engine::Engine& engine) {
    engine.RegisterScene("Demo", [](engine::Engine& e) { e.CreateObject("Canvas"); });
}

} // namespace scenes
