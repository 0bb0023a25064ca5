// Opacity and input for a subtree. The object tree counts these on every object, since drawing
// and tapping ask each widget every frame whether a group sits above it.
#pragma once

#include "engine/core/object.h"

namespace engine {

// Nested groups multiply their opacity; any one of them can turn input off for its subtree.
class CanvasGroup final : public Cloneable<CanvasGroup> {
public:
    const char* TypeName() const override { return "CanvasGroup"; }
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

} // namespace engine
