/*
 * Measures what objects ask of a layout, stacks a group's children from the top down and fits
 * rectangles to their content. The measuring functions and the group's preferred sizes call each
 * other, so nested groups are measured from the inside out. Each Update compares a snapshot of the
 * layout's inputs with the one saved by the last Rebuild and places the children again only when
 * they differ. A fitter next to an enabled group leaves the work to that group's Rebuild, which
 * fits first and places afterwards.
 */
#include "engine/ui/layout.h"

#include "engine/core/rect_transform.h"

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {

float CurrentSize(const SceneObject& o, int axis) {
    const RectTransform* rt = o.rectTransform();
    // Without a rectangle the size counts as 0.
    if (!rt) return 0;
    return axis == 0 ? rt->Size().x : rt->Size().y;
}

const LayoutElement* Element(const SceneObject& o) {
    const LayoutElement* e = o.GetComponent<LayoutElement>();
    // A disabled element is treated as if the object had none.
    return e && e->enabled() ? e : nullptr;
}

} // namespace

float LayoutMinHeight(const SceneObject& o) {
    const LayoutElement* e = Element(o);
    return e && e->minHeight >= 0 ? e->minHeight : 0;
}

float LayoutMinWidth(const SceneObject& o) {
    const LayoutElement* e = Element(o);
    return e && e->minWidth >= 0 ? e->minWidth : 0;
}

float LayoutPreferredHeight(const SceneObject& o) {
    float h = CurrentSize(o, 1);
    // The first source that applies wins: an explicit preferred height, then an enabled group,
    // then an enabled label, then the current size. The minimum is applied last, so a preferred 20
    // with a minimum of 30 gives 30.
    if (const LayoutElement* e = Element(o); e && e->preferredHeight >= 0)
        h = e->preferredHeight;
    else if (const auto* g = o.GetComponent<VerticalLayoutGroup>(); g && g->enabled())
        h = g->PreferredHeight();
    else if (const Text* t = o.GetComponent<Text>(); t && t->enabled())
        h = t->PreferredHeight();
    return std::max(h, LayoutMinHeight(o));
}

float LayoutPreferredWidth(const SceneObject& o) {
    float w = CurrentSize(o, 0);
    if (const LayoutElement* e = Element(o); e && e->preferredWidth >= 0)
        w = e->preferredWidth;
    else if (const auto* g = o.GetComponent<VerticalLayoutGroup>(); g && g->enabled())
        w = g->PreferredWidth();
    else if (const Text* t = o.GetComponent<Text>(); t && t->enabled())
        w = t->PreferredWidth();
    return std::max(w, LayoutMinWidth(o));
}

// ---------------------------------------------------------------- VerticalLayoutGroup

std::vector<SceneObject*> VerticalLayoutGroup::LaidOutChildren() const {
    std::vector<SceneObject*> out;
    for (const auto& ch : gameObject().Children()) {
        // Inactive children, those about to be destroyed and those without a rectangle take no
        // room and get no spacing.
        if (!ch->activeSelf() || ch->IsDestroyPending() || !ch->rectTransform()) continue;
        if (const LayoutElement* e = Element(*ch); e && e->ignoreLayout) continue;
        out.push_back(ch.get());
    }
    return out;
}

float VerticalLayoutGroup::PreferredHeight() const {
    const auto kids = LaidOutChildren();
    float h = padding.top + padding.bottom;
    for (SceneObject* c : kids)
        h += childControlHeight ? LayoutPreferredHeight(*c) : CurrentSize(*c, 1);
    // Spacing goes between children only: three of height 20 with spacing 5 and padding 10 above
    // and below need 60 + 10 + 20 = 90.
    if (kids.size() > 1) h += spacing * static_cast<float>(kids.size() - 1);
    return h;
}

float VerticalLayoutGroup::PreferredWidth() const {
    float w = 0;
    for (SceneObject* c : LaidOutChildren())
        w = std::max(w, childControlWidth ? LayoutPreferredWidth(*c) : CurrentSize(*c, 0));
    return w + padding.left + padding.right;
}

