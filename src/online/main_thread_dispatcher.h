// Hands work that finishes on another thread (a sign-in continuation) back to the main thread:
// any thread may Enqueue, and every frame the dispatcher runs what was queued, in order.
#pragma once

#include <functional>

#include "engine/core/object.h"

namespace engine {
class Engine;
}

class MainThreadDispatcher : public engine::Component {
public:
    static constexpr const char* OBJECT_NAME = "MainThreadDispatcher";

    // The single instance, created on first use as a persistent scene object named
    // "MainThreadDispatcher". Main thread only; null when no engine is running.
    static MainThreadDispatcher* Instance();
    // The same in a given engine.
    static MainThreadDispatcher* Ensure(engine::Engine& engine);
    // Any thread. The action runs on the main thread in the dispatcher's next frame; actions
    // queued before the dispatcher exists wait for it.
    static void Enqueue(std::function<void()> action);

    const char* TypeName() const override { return "MainThreadDispatcher"; }
    void Awake() override;
    void Update() override;
};
