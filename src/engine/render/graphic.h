// What can be drawn and tapped: the Graphic base of images and texts, and the one draw order
// that drawing and tapping share, through the canvas groups that fade and block a subtree.
#pragma once

#include "engine/core/canvas_group.h"
#include "engine/core/object.h"

#include <vector>

namespace engine {

class Engine;
class Renderer;

class Graphic : public Component {
public:
    // Tells the input phase that taps go by this layer's draw order.
    Graphic();

    Color color = Color::White();
    // Multiplied into `color` when drawn: the look a button gives its graphic while pressed
    // or disabled, kept apart so that game code can set `color` freely.
    Color tint = Color::White();
    bool raycastTarget = true;

    // Inside the object's rectangle (through its whole transform); false without one.
    virtual bool HitTest(Vec2 canvasPoint) const;
    // Draws with the given opacity (the product of the CanvasGroups above).
    virtual void Draw(Renderer& /*r*/, float /*alpha*/) const {}
};

struct DrawItem {
    const Graphic* graphic;
    float alpha;       // CanvasGroup opacity
    bool raycastable;  // no CanvasGroup above blocks raycasts
    bool interactable; // no CanvasGroup above turns interaction off
};

// Enabled graphics on active objects, back to front: canvases by sorting order (a stable
// sort, so equal orders keep tree order), parents before children, earlier siblings first.
std::vector<DrawItem> CollectDrawList(const Engine& engine);

// Whether the CanvasGroups above `obj` let it be interacted with.
bool IsInteractable(const SceneObject& obj);

} // namespace engine
