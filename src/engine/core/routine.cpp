/*
 * Steps coroutines on behalf of the engine: a task registers itself for its lifetime, Resume runs
 * its innermost coroutine up to the next suspension, and the wait functions describe when it may
 * go on. Waits hold absolute times and frame numbers, read when the awaiter is made.
 */
#include "engine/core/routine.h"

#include "engine/core/engine.h"
#include "engine/io/log.h"

#include <exception>

namespace engine {

RoutineTask::RoutineTask(Component* o, std::coroutine_handle<> r, PromiseBase* rootPromise)
    : owner(o), root(r), current(rootPromise), engine(&o->gameObject().engine()) {
    // Nested routines copy this pointer from their caller when awaited, so setting it on the root
    // is enough.
    rootPromise->task = this;
    engine->RegisterTask(this);
}

RoutineTask::~RoutineTask() {
    engine->UnregisterTask(this);
    // Destroying the root frame destroys the frames of the routines it awaits as well.
    if (root) root.destroy();
}

void RoutineTask::Resume() {
    if (finished || running || !current) return;
    running = true;
    // Cleared before resuming, because the coroutine stores its next wait as it suspends; clearing
    // afterwards would erase it.
    current->wait = {};
    current->self.resume();
    running = false;
}

void LogRoutineFailure() {
    try {
        // Rethrows the exception being handled to learn its type, so call this only from within a
        // handler.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("Routine stopped by an unknown exception");
    }
}

namespace detail {
double NowGameTime() {
    return Time::time();
}
double NowRealTime() {
    return Time::realtimeSinceStartup();
}
uint64_t NowFrame() {
    return Time::frameCount();
}
bool InEndOfFramePhase() {
    auto* e = Engine::Current();
    return e && e->InEndOfFramePhase();
}
} // namespace detail

WaitAwaiter Wait(double seconds) {
    return {{WaitKind::GameTime, detail::NowGameTime() + seconds, detail::NowFrame() + 1, nullptr}};
}

WaitAwaiter WaitRealtime(double seconds) {
    return {{WaitKind::RealTime, detail::NowRealTime() + seconds, detail::NowFrame() + 1, nullptr}};
}

WaitAwaiter NextFrame() {
    return {{WaitKind::Frame, 0, detail::NowFrame() + 1, nullptr}};
}

WaitAwaiter EndOfFrame() {
    // Asked in frame 10 before the end phase, this gives 10; during it, 11.
    const uint64_t frame = detail::NowFrame() + (detail::InEndOfFramePhase() ? 1 : 0);
    return {{WaitKind::EndOfFrame, 0, frame, nullptr}};
}

} // namespace engine
