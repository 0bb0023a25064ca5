// The automation driver: one JSON command per input line, exactly one JSON answer line per
// command, so a person or a script can use the app with no display. Time is virtual: it
// moves only when a command steps it.
#pragma once

#include "engine/engine.h"
#include "engine/platform.h"

#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace app {

class AutomationDriver {
public:
    explicit AutomationDriver(engine::Engine& engine);

    // Handles one input line and returns the answer (never throws).
    nlohmann::json Handle(const std::string& line);
    // Reads lines until end of input or "quit"; answers go to `out`, one per line.
    void Run(std::istream& in, std::ostream& out);
    bool quit() const { return quit_; }

    // The tree (or the subtree at `path`) as the dump command shows it.
    static nlohmann::json DumpObject(const engine::SceneObject& o);

    // Hooks for the parts the driver does not own (settings, screenshots, host calls).
    std::function<nlohmann::json()> prefsProvider;
    std::function<bool(const std::string& file, std::string& error)> screenshotter;

private:
    using Json = nlohmann::json;
    Json Dispatch(const Json& cmd);
    Json Step(const Json& cmd);
    Json WaitFor(const Json& cmd);
    Json Pointer(const Json& cmd, const std::string& kind);
    Json Type(const Json& cmd);
    Json Dump(const Json& cmd);
    Json Logs(const Json& cmd);
    Json Call(const Json& cmd);
    Json HostActivity(const Json& cmd);
    Json Host(const Json& cmd);
    engine::SceneObject* Resolve(const std::string& path) const;
    bool PointOf(const Json& cmd, engine::Vec2& p, std::string& error) const;

    engine::Engine& engine_;
    std::shared_ptr<engine::RecordingActivity> activity_;
    uint64_t logCursor_;
    bool quit_ = false;
};

} // namespace app
