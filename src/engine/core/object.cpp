/*
 * Keeps the scene tree running: ownership passes down through the child and component lists, while
 * raw parent and owner pointers lead back up. Each change of an active flag or parent first
 * recomputes the cached hierarchy flags of the subtree, then walks it to fire the lifecycle hooks,
 * so hooks already see the new state. Hooks may call back into the tree, which is why flags are
 * set before a hook runs and lists are copied before they are walked. World positions are composed
 * from local matrices up the parent chain.
 */
#include "engine/core/object.h"

#include "engine/core/canvas_group.h"
#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine/core/routine.h"
#include "engine/io/log.h"

#include <algorithm>
#include <cassert>

namespace engine {

// ---------------------------------------------------------------- Object and handles

namespace detail {
CloneContext*& CurrentCloneContext() {
    static CloneContext* ctx = nullptr; // main thread only, set during Instantiate
    return ctx;
}

// The copy constructor of Ref passes through here, so handle members of a component are redirected
// just by copying it. A target outside the copied subtree is not in the map and stays shared with
// the original.
std::shared_ptr<Object::Life> RemapLife(const std::shared_ptr<Object::Life>& life) {
    CloneContext* ctx = CurrentCloneContext();
    if (!ctx || !life) return life;
    auto it = ctx->map.find(life.get());
    return it == ctx->map.end() ? life : it->second;
}
} // namespace detail

Object::Object() : life_(std::make_shared<Life>()) {
    life_->obj = this;
}

// Delegating to the default constructor gives the copy its own life block and a cleared destroy
// flag; neither is taken from the source.
Object::Object(const Object& o) : Object() {
    // A copy made by Instantiate takes the life block prepared for it, so handles in the
    // copied subtree that point at the original can be redirected to the copy.
    if (auto* ctx = detail::CurrentCloneContext()) {
        auto it = ctx->map.find(o.life_.get());
        if (it != ctx->map.end()) {
            life_ = it->second;
            life_->obj = this;
        }
    }
}

// This base destructor runs after those of the derived classes, so handles to the object still
// resolve while a derived destructor is at work.
Object::~Object() {
    if (life_) life_->obj = nullptr;
}

// ---------------------------------------------------------------- Component

Component::Component(const Component& o) : Object(o), enabled_(o.enabled_) {}

Component::~Component() {
    // Routines die with their owner; the tasks unregister themselves.
    routines_.clear();
}

// On an inactive object, or before Awake, just the flag is stored; PropagateActive or Attach reads
// it later. enabledCalled_ is switched before the hook, so an OnEnable that calls
// SetEnabled(false) gets its matching OnDisable at once.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!owner_ || !owner_->activeInHierarchy() || !awoken_) return;
    if (on && !enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
    } else if (!on && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !IsDestroyPending();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!routine.valid()) return {};
    if (!owner_ || !owner_->activeInHierarchy() || IsDestroyPending()) {
        Log::Warning(std::string("Routine could not be started: the object '") +
                     (owner_ ? owner_->name : std::string("?")) + "' is inactive");
        return {};
    }
    // The routine gives up its frame to the task here. The task is listed before its first Resume,
    // so a StopAllRoutines called from inside the routine finds it and marks it. The local pointer
    // keeps the task alive even if the list drops it meanwhile.
    auto h = routine.Release();
    auto task = std::make_shared<RoutineTask>(this, h, &h.promise());
    routines_.push_back(task);
    RoutineHandle handle{task};
    task->Resume();
    // A routine that ended in its first step, or was told to stop during it, leaves the list now.
    if (task->finished || task->stopRequested) {
        auto it = std::find(routines_.begin(), routines_.end(), task);
        if (it != routines_.end() && !task->running) routines_.erase(it);
    }
    return handle;
}

// A routine may stop itself, and the frame being executed cannot be destroyed under its own feet,
// so a running task is just marked. A suspended one is dropped from the list at once. Handles of
// another component's routines are ignored.
void Component::StopRoutine(const RoutineHandle& handle) {
    auto task = handle.lock();
    if (!task || task->owner != this) return;
    if (task->running) {
        task->stopRequested = true; // ends at its next suspension
        return;
    }
    auto it = std::find(routines_.begin(), routines_.end(), task);
    if (it != routines_.end()) routines_.erase(it);
}

void Component::StopAllRoutines() {
    std::vector<std::shared_ptr<RoutineTask>> keep;
    // Taking the list out first means that destructors run by dying frames may start or stop
    // routines here without disturbing the loop. Running tasks are put back, after any such
    // newcomers.
    auto old = std::move(routines_);
    routines_.clear();
    for (auto& t : old) {
        if (t->running) {
            t->stopRequested = true;
            keep.push_back(std::move(t));
        }
    }
    old.clear(); // destroys the frames of the routines that were suspended
    for (auto& t : keep)
        routines_.push_back(std::move(t));
}

