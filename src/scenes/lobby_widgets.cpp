/*
 * Wraps the shared builders so that one call makes a widget and also sets its anchor, position and
 * size; Label, Picture and FaceButton each hand their rectangle to Place.
 */
#include "scenes/lobby_widgets.h"

#include "scenes/widgets.h"

namespace scenes::lobby_widgets {

using namespace engine;

RectTransform* Place(SceneObject* o, Vec2 anchor, Vec2 pos, Vec2 size) {
    o->rectTransform()->SetAnchor(anchor, pos, size);
    return o->rectTransform();
}

Text* Label(SceneObject* parent, const std::string& name, const std::string& text, float size, Color color,
            Vec2 anchor, Vec2 pos, Vec2 box, TextAnchor align, bool bold) {
    Text* t = MakeText(parent, name, text, size, color, align, bold);
    Place(&t->gameObject(), anchor, pos, box);
    t->wrap = false;
    t->bestFit = true;
    // Shrinking stops at 55 percent of the asked size: a label of 50 goes no lower than 27.5.
    t->minFontSize = size * 0.55f;
    return t;
}

Image* Picture(SceneObject* parent, const std::string& name, SpritePtr sprite, Vec2 anchor, Vec2 pos,
               Vec2 size, Color color) {
    Image* img = MakeImage(parent, name, std::move(sprite), color);
    img->raycastTarget = false;
    Place(&img->gameObject(), anchor, pos, size);
    return img;
}

Button* FaceButton(SceneObject* parent, const std::string& name, const std::string& label, Color face,
                   Color labelColor, Vec2 anchor, Vec2 pos, Vec2 size, float fontSize) {
    Button* b = MakeButton(parent, name, label, Color::White(), labelColor);
    auto* img = b->gameObject().GetComponent<Image>();
    // The art stays white so that the tint shows as given; a coloured sprite would mix with it.
    // The radius is a fraction, about 35 on a 110 square.
    img->sprite = RoundedBox(Color::White(), 0.32f);
    img->color = face;
    b->gameObject().Find("Text")->GetComponent<Text>()->fontSize = fontSize;
    Place(&b->gameObject(), anchor, pos, size);
    return b;
}

} // namespace scenes::lobby_widgets
