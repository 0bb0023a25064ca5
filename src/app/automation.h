// The automation driver: one JSON command per input line, exactly one JSON answer line per
// command, so a person or a script can use the app with no display. Time is virtual: it
// moves only when a command steps it.
//
// In live mode the app's own frame loop runs (the window, on the real clock) and the driver
// takes its commands between frames: "step" answers once that much time or that many frames
// have passed, "wait" once its condition holds, and a tap is delivered by the next frame.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/platform.h"

#include <deque>
#include <functional>
#include <istream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

namespace app {

class AutomationDriver {
public:
    explicit AutomationDriver(engine::Engine& engine);

    // Handles one input line and returns the answer (never throws). `tooLong`: the line was
    // cut at its limit, and is refused.
    nlohmann::json Handle(const std::string& line, bool tooLong = false);
    // Reads lines until end of input or "quit"; answers go to `out`, one per line.
    void Run(std::istream& in, std::ostream& out);
    bool quit() const { return quit_; }

    // Live mode (see above). A step or wait leaves the command pending: Handle then returns
    // null, and PollPending gives the answer in the frame where it is done.
    void SetLive(bool on) { live_ = on; }
    bool HasPending() const { return pending_.has_value(); }
    std::optional<nlohmann::json> PollPending();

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
    // The answer now, after stepping a frame (headless); or pending until the next frame (live).
    Json AfterNextFrame(Json answer);
    Json Dump(const Json& cmd);
    Json Logs(const Json& cmd);
    Json Call(const Json& cmd);
    Json HostActivity(const Json& cmd);
    Json Host();
    engine::SceneObject* Resolve(const std::string& path) const;
    bool PointOf(const Json& cmd, engine::Vec2& p, std::string& error) const;

    static double WallClock();

    engine::Engine& engine_;
    std::shared_ptr<engine::RecordingActivity> activity_;
    uint64_t logCursor_;
    bool quit_ = false;
    bool live_ = false;
    struct Pending {
        std::function<bool()> done; // the step is over or the condition holds
        double deadline = 0;        // wall-clock seconds; a wait times out there
        bool timesOut = false;
        uint64_t startFrame = 0;
        std::function<nlohmann::json()> answer; // the answer once done
    };
    std::optional<Pending> pending_;
};

// Runs the driver in live mode: lines come from any thread, answers go out from the main
// thread, and Frame (a frame service) takes the next line whenever no command is pending.
class LiveAutomation {
public:
    LiveAutomation(AutomationDriver& driver, std::function<void(const std::string&)> answer);
    void Push(std::string line, bool tooLong = false); // any thread
    void EndOfInput(); // any thread: quits once the lines before it are answered
    void Frame();      // main thread, once per frame

private:
    AutomationDriver& driver_;
    std::function<void(const std::string&)> answer_;
    struct Line {
        std::string text;
        bool tooLong = false;
    };
    std::mutex mutex_;
    std::deque<Line> lines_;
    bool ended_ = false;
};

} // namespace app
