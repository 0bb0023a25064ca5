// A list taller than its window moves with the player's drag: press anywhere on the window
// (not on a button), drag, and the list follows by the drag's length when the finger lifts,
// held between its top and its bottom row.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"

namespace Ruvi::UI {

class DragScroll : public engine::Component {
public:
    const char* TypeName() const override { return "DragScroll"; }

    // The list that moves; its resting place is the top.
    engine::Ref<engine::RectTransform> content;

    bool WantsPointer() const override { return true; }
    void OnPointerUp(const engine::PointerEvent& e) override;

    // Moves the list by `dy` canvas units (up is positive), within its bounds.
    void ScrollBy(float dy);
    void ScrollToTop();

private:
    bool captured = false;
    float top = 0;
    void Capture();
};

} // namespace Ruvi::UI
