// Scene objects and components: the tree that every scene is made of. An object has a name,
// an active flag, a parent with ordered children, a tag, a transform and components; the
// components carry the behaviour through lifecycle, trigger and pointer hooks.
#pragma once

#include "engine/core/math.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {

class Engine;
class SceneObject;
class Component;
class RectTransform;
class Canvas;
class TriggerArea;
struct RoutineTask;
class RoutineHandle;
template <class T>
class RoutineOf;
using Routine = RoutineOf<void>;

// Base of everything a weak handle can point at. The life block outlives the object and is
// cleared when the object goes away, so handles read as empty instead of dangling.
class Object {
public:
    struct Life {
        Object* obj = nullptr;
    };
    Object();
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::shared_ptr<Life>& LifeBlock() const { return life_; }
    // Set while the object waits for its deferred destruction.
    bool IsDestroyPending() const { return destroyPending_; }

private:
    friend class Engine;
    std::shared_ptr<Life> life_;
    bool destroyPending_ = false;
};

namespace detail {
// While a subtree is being copied by Instantiate, handles that point into the original
// subtree are redirected to the matching object of the copy.
struct CloneContext {
    std::unordered_map<const Object::Life*, std::shared_ptr<Object::Life>> map;
};
CloneContext*& CurrentCloneContext();
std::shared_ptr<Object::Life> RemapLife(const std::shared_ptr<Object::Life>& life);
} // namespace detail

// A weak handle to a scene object or component: empty once its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : life_(p ? static_cast<const Object*>(p)->LifeBlock() : nullptr) {}
    Ref(const Ref& o) : life_(detail::RemapLife(o.life_)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}
    Ref(Ref&&) noexcept = default;
    Ref& operator=(const Ref& o) {
        life_ = o.life_;
        return *this;
    }
    Ref& operator=(Ref&&) noexcept = default;
    Ref& operator=(T* p) { return *this = Ref(p); }

    T* get() const { return life_ && life_->obj ? static_cast<T*>(life_->obj) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { life_.reset(); }

private:
    std::shared_ptr<Object::Life> life_;
};

