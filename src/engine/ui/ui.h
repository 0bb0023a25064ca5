// The UI widgets in one include: rectangles and canvases, images, texts, buttons, toggles,
// text fields, vertical lists and animators.
#pragma once

#include "engine/core/rect_transform.h"
#include "engine/render/graphic.h"
#include "engine/render/shapes.h"
#include "engine/ui/animator.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
