// The engine: owns the object tree of the active scene and of the persistent area, the
// scene builders, the clock, the routines, the trigger contacts and the pointer input, and
// runs one frame per Tick() in a fixed, documented order.
#pragma once

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/trigger.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

enum class PointerAction { Down, Up, Move };

struct PointerInput {
    PointerAction action = PointerAction::Down;
    int pointerId = 0;
    Vec2 position; // canvas units
};

using SceneBuilder = std::function<void(Engine&)>;

class Engine {
public:
    explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<VirtualClock>());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that game code talks to through the free functions below.
    static Engine* Current();

    // ---- frames
    void Tick();
    // Virtual clock only: advances `seconds` in frames of 1/60 s (the last one shorter).
    void Step(double seconds);
    void StepFrames(int frames);
    Clock& clock() { return *clock_; }
    VirtualClock* virtualClock() { return virtualClock_; }
    TimeState& time() { return time_; }
    int targetFrameRate = 60;

    // ---- scenes
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return builders_.count(name) != 0; }
    std::vector<std::string> SceneNames() const;
    // Takes effect at the end of the frame (or at once when called between frames by LoadSceneNow).
    void LoadScene(const std::string& name);
    bool LoadSceneNow(const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene_; }
    bool SceneLoadPending() const { return !pendingScene_.empty(); }
    int AddSceneLoadedListener(std::function<void(const std::string&)> fn);
    void RemoveSceneLoadedListener(int id);

    // ---- objects
    SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
    // Deferred to the end of the frame, or to `delaySeconds` of game time from now.
    void Destroy(Object* obj, double delaySeconds = 0);
    void DontDestroyOnLoad(SceneObject* obj);
    // A copy of `original` and everything below it, under `parent` (a root when null).
    SceneObject* Instantiate(const SceneObject* original, SceneObject* parent = nullptr);
    // Root objects of the active scene, then of the persistent area.
    std::vector<SceneObject*> Roots() const;
    SceneObject& SceneRoot() { return *sceneRoot_; }
    SceneObject& PersistentRoot() { return *persistentRoot_; }

    // By name or path ("Canvas/Panel/Button"); active objects only unless asked.
    SceneObject* Find(std::string_view path, bool includeInactive = false) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto* root : Roots())
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* root : Roots())
            for (auto* t : root->GetComponentsInChildren<T>(includeInactive))
                out.push_back(t);
        return out;
    }
    // Every live object, parents first (active scene, then persistent area).
    void VisitAll(const std::function<void(SceneObject&)>& fn) const;
    size_t ObjectCount() const;

    // ---- input (queued, handled in the next frame's input phase)
    void QueuePointer(PointerInput input);
    void Tap(Vec2 canvasPoint);
    bool multiTouchEnabled = true;
    // The object that the topmost raycast target under the point belongs to.
    SceneObject* RaycastAt(Vec2 canvasPoint) const;
    // The platform's back key (Escape on a desktop): onBackKey hears it in the next frame's
    // input phase, so that the screen on show can offer its own way back.
    void PressBackKey() { ++backKeyPresses_; }
    Event<> onBackKey;

    // ---- application state
    // Tells every component (OnApplicationPause). While in the background Tick runs only the
    // frame services: no game time passes and no component runs, as on a phone.
    void SetBackground(bool inBackground);
    bool InBackground() const { return background_; }
    bool quitRequested = false;

    // ---- drawing: the window front end installs its draw step; headless runs draw nothing
    void SetDrawHook(std::function<void(Engine&)> fn) { drawHook_ = std::move(fn); }
    // ---- services polled once per frame before input (HTTP, socket queues, dispatcher)
    int AddFrameService(std::function<void()> fn);
    void RemoveFrameService(int id);

    // ---- internals used by components and routines
    void RegisterTask(RoutineTask* t);
    void UnregisterTask(RoutineTask* t);
    size_t TaskCount() const;
    void OnComponentAttached(Component* c);
    bool InEndOfFramePhase() const { return inEndOfFrame_; }
    // Non-zero while the engine reads many transforms with no game code running between
    // (the trigger shapes): world matrices and sizes are then worked out once per object.
    uint64_t TransformSnapshot() const { return transformSnapshot_; }