size_t Component::RoutineCount() const {
    size_t n = 0;
    // A running routine that was told to stop is still listed but no longer counted.
    for (const auto& t : routines_)
        if (!t->finished && !t->stopRequested) ++n;
    return n;
}

void Component::ExposeMethod(std::string name, std::function<void(const std::string&)> fn) {
    methods_[std::move(name)] = std::move(fn);
}

bool Component::CallMethod(const std::string& name, const std::string& arg) {
    auto it = methods_.find(name);
    if (it == methods_.end()) return false;
    auto fn = it->second; // the method may replace itself
    fn(arg);
    return true;
}

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine) {}

SceneObject::~SceneObject() {
    // Children first, then our components, so a component never outlives what it points at
    // through raw parent pointers.
    children_.clear();
    components_.clear();
}

// Hides the hidden root from callers. Code that needs the true top of the tree, such as
// IsPersistent, follows parent_ instead.
SceneObject* SceneObject::Parent() const {
    return parent_ && !parent_->isHiddenRoot_ ? parent_ : nullptr;
}

SceneObject* SceneObject::GetChild(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

// Hands ownership to the caller, and dropping the result destroys the subtree. The child's parent_
// still names the old parent until the caller changes it.
std::unique_ptr<SceneObject> SceneObject::DetachChild(SceneObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.get() == child; });
    if (it == children_.end()) return nullptr;
    auto owned = std::move(*it);
    children_.erase(it);
    return owned;
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

bool SceneObject::IsPersistent() const {
    const SceneObject* p = this;
    while (p->parent_)
        p = p->parent_;
    return p == &engine_->PersistentRoot();
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (isHiddenRoot_) return;
    if (parent == this || (parent && parent->IsChildOf(this))) {
        Log::Warning("SetParent: '" + name + "' cannot become a child of itself or of its children");
        return;
    }
    SceneObject* newParent = parent;
    // A null parent means the top level of the area the object is in now, so a persistent object
    // stays persistent.
    if (!newParent) newParent = IsPersistent() ? &engine_->PersistentRoot() : &engine_->SceneRoot();
    if (newParent == parent_) return;
    // Both values depend on the old parent chain and must be read before the move. Without
    // worldPositionStays the local values are kept, so the object shifts with its new parent.
    const Vec2 world = Position();
    const bool wasActive = activeInHierarchy();
    auto owned = parent_->DetachChild(this);
    assert(owned);
    parent_ = newParent;
    newParent->children_.push_back(std::move(owned));
    RefreshHierarchyActive();
    if (worldPositionStays) SetPosition(world);
    const bool nowActive = activeInHierarchy();
    if (wasActive != nowActive) PropagateActive(nowActive);
}

size_t SceneObject::SiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return i;
    return 0;
}

void SceneObject::SetSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    const size_t from = SiblingIndex();
    // An index past the end means the last place. The object is taken out before it is put back,
    // so index is its final position: in A B C D, moving A to 2 gives B C A D.
    index = std::min(index, sib.size() - 1);
    if (from == index) return;
    auto owned = std::move(sib[from]);
    sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(from));
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

void SceneObject::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->children_.size() - 1);
}
void SceneObject::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

// Takes the first matching child at each level and does not backtrack: with two children named A,
// "A/B" fails if just the second one holds a B. Inactive objects are found too, and empty parts
// from doubled or trailing slashes are skipped.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const SceneObject* next = nullptr;
        for (const auto& ch : cur->children_)
            if (ch->name == part && !ch->IsDestroyPending()) {
                next = ch.get();
                break;
            }
        cur = next;
    }
    // A path that is empty or made of slashes never leaves this object, and that counts as not
    // found.
    return const_cast<SceneObject*>(cur == this ? nullptr : cur);
}

std::string SceneObject::Path() const {
    std::string p = name;
    for (const SceneObject* o = Parent(); o; o = o->Parent())
        p = o->name + "/" + p;
    return p;
}

bool SceneObject::activeInHierarchy() const {
    return hierarchyActive_;
}

// Trusts the parent's cached flag, so it has to start at the topmost object that changed and work
// downwards.
void SceneObject::RefreshHierarchyActive() {
    const bool active = activeSelf_ && (!parent_ || parent_->hierarchyActive_);
    hierarchyActive_ = active;
    for (auto& ch : children_)
        ch->RefreshHierarchyActive();
}

void SceneObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    // Under an inactive parent the effective state does not change, so the flag is stored and no
    // hook runs.
    const bool parentActive = !parent_ || parent_->activeInHierarchy();
    activeSelf_ = on;
    RefreshHierarchyActive();
    if (parentActive) PropagateActive(on);
}

