// The frame's trigger phase: which trigger areas overlap, and the enter, stay and exit calls
// to both sides of each contact; and the end of a going area's contacts.
#include "engine/core/engine.h"
#include "engine/core/trigger.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

void Engine::ProcessTriggers() {
    // The areas that take part this frame, with their world shapes worked out once.
    // No game code runs here, so each object's world matrix is worked out once.
    TriggerScratch& scratch = triggerScratch_;
    std::swap(scratch.areas, scratch.lastAreas);
    std::swap(scratch.shapes, scratch.lastShapes);
    std::vector<TriggerArea*>& areas = scratch.areas;
    std::vector<TriggerArea::WorldShape>& shapes = scratch.shapes;
    areas.clear();
    shapes.clear();
    transformSnapshot_ = ++snapshotCounter_;
    for (TriggerArea* t : triggerAreas_) {
        if (t && t->isActiveAndEnabled()) {
            areas.push_back(t);
            shapes.push_back(t->ComputeWorldShape());
        }
    }
    transformSnapshot_ = 0;
    // Every overlapping pair (areas of one object never touch each other). When no area
    // came, went or moved since the last frame, they are last frame's pairs. Otherwise a
    // sweep along x finds them; they are then taken in list order, so the calls come in
    // the same order as a plain all-pairs loop would make them.
    std::vector<std::pair<size_t, size_t>>& pairs = scratch.pairs;
    const bool unchanged = !std::exchange(triggerSetChanged_, false) && areas == scratch.lastAreas &&
                           std::equal(shapes.begin(), shapes.end(), scratch.lastShapes.begin(),
                                      scratch.lastShapes.end(), TriggerArea::SameShape);
    if (!unchanged) {
        std::vector<size_t>& byX = scratch.byX;
        byX.resize(areas.size());
        for (size_t i = 0; i < byX.size(); ++i)
            byX[i] = i;
        std::sort(byX.begin(), byX.end(),
                  [&](size_t l, size_t r) { return shapes[l].box.x < shapes[r].box.x; });
        pairs.clear();
        for (size_t k = 0; k < byX.size(); ++k) {
            const size_t i = byX[k];
            const Rect& box = shapes[i].box;
            for (size_t m = k + 1; m < byX.size() && shapes[byX[m]].box.x < box.x + box.w; ++m) {
                const size_t j = byX[m];
                const Rect& other = shapes[j].box;
                if (other.y >= box.y + box.h || box.y >= other.y + other.h) continue; // apart in y
                if (areas[i]->owner() != areas[j]->owner() && TriggerArea::Overlap(shapes[i], shapes[j]))
                    pairs.emplace_back(std::min(i, j), std::max(i, j));
            }
        }
        std::sort(pairs.begin(), pairs.end());
    }
    std::vector<std::pair<const Object::Life*, const Object::Life*>>& now = scratch.touching;
    now.clear();
    std::vector<std::pair<TriggerArea*, TriggerArea*>> entered, stayed;
    for (const auto& [i, j] : pairs) {
        TriggerArea* a = areas[i];
        TriggerArea* b = areas[j];
        const Object::Life* la = a->LifeBlock().get();
        const Object::Life* lb = b->LifeBlock().get();
        const std::pair<const Object::Life*, const Object::Life*> key =
            la < lb ? std::pair(la, lb) : std::pair(lb, la);
        now.push_back(key);
        auto it = contacts_.find(key);
        if (it == contacts_.end()) {
            contacts_[key] = {a->LifeBlock(), b->LifeBlock(), true};
            entered.emplace_back(a, b);
        } else {
            stayed.emplace_back(a, b);
        }
    }
    std::sort(now.begin(), now.end());
    // Contacts that ended: the areas parted, or one was disabled or hidden (a destroyed
    // area ends its contacts as it goes, see ForgetComponent).
    std::vector<std::pair<Ref<TriggerArea>, Ref<TriggerArea>>> exited;
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        if (std::binary_search(now.begin(), now.end(), it->first)) {
            ++it;
            continue;
        }
        auto* a = static_cast<TriggerArea*>(it->second.a->obj);
        auto* b = static_cast<TriggerArea*>(it->second.b->obj);
        if (a && b) exited.emplace_back(a, b);
        it = contacts_.erase(it);
    }
    // Tell both sides; a handler may hide or destroy things, so look again before each call.
    auto tell = [](TriggerArea* self, TriggerArea* other, void (Component::*hook)(TriggerArea&)) {
        std::vector<Ref<Component>> comps;
        for (auto& c : self->owner()->Components())
            comps.emplace_back(c.get());
        for (auto& c : comps)
            if (c && c->awoken() && !c->IsDestroyPending()) (c.get()->*hook)(*other);
    };
    for (auto& [ra, rb] : exited) {
        if (ra && rb) tell(ra, rb, &Component::OnTriggerExit);
        if (ra && rb) tell(rb, ra, &Component::OnTriggerExit);
    }
    for (auto& [a, b] : entered) {
        Ref<TriggerArea> ra(a), rb(b);
        if (ra && rb) tell(a, b, &Component::OnTriggerEnter);
        if (ra && rb) tell(b, a, &Component::OnTriggerEnter);
    }
    for (auto& [a, b] : stayed) {
        Ref<TriggerArea> ra(a), rb(b);
        if (ra && rb) tell(a, b, &Component::OnTriggerStay);
        if (ra && rb) tell(b, a, &Component::OnTriggerStay);
    }
}

void Engine::ForgetTriggerArea(TriggerArea* area) {
    std::replace(triggerAreas_.begin(), triggerAreas_.end(), area, static_cast<TriggerArea*>(nullptr));
    listsDirty_ = true;
    triggerSetChanged_ = true;
    const Object::Life* life = area->LifeBlock().get();
    std::vector<Ref<TriggerArea>> survivors;
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        if (it->first.first != life && it->first.second != life) {
            ++it;
            continue;
        }
        const auto& other = it->second.a.get() == life ? it->second.b : it->second.a;
        if (auto* o = static_cast<TriggerArea*>(other->obj); o && !o->IsDestroyPending())
            survivors.emplace_back(o);
        it = contacts_.erase(it);
    }
    for (auto& s : survivors) {
        if (!s) continue;
        std::vector<Ref<Component>> comps;
        for (auto& comp : s->owner()->Components())
            comps.emplace_back(comp.get());
        for (auto& comp : comps)
            if (comp && comp->awoken() && !comp->IsDestroyPending()) comp->OnTriggerExit(*area);
    }
}

} // namespace engine