void VerticalLayoutGroup::Rebuild() {
    RectTransform* rt = gameObject().rectTransform();
    if (!rt) return;
    // The group's own height, when a fitter asks for it.
    if (auto* fit = gameObject().GetComponent<ContentSizeFitter>(); fit && fit->enabled()) fit->Fit();
    // Each child's height and width.
    const auto kids = LaidOutChildren();
    // Read after the fitter has run, so the children are placed within the new size.
    const Vec2 size = rt->Size();
    // Padding wider than the group leaves 0 rather than a negative width.
    const float innerW = std::max(0.0f, size.x - padding.left - padding.right);
    const float innerH = std::max(0.0f, size.y - padding.top - padding.bottom);
    std::vector<Vec2> sizes;
    float total = 0;
    for (SceneObject* c : kids) {
        const float h = childControlHeight ? LayoutPreferredHeight(*c) : CurrentSize(*c, 1);
        float w = CurrentSize(*c, 0);
        // A controlled width either fills the row or takes the preferred width capped at the row,
        // but the minimum beats the cap: inner width 100, preferred 150 and minimum 120 give 120.
        if (childControlWidth)
            w = childForceExpandWidth
                    ? innerW
                    : std::max(LayoutMinWidth(*c), std::min(innerW, LayoutPreferredWidth(*c)));
        sizes.push_back({w, h});
        total += h;
    }
    if (kids.size() > 1) total += spacing * static_cast<float>(kids.size() - 1);
    // Spare height: shared out, or the block moved by the alignment.
    float extraEach = 0, y = padding.top;
    if (total < innerH && !kids.empty()) {
        // Sharing needs both flags: inner height 100 with 70 used by three children adds 10 to
        // each. Otherwise the whole block moves down, by nothing when AnchorY gives 1 and by all
        // the spare height when it gives 0.
        if (childControlHeight && childForceExpandHeight)
            extraEach = (innerH - total) / static_cast<float>(kids.size());
        else
            y += (innerH - total) * (1 - AnchorY(childAlignment));
    }
    // Each child anchored at the group's top-left corner, below the previous one.
    for (size_t i = 0; i < kids.size(); ++i) {
        RectTransform* c = kids[i]->rectTransform();
        const Vec2 s{sizes[i].x, sizes[i].y + extraEach};
        const float x = padding.left + (innerW - s.x) * AnchorX(childAlignment);
        c->anchorMin = c->anchorMax = {0, 1};
        c->sizeDelta = s;
        // The anchor is the top-left corner with y pointing up, so going down is negative. The
        // pivot terms turn the child's top-left corner into its pivot position: y = 10, height 20
        // and a pivot of 0.5 give -20.
        c->anchoredPosition = {x + c->pivot.x * s.x, -(y + (1 - c->pivot.y) * s.y)};
        y += s.y + spacing;
    }
    // Must come after the placement: the snapshot includes the children's positions and sizes, so
    // an earlier one would differ on the next Update and cause another rebuild.
    lastState_ = State();
}

std::vector<double> VerticalLayoutGroup::State() const {
    // Everything the placement depends on, so that a frame with no change costs a compare.
    std::vector<double> s;
    const RectTransform* rt = gameObject().rectTransform();
    if (!rt) return s;
    s.insert(s.end(),
             {rt->Size().x, rt->Size().y, padding.left, padding.right, padding.top, padding.bottom, spacing,
              double(int(childAlignment)), double(childControlWidth), double(childControlHeight),
              double(childForceExpandWidth), double(childForceExpandHeight)});
    for (SceneObject* c : LaidOutChildren()) {
        const RectTransform* crt = c->rectTransform();
        // The address makes a reordered or replaced child count as a change even when the sizes
        // are equal.
        s.push_back(static_cast<double>(reinterpret_cast<uintptr_t>(c)));
        // Including the placed position means that a child moved by other code is put back at the
        // next Update.
        s.insert(s.end(), {crt->anchoredPosition.x, crt->anchoredPosition.y, crt->Size().x, crt->Size().y});
        // Preferred sizes are measured only where Rebuild uses them, here and for the width below.
        if (childControlHeight) s.push_back(LayoutPreferredHeight(*c));
        if (childControlWidth && !childForceExpandWidth) s.push_back(LayoutPreferredWidth(*c));
    }
    return s;
}

void VerticalLayoutGroup::Update() {
    // OnEnable empties the saved snapshot, so a group with a rectangle is rebuilt on its first
    // Update after being enabled.
    if (State() != lastState_) Rebuild();
}

// ---------------------------------------------------------------- ContentSizeFitter

void ContentSizeFitter::Fit() {
    RectTransform* rt = gameObject().rectTransform();
    if (!rt) return;
    const SceneObject& o = gameObject();
    Vec2 size = rt->Size();
    const auto* group = o.GetComponent<VerticalLayoutGroup>();
    const Text* label = o.GetComponent<Text>();
    auto want = [&](FitMode mode, int axis) {
        // The minimum comes from the object's LayoutElement alone and is 0 when none is set,
        // whatever the group or label needs.
        if (mode == FitMode::MinSize) return axis == 0 ? LayoutMinWidth(o) : LayoutMinHeight(o);
        if (group && group->enabled()) return axis == 0 ? group->PreferredWidth() : group->PreferredHeight();
        if (label) return axis == 0 ? label->PreferredWidth() : label->PreferredHeight();
        return axis == 0 ? size.x : size.y;
    };
    // Width first: a label's height depends on the width it wraps in.
    if (horizontalFit != FitMode::Unconstrained) {
        // Applied to the rectangle at once, so that the height below is measured at the new width.
        size.x = want(horizontalFit, 0);
        rt->SetSize(size);
    }
    if (verticalFit != FitMode::Unconstrained) {
        size.y = want(verticalFit, 1);
        rt->SetSize(size);
    }
}

void ContentSizeFitter::Update() {
    // A group fits itself when it rebuilds; a label is fitted here.
    if (auto* g = gameObject().GetComponent<VerticalLayoutGroup>(); g && g->enabled()) return;
    Fit();
}

} // namespace engine
