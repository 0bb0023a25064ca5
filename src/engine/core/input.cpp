// The frame's input phase: queued pointer events go to the topmost raycast target's handler
// (press, exit, release, click), and back-key presses are heard by onBackKey.
#include "engine/core/engine.h"
#include "engine/core/raycast.h"

#include <atomic>
#include <vector>

namespace engine {

void Engine::QueuePointer(PointerInput input) {
    pointerQueue_.push_back(input);
}

void Engine::Tap(Vec2 p) {
    // Both events use pointer id 0, which ProcessInput accepts even when multi-touch is off, and
    // the queue keeps the press ahead of its release.
    QueuePointer({PointerAction::Down, 0, p});
    QueuePointer({PointerAction::Up, 0, p});
}

namespace {
// Null until a raycaster is installed. RaycastAt then reports no hit, so presses find no handler.
std::atomic<Raycaster> g_raycaster{nullptr};
} // namespace

void InstallRaycaster(Raycaster raycaster) {
    g_raycaster.store(raycaster, std::memory_order_relaxed);
}

SceneObject* Engine::RaycastAt(Vec2 p) const {
    const Raycaster raycaster = g_raycaster.load(std::memory_order_relaxed);
    return raycaster ? raycaster(*this, p) : nullptr;
}

namespace {
// The object that takes pointer events for a hit: the hit object or its nearest parent
// with a component that wants them.
SceneObject* PointerHandler(SceneObject* hit) {
    // Starts at the hit object itself, so a hit on a label inside a button climbs to the button
    // when the label has no active component that wants pointers.
    for (SceneObject* o = hit; o; o = o->Parent())
        for (auto& c : o->Components())
            if (c->WantsPointer() && c->isActiveAndEnabled()) return o;
    return nullptr;
}

// Children count as inside, so a pointer that slides from a handler's own area onto one of its
// children has not left it.
bool Within(SceneObject* hit, SceneObject* handler) {
    return hit && (hit == handler || hit->IsChildOf(handler));
}
} // namespace

void Engine::DispatchPointer(SceneObject* target, const PointerEvent& ev,
                             void (Component::*hook)(const PointerEvent&)) {
    if (!target) return;
    // A hook may change or destroy the target's components, so the loop below runs over references
    // gathered beforehand and tests each one again just before its call.
    std::vector<Ref<Component>> comps;
    for (auto& c : target->components_)
        if (c->WantsPointer()) comps.emplace_back(c.get());
    for (auto& c : comps)
        if (c && c->isActiveAndEnabled()) (c.get()->*hook)(ev);
}

void Engine::ProcessInput() {
    while (!pointerQueue_.empty()) {
        // Copied and popped before any hook runs; an event that a hook queues joins the back and
        // is handled in this same pass.
        const PointerInput in = pointerQueue_.front();
        pointerQueue_.pop_front();
        if (!multiTouchEnabled && in.pointerId != 0) continue;
        switch (in.action) {
        case PointerAction::Down: {
            SceneObject* handler = PointerHandler(RaycastAt(in.position));
            if (!handler) {
                // A press that lands on no handler also forgets this pointer's earlier press, so
                // the coming release cannot click the old object.
                presses_.erase(in.pointerId);
                break;
            }
            // The life block is kept instead of a plain pointer, so later events can see through a
            // null obj that the target has gone.
            presses_[in.pointerId] = {handler->LifeBlock(), in.position, true};
            DispatchPointer(handler, {in.pointerId, in.position, in.position}, &Component::OnPointerDown);
            break;
        }
        case PointerAction::Move: {
            auto it = presses_.find(in.pointerId);
            // Nothing sets inside back to true during a press: the exit is sent once, and sliding
            // back in does not bring the click back.
            if (it == presses_.end() || !it->second.inside) break;
            auto* handler = static_cast<SceneObject*>(it->second.target->obj);
            if (!handler) break;
            if (!Within(RaycastAt(in.position), handler)) {
                it->second.inside = false;
                DispatchPointer(handler, {in.pointerId, in.position, it->second.pressPosition},
                                &Component::OnPointerExit);
            }
            break;
        }
        case PointerAction::Up: {
            auto it = presses_.find(in.pointerId);
            if (it == presses_.end()) break;
            // Copied and erased before the hooks, so the press is over on every path out of this
            // case.
            Press press = it->second;
            presses_.erase(it);
            auto* handler = static_cast<SceneObject*>(press.target->obj);
            if (!handler || handler->IsDestroyPending()) break;
            const PointerEvent ev{in.pointerId, in.position, press.pressPosition};
            // The release point is tested again because no Move need have come before it. A press
            // on a button released elsewhere with no Move between gets exit, then up, and no
            // click.
            const bool inside = press.inside && Within(RaycastAt(in.position), handler);
            if (press.inside && !inside) DispatchPointer(handler, ev, &Component::OnPointerExit);
            DispatchPointer(handler, ev, &Component::OnPointerUp);
            // OnPointerUp may have destroyed the object, which would leave handler dangling, so
            // the life block is asked again.
            if (inside && press.target->obj) DispatchPointer(handler, ev, &Component::OnPointerClick);
            break;
        }
        }
    }
    for (; backKeyPresses_ > 0; --backKeyPresses_)
        onBackKey.Invoke();
}

} // namespace engine
