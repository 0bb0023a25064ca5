// The UI widgets in one include: rectangles and canvases, images, texts, buttons, toggles,
// text fields, vertical lists and animators.
#pragma once

#include "engine/animator.h"
#include "engine/graphic.h"
#include "engine/input_field.h"
#include "engine/layout.h"
#include "engine/rect_transform.h"
#include "engine/selectable.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/ui_image.h"
