#include "app/display.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace app {

const char* const NO_DISPLAY_HELP =
    "  without a window:     ./ruvi --headless --automation   (JSON commands on standard "
    "input; see README.md)\n"
    "  on a virtual display: xvfb-run -a ./ruvi play\n";

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string WhereWeLooked() {
    const std::string x = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY");
    if (x.empty() && wayland.empty()) return "DISPLAY and WAYLAND_DISPLAY are not set";
    std::string where = !x.empty() ? "DISPLAY=" + x : "";
    if (!wayland.empty()) where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return "nothing answers at " + where;
}

} // namespace

std::string NoDisplayReason() {
    if (!Env("SDL_VIDEODRIVER").empty()) return "";
    // Asking SDL would only add its own complaints; a console with KMS can name its driver.
    if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty()) return WhereWeLooked();
    // Left initialised: the window front end starts the same subsystem next and SDL counts.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return WhereWeLooked() + " (" + SDL_GetError() + ")";
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* windowless : {"offscreen", "dummy", "evdev"})
        if (driver && std::strcmp(driver, windowless) == 0) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return WhereWeLooked();
        }
    return "";
}

} // namespace app
