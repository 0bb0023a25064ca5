#include "scenes/board_widgets.h"

#include <cctype>

namespace scenes {

using namespace engine;

std::string AvatarInitials::InitialsOf(const std::string& name) {
    if (name.empty() || name == "Waiting...") return "?";
    std::string out;
    bool atWordStart = true;
    for (unsigned char c : name) {
        if (std::isspace(c)) {
            atWordStart = true;
            continue;
        }
        if (atWordStart && std::isalnum(c)) {
            out += static_cast<char>(std::toupper(c));
            if (out.size() == 2) break;
        }
        atWordStart = false;
    }
    return out.empty() ? "?" : out;
}

void AvatarInitials::Update() {
    auto* label = gameObject().GetComponent<Text>();
    if (!label || !avatar) return;
    const bool show = !disc || avatar->sprite == disc;
    if (show != shown_) {
        shown_ = show;
        label->SetEnabled(show);
    }
    const std::string& current = name ? name->text : shownFor_;
    if (show && current != shownFor_) {
        shownFor_ = current;
        label->text = InitialsOf(current);
    }
}

} // namespace scenes
