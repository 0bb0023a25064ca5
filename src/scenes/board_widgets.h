// Small components of the board scenes' look.
#pragma once

#include "engine/ui/ui.h"

namespace scenes {

// Initials of the seat's name on its avatar disc, while the avatar shows no picture.
class AvatarInitials : public engine::Cloneable<AvatarInitials> {
public:
    const char* TypeName() const override { return "AvatarInitials"; }
    engine::Ref<engine::Image> avatar;
    engine::Ref<engine::Text> name;
    engine::SpritePtr disc; // the picture that means "no picture"
    void Update() override;
    // The first letter of the first two words (Latin letters in capitals), in any script;
    // "?" for a name without letters.
    static std::string InitialsOf(const std::string& name);

private:
    std::string shownFor_;
    bool shown_ = true;
};

// The id under a seat's name, drawn only while the seat is not a computer player's: the
// label keeps the id (the game reads it back), it is just not shown.
class SeatIdLabel : public engine::Cloneable<SeatIdLabel> {
public:
    const char* TypeName() const override { return "SeatIdLabel"; }
    engine::Ref<engine::SceneObject> botBadge;
    void Update() override;
};

} // namespace scenes
