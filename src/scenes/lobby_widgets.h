// The few ways the lobby's panels place their pieces, shared by the home scene's panels and the
// wallet's: a rectangle at an anchor, a label that shrinks rather than wraps, a picture that
// takes no taps, and a button whose face its image colour tints.
#pragma once

#include "engine/ui/ui.h"

#include <string>

namespace scenes::lobby_widgets {

engine::RectTransform* Place(engine::SceneObject* o, engine::Vec2 anchor, engine::Vec2 pos,
                             engine::Vec2 size);

// Names, fees and counts come from the backend: a long one shrinks instead of wrapping.
engine::Text* Label(engine::SceneObject* parent, const std::string& name, const std::string& text, float size,
                    engine::Color color, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 box,
                    engine::TextAnchor align = engine::TextAnchor::MiddleLeft, bool bold = false);

engine::Image* Picture(engine::SceneObject* parent, const std::string& name, engine::SpritePtr sprite,
                       engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size,
                       engine::Color color = engine::Color::White());

// A button whose face is tinted by its image colour, so that a row can turn it red or orange.
engine::Button* FaceButton(engine::SceneObject* parent, const std::string& name, const std::string& label,
                           engine::Color face, engine::Color labelColor, engine::Vec2 anchor,
                           engine::Vec2 pos, engine::Vec2 size, float fontSize = 46);

} // namespace scenes::lobby_widgets
