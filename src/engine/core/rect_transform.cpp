/*
 * Works out sizes, positions and corners of UI rectangles from their anchors, pivot and offsets,
 * measured against the parent's rectangle. Size() climbs the parents until it meets a root canvas,
 * which answers with the shared canvas size, or an object whose parent has no rectangle, for which
 * the parent size counts as zero. The local position and the corners build on that size, so the
 * canvas size held here feeds the layout below it.
 */
#include "engine/core/rect_transform.h"

#include "engine/core/engine.h"

#include <algorithm>

namespace engine {

namespace {
Vec2 g_canvasSize = REFERENCE_SIZE;
// 1080 * 22 / 9 = 2640 units.
constexpr float MAX_CANVAS_HEIGHT = REFERENCE_SIZE.x * 22 / 9;
} // namespace

Vec2 CanvasSize() {
    return g_canvasSize;
}

void SetCanvasSize(Vec2 size) {
    // Only the height is taken from the argument; the width stays 1080 whatever is passed.
    g_canvasSize = {REFERENCE_SIZE.x, std::clamp(size.y, REFERENCE_SIZE.y, MAX_CANVAS_HEIGHT)};
}

Vec2 CanvasSizeFor(int w, int h) {
    if (w <= 0 || h <= 0) return REFERENCE_SIZE;
    // An output of 1080 by 2400 gives 2400; one of 1920 by 1080 gives 607.5, which the clamp
    // raises to 1920.
    const float tall = REFERENCE_SIZE.x * static_cast<float>(h) / static_cast<float>(w);
    return {REFERENCE_SIZE.x, std::clamp(tall, REFERENCE_SIZE.y, MAX_CANVAS_HEIGHT)};
}

namespace {
const RectTransform* ParentRect(const SceneObject& o) {
    const SceneObject* p = o.Parent();
    return p ? p->rectTransform() : nullptr;
}
} // namespace

Vec2 RectTransform::ParentSize() const {
    const RectTransform* pr = ParentRect(gameObject());
    return pr ? pr->Size() : Vec2{0, 0};
}

Vec2 RectTransform::ParentPivot() const {
    const RectTransform* pr = ParentRect(gameObject());
    return pr ? pr->pivot : Vec2{0.5f, 0.5f};
}

Vec2 RectTransform::Size() const {
    if (auto* canvas = gameObject().canvas(); canvas && canvas->IsRootCanvas()) return g_canvasSize;
    const uint64_t snapshot = gameObject().engine().TransformSnapshot();
    // The memo counts only while the engine holds the same nonzero snapshot number. Outside a
    // snapshot the size is worked out afresh, as anchors or parents may have changed.
    if (snapshot && sizeMemoStamp_ == snapshot) return sizeMemo_;
    const Vec2 ps = ParentSize();
    // Anchors 0 to 1 in a parent 1080 wide with a sizeDelta of -40 give 1040. With equal anchors
    // the parent drops out and sizeDelta is the size.
    const Vec2 size = ps * (anchorMax - anchorMin) + sizeDelta;
    if (snapshot) {
        sizeMemoStamp_ = snapshot;
        sizeMemo_ = size;
    }
    return size;
}

void RectTransform::SetSize(Vec2 size) {
    const Vec2 ps = ParentSize();
    // Solves Size() for sizeDelta and leaves the anchors alone, so a stretched rectangle still
    // follows later changes of its parent.
    sizeDelta = size - ps * (anchorMax - anchorMin);
}

Rect RectTransform::LocalRect() const {
    const Vec2 s = Size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::ComputeLocalPosition() const {
    if (auto* canvas = gameObject().canvas(); canvas && canvas->IsRootCanvas()) {
        // A root canvas always covers the whole canvas, its pivot at the centre.
        return g_canvasSize * 0.5f;
    }
    const RectTransform* pr = ParentRect(gameObject());
    if (!pr) return anchoredPosition;
    const Vec2 ps = pr->Size();
    const Vec2 parentMin = -(pr->pivot * ps);
    // The point between the anchors that the pivot is measured from: anchors 0 and 1 with pivot
    // 0.5 give 0.5. SetFromLocalPosition must use the same formula to stay the exact inverse.
    const Vec2 anchorRef = anchorMin + (anchorMax - anchorMin) * pivot;
    return parentMin + ps * anchorRef + anchoredPosition;
}

void RectTransform::SetFromLocalPosition(Vec2 local) {
    const RectTransform* pr = ParentRect(gameObject());
    if (!pr) {
        anchoredPosition = local;
        return;
    }
    const Vec2 ps = pr->Size();
    const Vec2 parentMin = -(pr->pivot * ps);
    const Vec2 anchorRef = anchorMin + (anchorMax - anchorMin) * pivot;
    anchoredPosition = local - (parentMin + ps * anchorRef);
}

void RectTransform::WorldCorners(Vec2 out[4]) const {
    const Rect r = LocalRect();
    const Affine m = gameObject().LocalToWorld();
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x + r.w, r.y});
    out[2] = m.Apply({r.x + r.w, r.y + r.h});
    out[3] = m.Apply({r.x, r.y + r.h});
}

Rect RectTransform::WorldRect() const {
    Vec2 c[4];
    WorldCorners(c);
    // A rotated or mirrored object can have any corner at an extreme, so all four are compared.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Canvas::IsRootCanvas() const {
    for (const SceneObject* p = gameObject().Parent(); p; p = p->Parent())
        if (p->canvas()) return false;
    return true;
}

void Canvas::Awake() {
    // Children take their parent size from this rectangle, so a canvas made without one gets it
    // here; an existing one is kept.
    if (!gameObject().rectTransform()) gameObject().AddComponent<RectTransform>();
}

} // namespace engine