struct PointerEvent {
    int pointerId = 0;
    Vec2 position;      // canvas units
    Vec2 pressPosition; // where the press began
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o);
    ~Component() override;

    SceneObject& gameObject() const { return *owner_; }
    SceneObject* owner() const { return owner_; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on an active object, and not waiting for destruction.
    bool isActiveAndEnabled() const;
    virtual const char* TypeName() const { return "Component"; }
    // What the automation driver's dump shows of this component (texts, colours, flags).
    virtual void Describe(nlohmann::json& /*out*/) const {}

    // Lifecycle, in this order: Awake (once, when first on an active object), OnEnable,
    // Start (once, before the first Update), Update every frame, OnDisable, OnDestroy.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // A component that does not override Update is found out on its first frame and is
    // left out of the update pass from then on (so an override never calls this one).
    virtual void Update() { updateless_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The app goes to the background (true) or comes back (false).
    virtual void OnApplicationPause(bool /*paused*/) {}

    // Trigger areas of this object and another object start, keep and stop touching.
    virtual void OnTriggerEnter(TriggerArea& /*other*/) {}
    virtual void OnTriggerStay(TriggerArea& /*other*/) {}
    virtual void OnTriggerExit(TriggerArea& /*other*/) {}

    // Pointer hooks. A component that returns true from WantsPointer takes the pointer
    // events of its object and stops them from going on to the parents.
    virtual bool WantsPointer() const { return false; }
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnPointerExit(const PointerEvent&) {}

    // Routines owned by this component. They start at once and run up to their first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();
    size_t RoutineCount() const;

    // Named methods that take one text, callable as object.method(text) by a host.
    void ExposeMethod(std::string name, std::function<void(const std::string&)> fn);
    bool CallMethod(const std::string& name, const std::string& arg);
    bool HasMethod(const std::string& name) const { return methods_.count(name) != 0; }

    // Copies for Instantiate. The default copies nothing and logs; Cloneable<T> gives a copy.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

private:
    friend class SceneObject;
    friend class Engine;
    friend struct RoutineTask;
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // OnEnable ran and OnDisable has not yet
    bool updateless_ = false;    // the base Update ran: there is nothing to call each frame
    size_t engineSlot_ = 0;      // index in the engine's component list
    size_t updateSlot_ = 0;      // index in the engine's update list
    size_t startSlot_ = 0;       // index in the engine's list of components yet to start
    std::vector<std::shared_ptr<RoutineTask>> routines_;
    std::map<std::string, std::function<void(const std::string&)>> methods_;
};

// Gives a component a copy for Instantiate through its copy constructor.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

class SceneObject final : public Object {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    std::string name;
    std::string tag = "Untagged";

    Engine& engine() const { return *engine_; }

    // Hierarchy. Parent() is null for a root object of a scene or of the persistent area.
    SceneObject* Parent() const;
    size_t ChildCount() const { return children_.size(); }
    SceneObject* GetChild(size_t index) const;
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
    void SetParent(SceneObject* parent, bool worldPositionStays = false);
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const SceneObject* ancestor) const;
    bool IsPersistent() const;
    // A direct child by name, or a path of child names below this object ("Panel/Button").
    SceneObject* Find(std::string_view path) const;
    // Full path from the root, "Canvas/Panel/Button".
    std::string Path() const;

    // Active flags: an object is active in the hierarchy when it and all its parents are.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);

    // Transform in canvas units (y up). Local values are relative to the parent.
    Vec2 LocalPosition() const;
    void SetLocalPosition(Vec2 p);
    Vec2 Position() const; // world
    void SetPosition(Vec2 world);
    Vec2 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec2 s) { localScale_ = s; }
    void SetLocalScale(float s) { localScale_ = {s, s}; }
    float LocalRotation() const { return localRotation_; } // degrees, counter-clockwise
    void SetLocalRotation(float degrees) { localRotation_ = degrees; }
    float LocalZ() const { return localZ_; } // carried for the game's 3-float positions
    void SetLocalZ(float z) { localZ_ = z; }
    Affine LocalMatrix() const;
    Affine LocalToWorld() const;
    Vec2 WorldScale() const { return LocalToWorld().Scale(); }
    RectTransform* rectTransform() const { return rect_; }
    // The object's own Canvas, if it has one (kept at hand: layout asks for it constantly).
    Canvas* canvas() const { return canvas_; }
    // Whether a CanvasGroup sits on this object (asked for every widget each frame).
    bool HasCanvasGroup() const { return canvasGroups_ > 0; }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->Parent())
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Calls a named method of the first component that exposes it; false when none does.
    bool SendMessage(const std::string& method, const std::string& arg);

    // Visits this object and every object below it, parents first.
    void Visit(const std::function<void(SceneObject&)>& fn);

private:
    friend class Engine;
    friend class RectTransform;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : GetComponents<T>())
            out.push_back(t);
        for (const auto& ch : children_)
            ch->template CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c);
    void AttachSilently(std::unique_ptr<Component> c); // for Instantiate: lifecycle runs later
    void PropagateActive(bool becameActive);
    // Works out the cached hierarchy flag of this object and everything below it from the
    // parent's; called whenever an active flag or a parent changes.
    void RefreshHierarchyActive();
    std::unique_ptr<SceneObject> DetachChild(SceneObject* child);

    Engine* engine_;
    SceneObject* parent_ = nullptr; // the hidden scene or persistent root for root objects
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool hierarchyActive_ = true; // activeSelf_ of this object and of every parent
    bool isHiddenRoot_ = false;
    Vec2 localPosition_;
    Vec2 localScale_{1, 1};
    float localRotation_ = 0;
    float localZ_ = 0;
    RectTransform* rect_ = nullptr;
    Canvas* canvas_ = nullptr;
    int canvasGroups_ = 0;
    // The world matrix as of the engine's current transform snapshot (see Engine).
    mutable uint64_t worldMemoStamp_ = 0;
    mutable Affine worldMemo_;
};

// Single instances: the first one claims the slot and survives scene loads; a later one
// destroys its own object. Returns true when `self` is (now) the instance.
template <class T>
bool ClaimSingleInstance(T* self, Ref<T>& slot, bool persistent = true);

} // namespace engine
