// What the automation driver's dump shows of each widget: the texts a player reads, the
// colours they see and the states they can change.
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {
void DescribeGraphic(const Graphic& g, nlohmann::json& out) {
    out["color"] = g.color.Hex();
    if (!g.enabled()) out["graphicEnabled"] = false;
}
} // namespace

void Text::Describe(nlohmann::json& out) const {
    out["text"] = text;
    if (richText && PlainText() != text) out["plainText"] = PlainText();
    out["fontSize"] = fontSize;
    DescribeGraphic(*this, out);
}

void Image::Describe(nlohmann::json& out) const {
    DescribeGraphic(*this, out);
    if (sprite && !sprite->name().empty()) out["sprite"] = sprite->name();
    if (type == Type::Filled) out["fillAmount"] = fillAmount;
}

void Button::Describe(nlohmann::json& out) const {
    out["interactable"] = IsInteractable();
}

void Toggle::Describe(nlohmann::json& out) const {
    out["isOn"] = isOn();
    out["interactable"] = IsInteractable();
}

void InputField::Describe(nlohmann::json& out) const {
    out["inputText"] = text();
    out["interactable"] = IsInteractable();
    if (isFocused()) out["focused"] = true;
}

} // namespace engine
