// Small components of the board scenes' look.
#pragma once

#include "engine/ui.h"

namespace scenes {

// Initials of the seat's name on its avatar disc, while the avatar shows no picture.
class AvatarInitials : public engine::Cloneable<AvatarInitials> {
public:
    const char* TypeName() const override { return "AvatarInitials"; }
    engine::Ref<engine::Image> avatar;
    engine::Ref<engine::Text> name;
    engine::SpritePtr disc; // the picture that means "no picture"
    void Update() override;
    static std::string InitialsOf(const std::string& name);

private:
    std::string shownFor_;
    bool shown_ = true;
};

} // namespace scenes
