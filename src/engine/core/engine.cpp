#include "engine/core/engine.h"

#include "engine/core/canvas_group.h"
#include "engine/core/dispatcher.h"
#include "engine/core/rect_transform.h"
#include "engine/core/trigger.h"
#include "engine/io/log.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {
Engine* g_current = nullptr;
constexpr double FRAME = 1.0 / 60.0;
constexpr double TIME_EPSILON = 1e-9;
} // namespace

Engine* Engine::Current() {
    return g_current;
}

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
    virtualClock_ = dynamic_cast<VirtualClock*>(clock_.get());
    sceneRoot_ = std::make_unique<SceneObject>(*this, "<scene>");
    sceneRoot_->isHiddenRoot_ = true;
    persistentRoot_ = std::make_unique<SceneObject>(*this, "<persistent>");
    persistentRoot_->isHiddenRoot_ = true;
    lastClock_ = clock_->Now();
    g_current = this;
}

Engine::~Engine() {
    Engine* previous = g_current;
    g_current = this; // hooks that run during teardown still find their engine
    for (SceneObject* root : {sceneRoot_.get(), persistentRoot_.get()}) {
        std::vector<SceneObject*> kids;
        for (auto& ch : root->children_)
            kids.push_back(ch.get());
        for (SceneObject* k : kids)
            DestroyObjectNow(k);
    }
    sceneRoot_.reset();
    persistentRoot_.reset();
    g_current = previous == this ? nullptr : previous;
}

// ---------------------------------------------------------------- the frame

void Engine::Tick() {
    g_current = this;
    // In the background a phone runs no frames: the game's time stands still and nothing of the
    // scene runs. Only the frame services do (the automation driver, the quit check), and work
    // handed over by other threads waits for the way back.
    if (background_) {
        RunFrameServices();
        return;
    }
    inTick_ = true;

    // Time: the clock's step since the last frame, capped so a long stall does not
    // become one huge game step; the time scale applies to game time only.
    const double now = clock_->Now();
    const double raw = std::max(0.0, now - lastClock_);
    lastClock_ = now;
    time_.frameCount += 1;
    time_.unscaledDeltaTime = static_cast<float>(std::min<double>(raw, time_.maximumDeltaTime));
    time_.deltaTime = time_.unscaledDeltaTime * time_.timeScale;
    time_.unscaledTime += time_.unscaledDeltaTime;
    time_.time += time_.deltaTime;
    time_.realtimeSinceStartup = now;

    // Services that bring outside events onto the main thread: the main-thread queue
    // (work handed over by other threads), then HTTP completions, socket queues and the like.
    MainThreadQueue::Main().Drain();
    RunFrameServices();

    // Pointer input: presses, releases and clicks on the topmost raycast target.
    ProcessInput();

    // Trigger contacts: enter, stay and exit for overlapping areas.
    ProcessTriggers();

    // Start of components that have not run a frame yet.
    RunStarts();

    // Update of every enabled component on an active object.
    RunUpdates();

    // Routines whose wait is over (time, frames, conditions, operations).
    RunRoutines(RoutinePhase::Update);

    // Drawing (window front end only).
    if (drawHook_) drawHook_(*this);

    // End-of-frame routines.
    inEndOfFrame_ = true;
    RunRoutines(RoutinePhase::EndOfFrame);
    inEndOfFrame_ = false;

    // Deferred destroys, then a pending scene load; then tidy the lists.
    ProcessDestroys();
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        DoLoadScene(name);
    }
    CompactLists();
    inTick_ = false;
}

void Engine::Step(double seconds) {
    if (!virtualClock_) {
        Log::Warning("Engine::Step needs the virtual clock; ticking once");
        Tick();
        return;
    }
    while (seconds > TIME_EPSILON) {
        const double dt = std::min(FRAME, seconds);
        virtualClock_->Advance(dt);
        seconds -= dt;
        Tick();
    }
}

void Engine::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (virtualClock_) virtualClock_->Advance(FRAME);
        Tick();
    }
}

