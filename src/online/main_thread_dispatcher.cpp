/*
 * Drains the engine's main-thread queue once per frame through a single component. Enqueue goes
 * straight to that queue and does not touch the component, while Instance and Ensure see to it
 * that one exists to do the draining.
 */
#include "online/main_thread_dispatcher.h"

#include "engine/core/dispatcher.h"
#include "engine/core/engine.h"

namespace {

// A function-local static is built on first use, so no initialization order between source files
// matters.
engine::Ref<MainThreadDispatcher>& Slot() {
    static engine::Ref<MainThreadDispatcher> slot;
    return slot;
}

} // namespace

MainThreadDispatcher* MainThreadDispatcher::Instance() {
    if (auto* live = Slot().get(); live && !live->IsDestroyPending()) return live;
    engine::Engine* eng = engine::Engine::Current();
    return eng ? Ensure(*eng) : nullptr;
}

MainThreadDispatcher* MainThreadDispatcher::Ensure(engine::Engine& eng) {
    if (auto* live = Slot().get(); live && !live->IsDestroyPending()) return live;
    engine::SceneObject* obj = eng.CreateObject(OBJECT_NAME);
    auto* dispatcher = obj->AddComponent<MainThreadDispatcher>();
    // Awake fills the slot; if another component holds it, the new one is not handed out.
    return Slot().get() == dispatcher ? dispatcher : nullptr;
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    engine::MainThreadQueue::Main().Enqueue(std::move(action));
}

void MainThreadDispatcher::Awake() {
    engine::ClaimSingleInstance(this, Slot());
}

void MainThreadDispatcher::Update() {
    // Actions queued by the ones running now wait for the next frame, so a self-requeuing
    // action cannot hold the frame.
    engine::MainThreadQueue::Main().Drain();
}
