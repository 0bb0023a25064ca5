/*
 * Turns the vertical travel of a finished press into an offset of the list, measured from a
 * resting position recorded once on first use.
 */
#include "lobby/drag_scroll.h"

#include <algorithm>

#include "engine/ui/layout.h"

namespace Ruvi::UI {

void DragScroll::Capture() {
    if (captured || !content) return;
    captured = true;
    top = content->anchoredPosition.y;
}

void DragScroll::OnPointerUp(const engine::PointerEvent& e) {
    ScrollBy(e.position.y - e.pressPosition.y);
}

void DragScroll::ScrollBy(float dy) {
    Capture();
    if (!content) return;
    float height = content->Size().y;
    if (auto* list = content->gameObject().GetComponent<engine::VerticalLayoutGroup>())
        height = std::max(height, list->PreferredHeight());
    const float window = gameObject().rectTransform() ? gameObject().rectTransform()->Size().y : 0;
    const float reach = std::max(0.0f, height - window);
    // A 900-unit list in a 600-unit window has a reach of 300, so it moves at most 300 above its
    // top.
    content->anchoredPosition.y = std::clamp(content->anchoredPosition.y + dy, top, top + reach);
}

void DragScroll::ScrollToTop() {
    Capture();
    if (content) content->anchoredPosition.y = top;
}

} // namespace Ruvi::UI