void Engine::RunStarts() {
    const size_t n = unstarted_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = unstarted_[i];
        if (!c || !c->awoken_ || !c->isActiveAndEnabled()) continue;
        unstarted_[i] = nullptr;
        listsDirty_ = true;
        c->started_ = true;
        c->Start();
    }
}

void Engine::RunUpdates() {
    // Components attached during this phase start next frame: the count is fixed here.
    const size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
        c->Update();
        // Still listed means still alive; the base Update marks a component with none.
        if (updaters_[i] == c && c->updateless_) {
            updaters_[i] = nullptr;
            listsDirty_ = true;
        }
    }
}

void Engine::RunRoutines(RoutinePhase phase) {
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineTask* t = tasks_[i];
        if (!t || t->running || t->finished || t->stopRequested || !t->current) continue;
        const WaitState& w = t->current->wait;
        const uint64_t frame = time_.frameCount;
        bool due = false;
        if (phase == RoutinePhase::EndOfFrame) {
            due = w.kind == WaitKind::EndOfFrame && frame >= w.frame;
        } else {
            switch (w.kind) {
            case WaitKind::None:
                due = false;
                break; // not yet suspended on anything known
            case WaitKind::Frame:
                due = frame >= w.frame;
                break;
            case WaitKind::GameTime:
                due = frame >= w.frame && time_.time + TIME_EPSILON >= w.until;
                break;
            case WaitKind::RealTime:
                due = frame >= w.frame && time_.realtimeSinceStartup + TIME_EPSILON >= w.until;
                break;
            case WaitKind::Until:
                due = frame >= w.frame && (!w.predicate || w.predicate());
                break;
            case WaitKind::EndOfFrame:
                due = false;
                break;
            }
        }
        if (!due) continue;
        // Keep the task alive across its own resume even if its owner drops it meanwhile.
        Component* owner = t->owner;
        std::shared_ptr<RoutineTask> keep;
        for (auto& sp : owner->routines_)
            if (sp.get() == t) keep = sp;
        t->Resume();
        if (tasks_.size() > i && tasks_[i] == t && (t->finished || t->stopRequested)) {
            auto& list = owner->routines_;
            auto it = std::find(list.begin(), list.end(), keep);
            if (it != list.end()) list.erase(it);
        }
        keep.reset(); // may destroy the frame now that it is suspended
    }
}

void Engine::RegisterTask(RoutineTask* t) {
    t->slot = tasks_.size();
    tasks_.push_back(t);
}

void Engine::UnregisterTask(RoutineTask* t) {
    if (t->slot < tasks_.size() && tasks_[t->slot] == t) {
        tasks_[t->slot] = nullptr;
        listsDirty_ = true;
    }
}

size_t Engine::TaskCount() const {
    return static_cast<size_t>(std::count_if(
        tasks_.begin(), tasks_.end(), [](RoutineTask* t) { return t && !t->finished && !t->stopRequested; }));
}

void Engine::OnComponentAttached(Component* c) {
    c->engineSlot_ = components_.size();
    components_.push_back(c);
    if (!c->updateless_) {
        c->updateSlot_ = updaters_.size();
        updaters_.push_back(c);
    }
    if (!c->started_) {
        c->startSlot_ = unstarted_.size();
        unstarted_.push_back(c);
    }
    if (auto* area = dynamic_cast<TriggerArea*>(c)) {
        triggerAreas_.push_back(area);
        triggerSetChanged_ = true;
    }
}

namespace {
// Drops the empty slots of a list, keeping the order, and tells each entry its new index.
template <class T, class SetSlot>
void Compact(std::vector<T*>& list, SetSlot setSlot) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
        if (!list[r]) continue;
        list[w] = list[r];
        setSlot(list[w], w);
        ++w;
    }
    list.resize(w);
}
} // namespace

