// Small builders the scene files share: a canvas, images, labels and buttons made the same
// way everywhere, so that every scene reads as a list of what is on it.
#pragma once

#include "engine/ui/ui.h"

#include <string>

namespace scenes {

// A root canvas over the 1080 by 1920 reference area.
engine::SceneObject* MakeCanvas(engine::Engine& e, const std::string& name, int sortingOrder = 0);
// A child with a RectTransform centred in its parent.
engine::SceneObject* MakeRectObject(engine::SceneObject* parent, const std::string& name,
                                    engine::Vec2 size = {100, 100});
engine::Image* MakeImage(engine::SceneObject* parent, const std::string& name, engine::SpritePtr sprite,
                         engine::Color color);
engine::Text* MakeText(engine::SceneObject* parent, const std::string& name, const std::string& text,
                       float size, engine::Color color,
                       engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter, bool bold = false);
// A rounded button with a centred label named "Text".
engine::Button* MakeButton(engine::SceneObject* parent, const std::string& name, const std::string& label,
                           engine::Color face, engine::Color labelColor);
// A rounded rectangle filling its image, `radius` as a fraction of the shorter side.
engine::SpritePtr RoundedBox(engine::Color color, float radius,
                             engine::Color outline = engine::Color::Clear(), float outlineWidth = 0);

} // namespace scenes
