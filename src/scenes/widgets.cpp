/*
 * Creates objects with their components attached and set, each builder resting on a simpler one: a
 * button is an image with a Button and a label, and images and labels are both centred rect
 * objects. The image, text and button builders return the component, so callers reach the object
 * through gameObject() to place it.
 */
#include "scenes/widgets.h"

#include "engine/core/engine.h"

namespace scenes {

using namespace engine;

SceneObject* MakeCanvas(Engine& e, const std::string& name, int sortingOrder) {
    SceneObject* o = e.CreateObject(name);
    o->AddComponent<RectTransform>();
    o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return o;
}

SceneObject* MakeRectObject(SceneObject* parent, const std::string& name, Vec2 size) {
    // The engine comes from the parent, so the parent must not be null.
    SceneObject* o = parent->engine().CreateObject(name, parent);
    o->AddComponent<RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, size);
    return o;
}

Image* MakeImage(SceneObject* parent, const std::string& name, SpritePtr sprite, Color color) {
    auto* img = MakeRectObject(parent, name)->AddComponent<Image>();
    img->sprite = std::move(sprite);
    img->color = color;
    return img;
}

Text* MakeText(SceneObject* parent, const std::string& name, const std::string& text, float size, Color color,
               TextAnchor alignment, bool bold) {
    auto* t = MakeRectObject(parent, name)->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = alignment;
    t->bold = bold;
    return t;
}

Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& label, Color face,
                   Color labelColor) {
    auto* img = MakeImage(parent, name, RoundedBox(face, 0.3f), Color::White());
    auto* b = img->gameObject().AddComponent<Button>();
    auto* t = MakeText(&img->gameObject(), "Text", label, 52, labelColor, TextAnchor::MiddleCenter, true);
    // Stretched over the button, so the label stays centred whatever size the caller gives the
    // button later.
    t->gameObject().rectTransform()->Stretch();
    return b;
}

SpritePtr RoundedBox(Color color, float radius, Color outline, float outlineWidth) {
    std::vector<Shape> shapes{Shape::RoundedRectangle({0, 0, 1, 1}, radius, color)};
    // At the default width of 0 the outline colour is ignored; otherwise the outline is added
    // last, to lie over the fill.
    if (outlineWidth > 0)
        shapes.push_back(Shape::RoundedRectangle({0, 0, 1, 1}, radius, outline, outlineWidth));
    return Sprite::FromShapes(std::move(shapes));
}

} // namespace scenes