private:
    enum class RoutinePhase { Update, EndOfFrame };
    void RunStarts();
    void RunUpdates();
    void RunRoutines(RoutinePhase phase);
    void ProcessInput(); // input.cpp
    void RunFrameServices();
    void ProcessTriggers(); // trigger_sweep.cpp
    void ProcessDestroys();
    void DestroyObjectNow(SceneObject* obj);
    void DestroyComponentNow(Component* c);
    void TearDownComponents(SceneObject& obj);
    void DoLoadScene(const std::string& name);
    void CompactLists();
    // Takes a component that is going away out of the frame's lists; a trigger area's
    // contacts end there, with exit calls to the areas that stay.
    void ForgetComponent(Component* c);
    // A going area's part of that (trigger_sweep.cpp, beside the sweep that made the contacts).
    void ForgetTriggerArea(TriggerArea* area);
    void DispatchPointer(SceneObject* target, const PointerEvent& ev,
                         void (Component::*hook)(const PointerEvent&));
    std::unique_ptr<SceneObject> CloneTree(const SceneObject& src, detail::CloneContext& ctx,
                                           std::vector<std::pair<const SceneObject*, SceneObject*>>& pairs);

    std::unique_ptr<Clock> clock_;
    VirtualClock* virtualClock_ = nullptr;
    TimeState time_;
    double lastClock_ = 0;
    bool inEndOfFrame_ = false;
    bool inTick_ = false;

    std::unique_ptr<SceneObject> sceneRoot_;
    std::unique_ptr<SceneObject> persistentRoot_;
    std::map<std::string, SceneBuilder> builders_;
    std::string activeScene_;
    std::string pendingScene_;
    std::map<int, std::function<void(const std::string&)>> sceneListeners_;
    int nextListenerId_ = 1;

    std::vector<Component*> components_;     // every attached component, in attach order
    std::vector<Component*> updaters_;       // those among them that may have an Update
    std::vector<Component*> unstarted_;      // those among them that have not started yet
    std::vector<RoutineTask*> tasks_;        // null slots are compacted at the end of the frame
    std::vector<TriggerArea*> triggerAreas_; // the trigger areas among components_, same rule
    bool listsDirty_ = false;                // a slot of one of the lists above was emptied
    bool triggerSetChanged_ = false;         // an area was attached or has gone since the last sweep
    uint64_t transformSnapshot_ = 0;
    uint64_t snapshotCounter_ = 0;
    struct PendingDestroy {
        std::shared_ptr<Object::Life> target;
        double due;
    };
    std::vector<PendingDestroy> destroys_;

    std::deque<PointerInput> pointerQueue_;
    struct Press {
        std::shared_ptr<Object::Life> target; // the object that took the press
        Vec2 pressPosition;
        bool inside = true;
    };
    std::map<int, Press> presses_;
    int backKeyPresses_ = 0;

    struct Contact {
        std::shared_ptr<Object::Life> a, b; // trigger areas
        bool touching = true;
    };
    std::map<std::pair<const Object::Life*, const Object::Life*>, Contact> contacts_;
    struct TriggerScratch { // the trigger phase's working lists, kept between frames
        std::vector<TriggerArea*> areas, lastAreas;
        std::vector<TriggerArea::WorldShape> shapes, lastShapes;
        std::vector<size_t> byX;
        std::vector<std::pair<size_t, size_t>> pairs;
        std::vector<std::pair<const Object::Life*, const Object::Life*>> touching;
    } triggerScratch_;

    bool background_ = false;
    std::function<void(Engine&)> drawHook_;
    std::map<int, std::function<void()>> services_;
    int nextServiceId_ = 1;
};

// ---- the free functions the game code calls (on the current engine)
SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
SceneObject* Find(std::string_view path, bool includeInactive = false);
void Destroy(Object* obj, double delaySeconds = 0);
void DontDestroyOnLoad(SceneObject* obj);
SceneObject* Instantiate(const SceneObject* original, SceneObject* parent = nullptr);
void LoadScene(const std::string& name);
std::string ActiveSceneName();
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto* e = Engine::Current();
    return e ? e->FindObjectOfType<T>(includeInactive) : nullptr;
}

template <class T>
bool ClaimSingleInstance(T* self, Ref<T>& slot, bool persistent) {
    T* live = slot.get();
    if (live && live != self && !live->IsDestroyPending()) {
        self->gameObject().engine().Destroy(&self->gameObject());
        return false;
    }
    slot = self;
    if (persistent) self->gameObject().engine().DontDestroyOnLoad(&self->gameObject());
    return true;
}

} // namespace engine
