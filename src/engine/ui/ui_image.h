// The image widget: a sprite (shapes or a bitmap) or a plain colour over the object's
// rectangle, tinted by its colour, optionally filled only in part (loading bars, turn timers).
#pragma once

#include "engine/render/graphic.h"
#include "engine/render/shapes.h"

namespace engine {

class Image : public Cloneable<Image, Graphic> {
public:
    const char* TypeName() const override { return "Image"; }
    void Describe(nlohmann::json& out) const override;

    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values by fill method, as the scenes set them.
    enum class OriginHorizontal { Left, Right };
    enum class OriginVertical { Bottom, Top };
    enum class Origin360 { Bottom, Right, Top, Left };

    SpritePtr sprite; // none: a plain rectangle of `color`
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;        // Filled only, 0 to 1
    bool fillClockwise = true;   // Radial360
    bool preserveAspect = false; // fit the sprite's own aspect inside the rectangle

    // Sizes the rectangle to the sprite's own size.
    void SetNativeSize();

    // Triangles in the object's local space (before its transform), as they will be drawn.
    void BuildMesh(Mesh& out) const;
    void Draw(Renderer& r, float alpha) const override;
};

// Keeps the part of the triangles (in `box` coordinates) that a fill of `amount` shows.
void ClipToFill(Mesh& mesh, Rect box, Image::FillMethod method, int origin, float amount, bool clockwise);

} // namespace engine
