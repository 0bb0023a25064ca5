/*
 * Turns lines of JSON into actions on a running engine, and the outcome back into JSON. Run reads
 * lines from a stream, while LiveAutomation queues lines pushed from other threads and drains them
 * in Frame; both pass through Handle, which parses, and Dispatch, which picks the command.
 * Commands that need frames to pass step the engine themselves when headless. In live mode they
 * fill the single pending_ slot and return null, and PollPending delivers the answer in a later
 * frame, so no new command may start until the slot is empty.
 */
#include "app/automation.h"

#include "app/automation_input.h"

#include "engine/core/platform.h"
#include "engine/core/rect_transform.h"
#include "engine/io/log.h"
#include "engine/render/graphic.h"
#include "engine/ui/input_field.h"

#include <chrono>
#include <cmath>

namespace app {

using engine::Engine;
using engine::Log;
using engine::Ref;
using engine::SceneObject;
using engine::Vec2;
using Json = nlohmann::json;

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr double MAX_STEP_SECONDS = 24 * 3600.0; // a day of virtual time per command at most
// 86,400 seconds at 60 frames each is 5,184,000 frames, which fits the int that Step casts to for
// StepFrames.
constexpr double MAX_STEP_FRAMES = MAX_STEP_SECONDS * 60;
constexpr double MAX_LOG_SEQ = 9007199254740992.0; // 2^53: every whole number up to it is exact
constexpr double MAX_COORDINATE = 1.0e6;           // canvas units, far beyond any screen

Json Fail(const std::string& error) {
    return Json{{"ok", false}, {"error", error}};
}
Json Ok() {
    return Json{{"ok", true}};
}

// Rounds to two decimals to keep answers short and steady: 12.3456 becomes 1234.56, then 1235,
// then 12.35.
Json VecJson(Vec2 v) {
    return Json::array({std::round(v.x * 100) / 100, std::round(v.y * 100) / 100});
}

// A required text member, or an error naming it.
bool TextField(const Json& cmd, const char* key, std::string& out, std::string& error) {
    auto it = cmd.find(key);
    if (it == cmd.end()) {
        error = std::string("missing field '") + key + "'";
        return false;
    }
    if (!it->is_string()) {
        error = std::string("field '") + key + "' must be a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// A number within range into `out`; false with the reason in `error` when it is present but
// not such a number, and false with `error` empty when it is absent.
bool NumberOrError(const Json& cmd, const char* key, double lo, double hi, double& out, std::string& error) {
    // Callers need three outcomes from one bool: true means a usable number, false with a text
    // means refuse the command, false without one means fall back to a default or another field.
    switch (NumberIn(cmd, key, lo, hi, out)) {
    case NumberField::Ok:
        return true;
    case NumberField::Bad:
        error = RangeError(key, lo, hi);
        return false;
    case NumberField::Absent:
        break;
    }
    // Clearing matters because callers reuse one error string for several fields; a text left from
    // an earlier call would make an absent field look like a bad one.
    error.clear();
    return false;
}

} // namespace

// The log cursor starts at the newest line, so a first "logs" without 'from' leaves out what was
// logged before the driver existed.
AutomationDriver::AutomationDriver(Engine& engine) : engine_(engine), logCursor_(Log::LastSeq()) {}

// Turns every kind of refusal into an ordinary answer: a cut line is refused before parsing, since
// its remains could be misread, and a standard exception from a command becomes an error text.
Json AutomationDriver::Handle(const std::string& line, bool tooLong) {
    if (tooLong) return Fail("a command line holds at most " + std::to_string(MAX_LINE_BYTES) + " bytes");
    auto cmd = ParseCommand(line);
    if (!cmd) return Fail(cmd.error());
    Json answer;
    try {
        answer = Dispatch(*cmd);
    } catch (const std::exception& e) {
        // A command with members of the wrong type, for example; the app goes on.
        answer = Fail(std::string("command failed: ") + e.what());
    }
    // An error names what it did not like, which may be most of the line: a short echo does.
    if (answer.is_object())
        if (auto e = answer.find("error"); e != answer.end() && e->is_string())
            *e = Clip(e->get_ref<const std::string&>());
    return answer;
}

namespace {
// An indent of -1 keeps the JSON on one line, which the one-answer-per-line protocol relies on.
// Invalid UTF-8 is replaced, because the default handler would throw here, outside the try block
// in Handle.
std::string AnswerLine(const Json& answer) {
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}
// Counts '\r' as blank, so an empty line with a Windows line ending is skipped too.
bool Blank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}
} // namespace

void AutomationDriver::Run(std::istream& in, std::ostream& out) {
    std::string line;
    bool tooLong = false;
    // quit_ is tested before reading; the other way round, the loop would block on one more line
    // after "quit".
    while (!quit_ && ReadCommandLine(in, line, tooLong)) {
        // A cut line whose kept part is all spaces still gets its refusal, so the sender is not
        // left without an answer.
        if (Blank(line) && !tooLong) continue;
        out << AnswerLine(Handle(line, tooLong)) << '\n';
        // Flushed per answer because a script usually waits for it before sending its next
        // command; a buffered answer would stall both sides.
        out.flush();
    }
}

// Seconds on the steady clock, which system time changes do not move. The value has no meaning as
// a date and serves only for differences and deadlines.
double AutomationDriver::WallClock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<Json> AutomationDriver::PollPending() {
    if (!pending_) return std::nullopt;
    // Completion is tested before the deadline, so a condition that comes true in the very frame
    // where time runs out still succeeds.
    if (pending_->done()) {
        // The answer is built before the reset, since the reset destroys the closure that builds
        // it.
        Json answer = pending_->answer();
        pending_.reset();
        return answer;
    }
    // A step or a tap leaves timesOut false and can end only through done; its deadline of 0 is
    // then never looked at.
    if (pending_->timesOut && WallClock() > pending_->deadline) {
        Json answer{{"ok", false},
                    {"error", "timed out"},
                    {"frames", engine::Time::frameCount() - pending_->startFrame}};
        pending_.reset();
        return answer;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- live mode

LiveAutomation::LiveAutomation(AutomationDriver& driver, std::function<void(const std::string&)> answer)
    : driver_(driver), answer_(std::move(answer)) {
    driver_.SetLive(true);
}

// Only queues the line under the lock. The engine is not touched here, so the calling thread need
// not be the main one.
void LiveAutomation::Push(std::string line, bool tooLong) {
    std::lock_guard lock(mutex_);
    lines_.push_back({std::move(line), tooLong});
}

void LiveAutomation::EndOfInput() {
    std::lock_guard lock(mutex_);
    ended_ = true;
}

// The answer of the finished command goes out before another line is taken, which keeps answers in
// the order of their commands. The loop then handles as many queued lines as it can in this frame,
// stopping at the first one that becomes pending.
void LiveAutomation::Frame() {
    if (auto answer = driver_.PollPending()) answer_(AnswerLine(*answer));
    while (!driver_.HasPending() && !driver_.quit()) {
        Line line;
        {
            // The lock covers the queue and ended_ alone and is released before Handle runs, so a
            // slow command does not hold up threads calling Push.
            std::lock_guard lock(mutex_);
            if (lines_.empty()) {
                // Reached only with the queue empty, so lines pushed before the end are handled
                // first. The answer to this quit is dropped because no input line asked for it.
                if (ended_) driver_.Handle(R"({"cmd":"quit"})"); // end of input quits, as headless
                return;
            }
            line = std::move(lines_.front());
            lines_.pop_front();
        }
        if (Blank(line.text) && !line.tooLong) continue;
        Json answer = driver_.Handle(line.text, line.tooLong);
        // A pending command returned null, which must not be sent; its real answer comes through
        // PollPending at the top of a later Frame.
        if (!driver_.HasPending()) answer_(AnswerLine(answer));
    }
}

// Picks the handler by exact name. Required members are checked before anything acts on the
// engine, so a malformed command leaves it as it was.
Json AutomationDriver::Dispatch(const Json& cmd) {
    auto it = cmd.find("cmd");
    if (it == cmd.end()) return Fail("missing field 'cmd'");
    if (!it->is_string()) return Fail("field 'cmd' must be a string");
    const std::string name = it->get<std::string>();
    if (name == "step") return Step(cmd);
    if (name == "wait") return WaitFor(cmd);
    if (name == "tap" || name == "press" || name == "release") return Pointer(cmd, name);
    if (name == "type") return Type(cmd);
    if (name == "key") {
        std::string key, error;
        if (!TextField(cmd, "key", key, error)) return Fail(error);
        if (key != "back") return Fail("unknown key '" + key + "' (the driver presses \"back\")");
        engine_.PressBackKey();
        return AfterNextFrame(Json{{"ok", true}, {"key", key}});
    }
    if (name == "dump") return Dump(cmd);
    if (name == "scene") return Json{{"ok", true}, {"scene", engine_.ActiveSceneName()}};
    if (name == "load") {
        std::string scene, error;
        if (!TextField(cmd, "scene", scene, error)) return Fail(error);
        if (!engine_.HasScene(scene)) return Fail("no scene named '" + scene + "'");
        engine_.LoadSceneNow(scene);
        return Json{{"ok", true}, {"scene", engine_.ActiveSceneName()}};
    }
    if (name == "logs") return Logs(cmd);
    if (name == "prefs") {
        if (!prefsProvider) return Fail("stored settings are not available");
        return Json{{"ok", true}, {"prefs", prefsProvider()}};
    }
    if (name == "call") return Call(cmd);
    if (name == "host_activity") return HostActivity(cmd);
    if (name == "host") return Host();
    if (name == "background") {
        auto on = cmd.find("on");
        if (on == cmd.end() || !on->is_boolean()) return Fail("missing boolean field 'on'");
        engine_.SetBackground(on->get<bool>());
        return Json{{"ok", true}, {"background", engine_.InBackground()}};
    }
    if (name == "screenshot") {
        std::string file, error;
        if (!TextField(cmd, "file", file, error)) return Fail(error);
        if (!screenshotter) return Fail("screenshots are not available");
        if (!screenshotter(file, error)) return Fail(error);
        return Json{{"ok", true}, {"file", file}};
    }
    if (name == "quit") {
        // Two flags are set because two loops may be running: quit_ stops the reading of commands,
        // and quitRequested passes the request on to the engine.
        quit_ = true;
        engine_.quitRequested = true;
        return Ok();
    }
    return Fail("unknown command '" + name + "'");
}

Json AutomationDriver::Step(const Json& cmd) {
    double seconds = 0, frames = 0;
    std::string error;
    // 'frames' wins when both members are given. A bad 'frames' refuses the command even beside a
    // good 'seconds', so a typing error is not silently replaced by another kind of step.
    const bool byFrames = NumberOrError(cmd, "frames", 0, MAX_STEP_FRAMES, frames, error);
    if (!byFrames && !error.empty()) return Fail(error);
    const bool bySeconds = !byFrames && NumberOrError(cmd, "seconds", 0, MAX_STEP_SECONDS, seconds, error);
    if (!byFrames && !bySeconds) return Fail(error.empty() ? "step needs 'seconds' or 'frames'" : error);
    // A closure, so that time and frame are read when the step is over, not when it is asked for.
    auto answer = [] {
        return Json{{"ok", true}, {"time", engine::Time::time()}, {"frame", engine::Time::frameCount()}};
    };
    if (live_) {
        Pending p;
        if (byFrames) {
            // The cast drops a fraction: with the counter at 100, 'frames' of 3.7 gives 103. Being
            // a fixed target, it is still met if the counter has moved past it when polled.
            const uint64_t until = engine::Time::frameCount() + static_cast<uint64_t>(frames);
            p.done = [until] { return engine::Time::frameCount() >= until; };
        } else {
            const double until = WallClock() + seconds;
            p.done = [until] { return WallClock() >= until; };
        }
        p.answer = answer;
        pending_ = std::move(p);
        // Null tells the caller that the command is pending; HasPending is what the live loop
        // actually tests.
        return nullptr;
    }
    if (byFrames) {
        engine_.StepFrames(static_cast<int>(frames));
    } else {
        engine_.Step(seconds);
    }
    return answer();
}

namespace {
// The text an object shows, from whichever of its components describes one.
std::string TextOf(const SceneObject& o) {
    for (const auto& c : o.Components()) {
        Json d = Json::object();
        c->Describe(d);
        if (auto t = d.find("text"); t != d.end() && t->is_string()) return t->get<std::string>();
    }
    return {};
}
} // namespace

Json AutomationDriver::WaitFor(const Json& cmd) {
    std::string logFragment, path, text;
    const bool byLog = cmd.contains("log") && cmd["log"].is_string();
    if (byLog) logFragment = cmd["log"].get<std::string>();
    const bool byText =
        cmd.contains("path") && cmd["path"].is_string() && cmd.contains("text") && cmd["text"].is_string();
    if (byText) {
        path = cmd["path"].get<std::string>();
        text = cmd["text"].get<std::string>();
    }
    // With 'log' as well as 'path' and 'text' given, either condition ends the wait. A member that
    // is not a string counts as absent.
    if (!byLog && !byText) return Fail("wait needs 'log', or 'path' and 'text'");
    double timeout = 10;
    std::string error;
    // An absent 'timeout' leaves the 10 seconds set above, so only a false result with an error
    // text refuses the command.
    if (!NumberOrError(cmd, "timeout", 0, MAX_STEP_SECONDS, timeout, error) && !error.empty())
        return Fail(error);
    // Taken before any frame runs, so the log search starts from this point and an older line with
    // the same fragment is not meant to end the wait.
    const uint64_t from = Log::LastSeq();
    const auto start = std::chrono::steady_clock::now();
    // Captures its strings by value because in live mode it outlives this call. The path is
    // resolved anew at each test, so an object created or replaced during the wait is found.
    auto met = [this, byLog, byText, logFragment, path, text, from] {
        if (byLog && Log::Contains(logFragment, from)) return true;
        if (byText) {
            const SceneObject* o = Resolve(path);
            if (o && TextOf(*o) == text) return true;
        }
        return false;
    };
    if (live_) {
        Pending p;
        p.startFrame = engine::Time::frameCount();
        p.done = met;
        p.timesOut = true;
        p.deadline = WallClock() + timeout;
        p.answer = [startFrame = p.startFrame] {
            return Json{{"ok", true},
                        {"frames", engine::Time::frameCount() - startFrame},
                        {"time", engine::Time::time()}};
        };
        pending_ = std::move(p);
        return nullptr;
    }
    uint64_t frames = 0;
    // Tested before the first step, so a text that already matches answers with 0 frames. The time
    // limit is real time even though the frames are virtual, so it bounds how long the caller
    // waits and not how far the app advances.
    while (!met()) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeout) return Json{{"ok", false}, {"error", "timed out"}, {"frames", frames}};
        engine_.StepFrames(1);
        ++frames;
    }
    return Json{{"ok", true}, {"frames", frames}, {"time", engine::Time::time()}};
}

// Prefers an active object and falls back to a search that includes inactive ones, so an inactive
// object cannot hide an active one with the same path.
SceneObject* AutomationDriver::Resolve(const std::string& path) const {
    if (SceneObject* o = engine_.Find(path)) return o;
    return engine_.Find(path, true);
}

// Coordinates win over 'path' when both x and y are present. With just one of them, the point
// comes from 'path'; a bad coordinate refuses the command outright.
bool AutomationDriver::PointOf(const Json& cmd, Vec2& p, std::string& error) const {
    double x = 0, y = 0;
    const bool hasX = NumberOrError(cmd, "x", -MAX_COORDINATE, MAX_COORDINATE, x, error);
    if (!hasX && !error.empty()) return false;
    const bool hasY = NumberOrError(cmd, "y", -MAX_COORDINATE, MAX_COORDINATE, y, error);
    if (!hasY && !error.empty()) return false;
    if (hasX && hasY) {
        // The range check to one million either way keeps the narrowing to float within bounds.
        p = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }
    std::string path;
    if (!TextField(cmd, "path", path, error)) {
        error = "needs 'path', or 'x' and 'y'";
        return false;
    }
    // Pointer input needs an active object, so Resolve is not used; the second search only decides
    // which error to give.
    const SceneObject* o = engine_.Find(path);
    if (!o) {
        error = engine_.Find(path, true) ? "object '" + path + "' is not active"
                                         : "no such object '" + path + "'";
        return false;
    }
    if (auto* rt = o->rectTransform()) {
        p = rt->WorldRect().Center();
    } else {
        p = o->Position();
    }
    return true;
}

Json AutomationDriver::Pointer(const Json& cmd, const std::string& kind) {
    Vec2 p;
    std::string error;
    if (!PointOf(cmd, p, error)) return Fail(error);
    // The hit is looked up before the event is queued, so the answer names what lay under the
    // point when the command arrived, not what the tap brought up.
    const SceneObject* hit = engine_.RaycastAt(p);
    if (kind == "tap") {
        engine_.Tap(p);
    } else {
        engine_.QueuePointer(
            {kind == "press" ? engine::PointerAction::Down : engine::PointerAction::Up, 0, p});
    }
    Json out{{"ok", true}, {"x", p.x}, {"y", p.y}};
    // The path is copied out here, before a frame runs, because that frame may destroy the object.
    out["hit"] = hit ? Json(hit->Path()) : Json(nullptr);
    return AfterNextFrame(std::move(out)); // the input phase of the next frame delivers it
}

// Gives input one frame to take effect before the sender hears back, so the next command sees its
// result. Headless, that frame is stepped here; live, the answer is kept until the frame counter
// has grown by one.
Json AutomationDriver::AfterNextFrame(Json answer) {
    if (!live_) {
        engine_.StepFrames(1);
        return answer;
    }
    Pending p;
    const uint64_t until = engine::Time::frameCount() + 1;
    p.done = [until] { return engine::Time::frameCount() >= until; };
    p.answer = [answer = std::move(answer)] { return answer; };
    pending_ = std::move(p);
    return nullptr;
}

Json AutomationDriver::Type(const Json& cmd) {
    std::string path, text, error;
    if (!TextField(cmd, "path", path, error) || !TextField(cmd, "text", text, error)) return Fail(error);
    SceneObject* o = engine_.Find(path);
    if (!o) return Fail("no such object '" + path + "'");
    auto* field = o->GetComponent<engine::InputField>();
    if (!field) return Fail("object '" + path + "' does not take typed text");
    // Refused here so that the sender gets a reason, rather than an answer showing a field that
    // did not change.
    if (!field->IsInteractable()) return Fail("the field '" + path + "' is not interactable");
    // Typing goes where a player's keyboard would: into the focused field.
    field->ActivateInputField();
    engine::TypeText(engine_, text);
    if (live_) {
        // The live answer is built in a later frame, when the field may have been destroyed; the
        // Ref is tested first and a plain failure is sent if it is empty.
        Ref<engine::InputField> f(field);
        Pending p;
        const uint64_t until = engine::Time::frameCount() + 1;
        p.done = [until] { return engine::Time::frameCount() >= until; };
        p.answer = [f] { return f ? Json{{"ok", true}, {"text", f->text()}} : Fail("the field has gone"); };
        pending_ = std::move(p);
        return nullptr;
    }
    engine_.StepFrames(1);
    return Json{{"ok", true}, {"text", field->text()}};
}

// Describes an object and, by recursion, its children. Default values are left out to keep dumps
// small: no tag when "Untagged", no scale at {1, 1}, no "children" key when there are none.
Json AutomationDriver::DumpObject(const SceneObject& o) {
    Json j{{"name", o.name}, {"active", o.activeSelf()}, {"activeInHierarchy", o.activeInHierarchy()}};
    if (o.tag != "Untagged") j["tag"] = o.tag;
    j["position"] = VecJson(o.Position());
    if (auto* rt = o.rectTransform()) {
        const auto r = rt->WorldRect();
        j["rect"] = Json::array({std::round(r.x * 100) / 100, std::round(r.y * 100) / 100,
                                 std::round(r.w * 100) / 100, std::round(r.h * 100) / 100});
    }
    if (o.LocalScale() != Vec2{1, 1}) j["scale"] = VecJson(o.LocalScale());
    Json comps = Json::array();
    for (const auto& c : o.Components()) {
        if (c->IsDestroyPending()) continue;
        comps.push_back(c->TypeName());
        Json d = Json::object();
        c->Describe(d);
        // Component descriptions are merged flat into the object, so when two components describe
        // the same key, the later one wins.
        for (auto& [k, v] : d.items())
            j[k] = v;
        if (!c->enabled()) j["disabled"].push_back(c->TypeName());
    }
    // Set after the merge, so a component that describes a "components" key cannot replace this
    // list.
    j["components"] = comps;
    if (o.ChildCount()) {
        Json kids = Json::array();
        for (const auto& ch : o.Children())
            if (!ch->IsDestroyPending()) kids.push_back(DumpObject(*ch));
        j["children"] = kids;
    }
    return j;
}

Json AutomationDriver::Dump(const Json& cmd) {
    Json out{{"ok", true}, {"scene", engine_.ActiveSceneName()}};
    if (cmd.contains("path")) {
        if (!cmd["path"].is_string()) return Fail("field 'path' must be a string");
        // Goes through Resolve, so an inactive object can be dumped. With 'path' the tree is one
        // object; without it, the tree is an array of roots.
        const SceneObject* o = Resolve(cmd["path"].get<std::string>());
        if (!o) return Fail("no such object '" + cmd["path"].get<std::string>() + "'");
        out["tree"] = DumpObject(*o);
        return out;
    }
    Json roots = Json::array();
    for (SceneObject* r : engine_.Roots()) {
        Json d = DumpObject(*r);
        if (r->IsPersistent()) d["persistent"] = true;
        roots.push_back(std::move(d));
    }
    out["tree"] = roots;
    return out;
}

Json AutomationDriver::Logs(const Json& cmd) {
    // Without 'from' the listing continues where earlier ones stopped; with it, older lines can be
    // read again.
    uint64_t from = logCursor_;
    double f = 0;
    std::string error;
    if (NumberOrError(cmd, "from", 0, MAX_LOG_SEQ, f, error)) {
        from = static_cast<uint64_t>(f);
    } else if (!error.empty()) {
        return Fail(error);
    }
    Json lines = Json::array();
    // Stays at the starting point when there are no lines, so 'last' is a usable number even for
    // an empty listing.
    uint64_t last = from;
    for (const auto& l : Log::Since(from)) {
        lines.push_back(Json{{"seq", l.seq}, {"level", engine::LevelName(l.level)}, {"text", l.text}});
        last = l.seq;
    }
    logCursor_ = std::max(logCursor_, last);
    return Json{{"ok", true}, {"lines", lines}, {"last", last}};
}

Json AutomationDriver::Call(const Json& cmd) {
    std::string object, method, error;
    if (!TextField(cmd, "object", object, error) || !TextField(cmd, "method", method, error))
        return Fail(error);
    std::string arg;
    if (cmd.contains("arg")) {
        // A string goes without its JSON quotes, while the number 5 arrives as the text 5. No
        // 'arg' at all is passed as an empty string.
        if (cmd["arg"].is_string())
            arg = cmd["arg"].get<std::string>();
        else
            arg = cmd["arg"].dump(); // a host passes text; an object argument goes as its JSON
    }
    // Delivered the way a host app delivers: through the platform to the named object.
    SceneObject* o = engine_.Find(object);
    // Looked up first only to tell a missing object from a missing method; the delivery itself
    // goes by name.
    if (!o) return Fail("no such object '" + object + "'");
    if (!engine::Platform::Current().SendToObject(object, method, arg))
        return Fail("object '" + object + "' has no method '" + method + "'");
    return Ok();
}

// Only a literal false in 'on' removes the activity; any other value, or none, installs a new one.
// The driver shares ownership of it to read its record later in Host.
Json AutomationDriver::HostActivity(const Json& cmd) {
    auto* desktop = dynamic_cast<engine::DesktopPlatform*>(&engine::Platform::Current());
    if (!desktop) return Fail("the platform takes no host activity");
    if (cmd.contains("on") && cmd["on"].is_boolean() && !cmd["on"].get<bool>()) {
        desktop->InstallActivity(nullptr);
        activity_.reset();
        return Ok();
    }
    std::string name = "HostActivity";
    if (cmd.contains("name") && cmd["name"].is_string()) name = cmd["name"].get<std::string>();
    activity_ = std::make_shared<engine::RecordingActivity>(name);
    desktop->InstallActivity(activity_);
    return Json{{"ok", true}, {"activity", name}};
}

Json AutomationDriver::Host() {
    auto* desktop = dynamic_cast<engine::DesktopPlatform*>(&engine::Platform::Current());
    if (!desktop) return Fail("the platform records nothing");
    Json calls = Json::array();
    for (const auto& c : desktop->HostCalls())
        calls.push_back(Json{{"class", c.className}, {"method", c.method}, {"args", c.args}});
    Json started = Json::array();
    // Lists the starts recorded by the current activity, so replacing or removing it drops the
    // earlier ones from the answer, while the calls come from the platform.
    if (activity_)
        for (const auto& i : activity_->started)
            started.push_back(Json{{"activity", i.activityClass}, {"extras", i.extras}});
    return Json{{"ok", true}, {"calls", calls}, {"started", started}};
}

} // namespace app
