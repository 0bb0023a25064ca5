#include "app/front_end.h"

#include "app/automation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "scenes/scenes.h"

#include <iostream>

namespace app {

int RunFrontEnd(const AppOptions& opts) {
    engine::Engine eng;
    scenes::RegisterAll(eng);
    const std::string first = opts.scene.empty() ? std::string("Demo") : opts.scene;
    if (!eng.LoadSceneNow(first)) return 2;
    if (opts.automation) {
        AutomationDriver driver(eng);
        driver.Run(std::cin, std::cout);
        return 0;
    }
    eng.StepFrames(opts.frames);
    return 0;
}

} // namespace app
