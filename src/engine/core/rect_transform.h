// Rectangles of UI objects, laid out against the parent's rectangle by anchors and pivot,
// and the canvas that maps the 1080 by 1920 reference space onto the screen. A rectangle is
// the object's transform in UI form (its local position goes through it), so it lives here
// with the object rather than with the widgets.
#pragma once

#include "engine/core/object.h"

namespace engine {

inline constexpr Vec2 REFERENCE_SIZE{1080, 1920};

// The root canvas: as wide as the reference and at least as high. A front end whose screen
// is taller than 9:16 makes it taller (up to 9:22), so that the layout fills the screen
// instead of leaving bars above and below; on wider screens it stays the reference.
Vec2 CanvasSize();
void SetCanvasSize(Vec2 size);
Vec2 CanvasSizeFor(int outputWidth, int outputHeight);

class RectTransform final : public Cloneable<RectTransform> {
public:
    const char* TypeName() const override { return "RectTransform"; }

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // Anchors at one point of the parent, with a fixed size.
    void SetAnchor(Vec2 anchor, Vec2 position, Vec2 size) {
        anchorMin = anchorMax = anchor;
        anchoredPosition = position;
        sizeDelta = size;
    }
    // Stretches over the parent with the given insets (left, bottom, right, top).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0) {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {-(left + right), -(bottom + top)};
        anchoredPosition = {(left - right) / 2, (bottom - top) / 2};
    }
    void SetSize(Vec2 size);

    // The rectangle in the object's own space, relative to its pivot.
    Rect LocalRect() const;
    Vec2 Size() const;
    // The corners in canvas units (bottom-left, bottom-right, top-right, top-left).
    void WorldCorners(Vec2 out[4]) const;
    // The axis-aligned bounds of the world corners.
    Rect WorldRect() const;

    // Where the pivot sits in the parent's space; the object's local position.
    Vec2 ComputeLocalPosition() const;
    void SetFromLocalPosition(Vec2 local);

private:
    Vec2 ParentSize() const;
    Vec2 ParentPivot() const;
    // The size as of the engine's current transform snapshot.
    mutable uint64_t sizeMemoStamp_ = 0;
    mutable Vec2 sizeMemo_;
};

// A root of drawing: its children are drawn in tree order; canvases by sorting order.
class Canvas final : public Cloneable<Canvas> {
public:
    const char* TypeName() const override { return "Canvas"; }
    int sortingOrder = 0;
    // A root canvas covers the reference size; a nested one only orders its subtree.
    bool IsRootCanvas() const;
    void Awake() override;
};

} // namespace engine
