// The app's entry: reads the command line, builds the engine with the right clock and front
// end (window, headless, or the automation driver) and runs it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct AppOptions {
    bool headless = false;
    bool automation = false;
    std::string scene;
    int width = 540;
    int height = 960;
    int frames = 60; // headless without the driver: frames to run before exiting
    bool help = false;
    std::vector<std::string> unknown; // flags nobody knows
};

// Fills `out` from the arguments the settings parser left over; false with `error` set on a
// bad flag or value.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);

// A typed option the app cannot use: says why with the usage line on standard error; the
// exit status, 2.
int UsageError(const std::string& error);

int RunApp(int argc, char** argv);

} // namespace app
