/*
 * Gives game code frame time and process settings without an engine at hand. Each call looks up
 * the current engine; with none, readers return a neutral default such as 0 seconds, scale 1 or 60
 * frames per second, and setters do nothing.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"

namespace engine {

namespace {
TimeState* State() {
    auto* e = Engine::Current();
    return e ? &e->time() : nullptr;
}
} // namespace

float Time::deltaTime() {
    return State() ? State()->deltaTime : 0.0f;
}
float Time::unscaledDeltaTime() {
    return State() ? State()->unscaledDeltaTime : 0.0f;
}
double Time::time() {
    return State() ? State()->time : 0.0;
}
double Time::unscaledTime() {
    return State() ? State()->unscaledTime : 0.0;
}
double Time::realtimeSinceStartup() {
    auto* e = Engine::Current();
    // Asks the clock directly instead of reading the value stored for the frame.
    return e ? e->clock().Now() : 0.0;
}
float Time::timeScale() {
    return State() ? State()->timeScale : 1.0f;
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0.
    if (auto* s = State()) s->timeScale = scale < 0 ? 0 : scale;
}
uint64_t Time::frameCount() {
    return State() ? State()->frameCount : 0;
}

int Application::targetFrameRate() {
    auto* e = Engine::Current();
    return e ? e->targetFrameRate : 60;
}
void Application::SetTargetFrameRate(int fps) {
    if (auto* e = Engine::Current()) e->targetFrameRate = fps;
}
bool Application::isPaused() {
    auto* e = Engine::Current();
    return e && e->InBackground();
}

} // namespace engine
