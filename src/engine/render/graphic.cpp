/*
 * Flattens the object tree into one back-to-front list that serves drawing and, read backwards,
 * finding what a tap hits. The walk passes group state down by value and opens a new layer at each
 * enabled canvas; the layers are then sorted and joined. Constructing a Graphic installs the tap
 * lookup.
 */
#include "engine/render/graphic.h"

#include "engine/core/engine.h"
#include "engine/core/raycast.h"
#include "engine/core/rect_transform.h"

#include <algorithm>

namespace engine {

namespace {
SceneObject* TopmostTarget(const Engine& engine, Vec2 p) {
    const auto list = CollectDrawList(engine);
    // The last item drawn lies on top, so the search runs from the end. Items under a group that
    // lets raycasts through are skipped, and the tap goes on to what lies below.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->raycastable || !it->graphic->raycastTarget) continue;
        if (it->graphic->HitTest(p)) return &it->graphic->gameObject();
    }
    return nullptr;
}
} // namespace

Graphic::Graphic() {
    InstallRaycaster(&TopmostTarget);
}

bool Graphic::HitTest(Vec2 p) const {
    const RectTransform* rt = gameObject().rectTransform();
    if (!rt) return false;
    // Taking the point into the object's own space lets a plain rectangle test work under rotation
    // and scale.
    const Vec2 local = gameObject().LocalToWorld().Inverse().Apply(p);
    return rt->LocalRect().Contains(local);
}

namespace {

struct Layer {
    int order;
    size_t seq;
    std::vector<DrawItem> items;
};

struct GroupState {
    float alpha = 1;
    bool raycastable = true;
    bool interactable = true;
};

void Collect(const SceneObject& o, GroupState g, std::vector<Layer>& layers, size_t layerIndex) {
    if (!o.activeSelf() || o.IsDestroyPending()) return;
    if (auto* cv = o.canvas(); cv && cv->enabled()) {
        // A nested canvas leaves its parent's layer, and its order is compared with all the
        // others.
        layers.push_back({cv->sortingOrder, layers.size(), {}});
        layerIndex = layers.size() - 1;
    }
    // Groups are folded in before graphics are collected, so one listed after a graphic on the
    // same object still applies. Nested alphas of 0.5 and 0.5 give 0.25.
    for (const auto& c : o.Components()) {
        if (auto* cg = dynamic_cast<const CanvasGroup*>(c.get()); cg && cg->enabled()) {
            g.alpha *= cg->alpha;
            g.raycastable = g.raycastable && cg->blocksRaycasts;
            g.interactable = g.interactable && cg->interactable;
        }
    }
    for (const auto& c : o.Components()) {
        if (auto* gr = dynamic_cast<const Graphic*>(c.get()); gr && gr->enabled() && !gr->IsDestroyPending())
            layers[layerIndex].items.push_back({gr, g.alpha, g.raycastable, g.interactable});
    }
    for (const auto& ch : o.Children())
        Collect(*ch, g, layers, layerIndex);
}

} // namespace

std::vector<DrawItem> CollectDrawList(const Engine& engine) {
    std::vector<Layer> layers;
    layers.push_back({0, 0, {}}); // objects outside any canvas
    for (SceneObject* root : engine.Roots())
        Collect(*root, {}, layers, 0);
    // Layer 0 has order 0, so a canvas with a negative order goes behind objects outside any
    // canvas.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Layer& a, const Layer& b) { return a.order < b.order; });
    std::vector<DrawItem> out;
    for (auto& l : layers)
        out.insert(out.end(), l.items.begin(), l.items.end());
    return out;
}

bool IsInteractable(const SceneObject& obj) {
    for (const SceneObject* o = &obj; o; o = o->Parent())
        if (o->HasCanvasGroup())
            if (auto* cg = o->GetComponent<CanvasGroup>(); cg && cg->enabled() && !cg->interactable)
                return false;
    return true;
}

} // namespace engine