void Engine::CompactLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    Compact(components_, [](Component* c, size_t i) { c->engineSlot_ = i; });
    Compact(updaters_, [](Component* c, size_t i) { c->updateSlot_ = i; });
    Compact(unstarted_, [](Component* c, size_t i) { c->startSlot_ = i; });
    Compact(tasks_, [](RoutineTask* t, size_t i) { t->slot = i; });
    Compact(triggerAreas_, [](TriggerArea*, size_t) {});
}

int Engine::AddFrameService(std::function<void()> fn) {
    const int id = nextServiceId_++;
    services_[id] = std::move(fn);
    return id;
}

void Engine::RemoveFrameService(int id) {
    services_.erase(id);
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

std::vector<std::string> Engine::SceneNames() const {
    std::vector<std::string> out;
    for (auto& [name, b] : builders_)
        out.push_back(name);
    return out;
}

void Engine::LoadScene(const std::string& name) {
    if (!builders_.count(name)) {
        Log::Error("LoadScene: no scene named '" + name + "'");
        return;
    }
    pendingScene_ = name;
}

bool Engine::LoadSceneNow(const std::string& name) {
    if (!builders_.count(name)) {
        Log::Error("LoadScene: no scene named '" + name + "'");
        return false;
    }
    if (inTick_) {
        pendingScene_ = name; // never swap the tree under a running frame
        return true;
    }
    DoLoadScene(name);
    CompactLists();
    return true;
}

void Engine::DoLoadScene(const std::string& name) {
    g_current = this;
    std::vector<SceneObject*> old;
    for (auto& ch : sceneRoot_->children_)
        old.push_back(ch.get());
    for (SceneObject* o : old)
        DestroyObjectNow(o);
    activeScene_ = name;
    builders_.at(name)(*this);
    std::vector<std::function<void(const std::string&)>> listeners;
    for (auto& [id, fn] : sceneListeners_)
        listeners.push_back(fn);
    for (auto& fn : listeners)
        fn(name);
}

int Engine::AddSceneLoadedListener(std::function<void(const std::string&)> fn) {
    const int id = nextListenerId_++;
    sceneListeners_[id] = std::move(fn);
    return id;
}

void Engine::RemoveSceneLoadedListener(int id) {
    sceneListeners_.erase(id);
}

// ---------------------------------------------------------------- objects

SceneObject* Engine::CreateObject(const std::string& name, SceneObject* parent) {
    SceneObject* p = parent ? parent : sceneRoot_.get();
    auto obj = std::make_unique<SceneObject>(*this, name);
    obj->parent_ = p;
    obj->hierarchyActive_ = p->hierarchyActive_;
    SceneObject* raw = obj.get();
    p->children_.push_back(std::move(obj));
    return raw;
}

void Engine::Destroy(Object* obj, double delaySeconds) {
    if (!obj) return;
    if (auto* so = dynamic_cast<SceneObject*>(obj); so && so->isHiddenRoot_) return;
    destroys_.push_back({obj->LifeBlock(), time_.time + std::max(0.0, delaySeconds)});
}

void Engine::ProcessDestroys() {
    if (destroys_.empty()) return;
    std::vector<PendingDestroy> due, later;
    for (auto& d : destroys_)
        (d.due <= time_.time + TIME_EPSILON ? due : later).push_back(std::move(d));
    destroys_ = std::move(later);
    for (auto& d : due) {
        Object* o = d.target->obj;
        if (!o) continue; // already gone with its parent
        if (auto* so = dynamic_cast<SceneObject*>(o))
            DestroyObjectNow(so);
        else if (auto* c = dynamic_cast<Component*>(o))
            DestroyComponentNow(c);
    }
}

void Engine::TearDownComponents(SceneObject& obj) {
    // OnDisable for everything that is enabled, parents first, and stop the routines; then
    // OnDestroy for everything that woke. Children are marked first so that the hooks
    // already see the whole subtree as going away.
    std::vector<SceneObject*> all;
    obj.Visit([&](SceneObject& o) {
        o.destroyPending_ = true;
        all.push_back(&o);
    });
    for (SceneObject* o : all)
        for (auto& c : o->components_)
            c->destroyPending_ = true;
    for (SceneObject* o : all) {
        for (auto& c : o->components_) {
            c->StopAllRoutines();
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (SceneObject* o : all)
        for (auto& c : o->components_)
            if (c->awoken_) c->OnDestroy();
    for (SceneObject* o : all)
        for (auto& c : o->components_) {
            c->routines_.clear();
            ForgetComponent(c.get());
        }
}

void Engine::ForgetComponent(Component* c) {
    auto forget = [this, c](std::vector<Component*>& list, size_t slot) {
        if (slot < list.size() && list[slot] == c) {
            list[slot] = nullptr;
            listsDirty_ = true;
        }
    };
    forget(components_, c->engineSlot_);
    forget(updaters_, c->updateSlot_);
    forget(unstarted_, c->startSlot_);
    if (auto* area = dynamic_cast<TriggerArea*>(c)) ForgetTriggerArea(area);
}

void Engine::DestroyObjectNow(SceneObject* obj) {
    if (!obj || obj->isHiddenRoot_) return;
    TearDownComponents(*obj);
    if (obj->parent_) obj->parent_->DetachChild(obj); // frees the subtree
}

void Engine::DestroyComponentNow(Component* c) {
    SceneObject* o = c->owner_;
    c->destroyPending_ = true;
    c->StopAllRoutines();
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    c->routines_.clear();
    ForgetComponent(c);
    if (o->rect_ == c) o->rect_ = nullptr;
    if (o->canvas_ == c) o->canvas_ = nullptr;
    if (dynamic_cast<CanvasGroup*>(c)) --o->canvasGroups_;
    auto& list = o->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }), list.end());
}