void SceneObject::PropagateActive(bool becameActive) {
    // Parents before children, in both directions, so there is one order to remember.
    std::vector<Component*> comps;
    // Hooks may add components, which could move the list's storage, so the loop works on a copy.
    // A component added meanwhile gets its hooks from Attach.
    for (auto& c : components_)
        comps.push_back(c.get());
    for (Component* c : comps) {
        if (c->IsDestroyPending()) continue;
        if (becameActive) {
            if (!activeInHierarchy()) return; // a hook hid us again
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy()) {
                c->enabledCalled_ = true;
                c->OnEnable();
            }
        } else {
            // Routines stop on deactivation even for a component that is disabled, and before its
            // OnDisable runs.
            c->StopAllRoutines();
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    std::vector<SceneObject*> kids;
    for (auto& ch : children_)
        kids.push_back(ch.get());
    // A hook may have moved a child elsewhere, and SetParent then did its own propagation. A child
    // switched off itself was inactive before and stays so, which ends the walk there.
    for (SceneObject* ch : kids)
        if (ch->parent_ == this && ch->activeSelf_) ch->PropagateActive(becameActive);
}

// Does the bookkeeping of Attach without hooks. awoken_ stays false, so a later PropagateActive
// can still wake the component.
void SceneObject::AttachSilently(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    if (auto* rt = dynamic_cast<RectTransform*>(raw)) rect_ = rt;
    if (auto* cv = dynamic_cast<Canvas*>(raw); cv && !canvas_) canvas_ = cv;
    if (dynamic_cast<CanvasGroup*>(raw)) ++canvasGroups_;
    components_.push_back(std::move(c));
    engine_->OnComponentAttached(raw);
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    if (auto* rt = dynamic_cast<RectTransform*>(raw)) {
        if (rect_) {
            Log::Warning("'" + name + "' already has a RectTransform");
            return;
        }
        rect_ = rt;
        // From here on LocalPosition reads from the rect, so the plain position set earlier is
        // carried over.
        rt->anchoredPosition = localPosition_;
    }
    if (auto* cv = dynamic_cast<Canvas*>(raw); cv && !canvas_) canvas_ = cv;
    if (dynamic_cast<CanvasGroup*>(raw)) ++canvasGroups_;
    components_.push_back(std::move(c));
    engine_->OnComponentAttached(raw);
    if (activeInHierarchy()) {
        raw->awoken_ = true;
        raw->Awake();
        // Awake may have disabled the component, hidden the object or asked for destruction, so
        // all is checked again. It may also have toggled SetEnabled and so run OnEnable already,
        // which enabledCalled_ reveals.
        if (raw->enabled_ && !raw->IsDestroyPending() && activeInHierarchy() && !raw->enabledCalled_) {
            raw->enabledCalled_ = true;
            raw->OnEnable();
        }
    }
}

Vec2 SceneObject::LocalPosition() const {
    return rect_ ? rect_->ComputeLocalPosition() : localPosition_;
}

void SceneObject::SetLocalPosition(Vec2 p) {
    if (rect_)
        rect_->SetFromLocalPosition(p);
    else
        localPosition_ = p;
}

Affine SceneObject::LocalMatrix() const {
    return Affine::Make(LocalPosition(), localRotation_, localScale_);
}

Affine SceneObject::LocalToWorld() const {
    // A snapshot of 0 turns the memo off. Otherwise the first call stores the matrix and siblings
    // share the parent's; until the snapshot number changes, later moves do not show in the
    // result.
    const uint64_t snapshot = engine_->TransformSnapshot();
    if (snapshot && worldMemoStamp_ == snapshot) return worldMemo_;
    const SceneObject* p = Parent();
    const Affine m = p ? p->LocalToWorld() * LocalMatrix() : LocalMatrix();
    if (snapshot) {
        worldMemoStamp_ = snapshot;
        worldMemo_ = m;
    }
    return m;
}

Vec2 SceneObject::Position() const {
    return LocalToWorld().Apply({0, 0});
}

void SceneObject::SetPosition(Vec2 world) {
    const SceneObject* p = Parent();
    // Converts into the parent's space: under an unrotated top-level parent at (100, 50) with
    // scale 2, world (140, 70) becomes local (20, 10).
    SetLocalPosition(p ? p->LocalToWorld().Inverse().Apply(world) : world);
}

bool SceneObject::SendMessage(const std::string& method, const std::string& arg) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Neither the enabled flag nor the active state is checked, so hidden objects answer as
        // well.
        if (!c->IsDestroyPending() && c->HasMethod(method)) return c->CallMethod(method, arg);
    }
    return false;
}

void SceneObject::Visit(const std::function<void(SceneObject&)>& fn) {
    fn(*this);
    // The size is read again on each pass, so children that fn appends are visited too. If fn
    // removes an earlier or current child, the next one slides into its place and is skipped.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->Visit(fn);
}

} // namespace engine