void Engine::DontDestroyOnLoad(SceneObject* obj) {
    if (!obj) return;
    SceneObject* root = obj;
    while (root->Parent())
        root = root->Parent();
    if (root != obj)
        Log::Warning("DontDestroyOnLoad: '" + obj->name + "' is not a root object; keeping its root '" +
                     root->name + "'");
    if (root->parent_ == persistentRoot_.get()) return;
    auto owned = root->parent_->DetachChild(root);
    root->parent_ = persistentRoot_.get();
    persistentRoot_->children_.push_back(std::move(owned));
}

std::unique_ptr<SceneObject>
Engine::CloneTree(const SceneObject& src, detail::CloneContext& ctx,
                  std::vector<std::pair<const SceneObject*, SceneObject*>>& pairs) {
    auto copy = std::make_unique<SceneObject>(*this, src.name);
    copy->tag = src.tag;
    copy->activeSelf_ = src.activeSelf_;
    copy->localPosition_ = src.localPosition_;
    copy->localScale_ = src.localScale_;
    copy->localRotation_ = src.localRotation_;
    copy->localZ_ = src.localZ_;
    ctx.map[src.LifeBlock().get()] = copy->LifeBlock();
    for (auto& c : src.components_)
        ctx.map[c->LifeBlock().get()] = std::make_shared<Object::Life>();
    pairs.emplace_back(&src, copy.get());
    for (auto& ch : src.children_) {
        if (ch->IsDestroyPending()) continue;
        auto sub = CloneTree(*ch, ctx, pairs);
        sub->parent_ = copy.get();
        copy->children_.push_back(std::move(sub));
    }
    return copy;
}

SceneObject* Engine::Instantiate(const SceneObject* original, SceneObject* parent) {
    if (!original) {
        Log::Error("Instantiate: the original is missing");
        return nullptr;
    }
    // Copy the objects first, preparing a life block for every copied component, so that
    // handles inside the subtree can be redirected while the components are copied; then
    // the copy is placed and its components wake, as if it had been built there.
    detail::CloneContext ctx;
    std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
    auto root = CloneTree(*original, ctx, pairs);
    detail::CurrentCloneContext() = &ctx;
    for (auto& [src, dst] : pairs) {
        for (auto& c : src->components_) {
            if (c->IsDestroyPending()) continue;
            auto copy = c->Clone();
            if (!copy) {
                Log::Warning(std::string("Instantiate: a ") + c->TypeName() + " of '" + src->name +
                             "' cannot be copied");
                continue;
            }
            dst->AttachSilently(std::move(copy));
        }
    }
    detail::CurrentCloneContext() = nullptr;
    SceneObject* p = parent ? parent : sceneRoot_.get();
    root->parent_ = p;
    SceneObject* raw = root.get();
    p->children_.push_back(std::move(root));
    raw->RefreshHierarchyActive();
    if (raw->activeInHierarchy()) raw->PropagateActive(true);
    return raw;
}

std::vector<SceneObject*> Engine::Roots() const {
    std::vector<SceneObject*> out;
    for (SceneObject* r : {sceneRoot_.get(), persistentRoot_.get()})
        for (auto& ch : r->children_)
            if (!ch->IsDestroyPending()) out.push_back(ch.get());
    return out;
}

SceneObject* Engine::Find(std::string_view path, bool includeInactive) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    auto visible = [&](const SceneObject* o) { return o && (includeInactive || o->activeInHierarchy()); };
    const size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view first = path.substr(0, slash);
        for (SceneObject* root : Roots()) {
            if (root->name != first) continue;
            SceneObject* found = root->Find(path.substr(slash + 1));
            if (visible(found)) return found;
        }
        return nullptr;
    }
    SceneObject* found = nullptr;
    for (SceneObject* root : Roots()) {
        root->Visit([&](SceneObject& o) {
            if (!found && o.name == path && !o.IsDestroyPending() && visible(&o)) found = &o;
        });
        if (found) break;
    }
    return found;
}

void Engine::VisitAll(const std::function<void(SceneObject&)>& fn) const {
    for (SceneObject* root : Roots())
        root->Visit(fn);
}

size_t Engine::ObjectCount() const {
    size_t n = 0;
    VisitAll([&](SceneObject&) { ++n; });
    return n;
}

// ---------------------------------------------------------------- application state

void Engine::RunFrameServices() {
    std::vector<std::function<void()>> services;
    for (auto& [id, fn] : services_)
        services.push_back(fn);
    for (auto& fn : services)
        fn();
}

void Engine::SetBackground(bool inBackground) {
    if (background_ == inBackground) return;
    background_ = inBackground;
    // The first frame back is an ordinary frame: the time away is not one long frame step.
    // (Whoever must count it reads the real clock, as the match clock does.)
    if (!inBackground) lastClock_ = clock_->Now();
    g_current = this;
    std::vector<Ref<Component>> comps;
    for (Component* c : components_)
        if (c) comps.emplace_back(c);
    for (auto& c : comps)
        if (c && c->isActiveAndEnabled()) c->OnApplicationPause(inBackground);
}

// ---------------------------------------------------------------- free functions

SceneObject* CreateObject(const std::string& name, SceneObject* parent) {
    auto* e = Engine::Current();
    return e ? e->CreateObject(name, parent) : nullptr;
}
SceneObject* Find(std::string_view path, bool includeInactive) {
    auto* e = Engine::Current();
    return e ? e->Find(path, includeInactive) : nullptr;
}
void Destroy(Object* obj, double delaySeconds) {
    if (auto* e = Engine::Current()) e->Destroy(obj, delaySeconds);
}
void DontDestroyOnLoad(SceneObject* obj) {
    if (auto* e = Engine::Current()) e->DontDestroyOnLoad(obj);
}
SceneObject* Instantiate(const SceneObject* original, SceneObject* parent) {
    auto* e = Engine::Current();
    return e ? e->Instantiate(original, parent) : nullptr;
}
void LoadScene(const std::string& name) {
    if (auto* e = Engine::Current()) e->LoadScene(name);
}
std::string ActiveSceneName() {
    auto* e = Engine::Current();
    return e ? e->ActiveSceneName() : std::string();
}

} // namespace engine
