// Pictures for images: a sprite is either a list of coloured shapes laid out in a unit box
// (board squares, pawns, dice faces, avatars, buttons are drawn this way) or an RGBA bitmap
// (decoded banners, QR codes, screenshots). Shapes are turned into triangles for the size
// they are drawn at, so corners stay round and lines keep their width on any rectangle.
#pragma once

#include "engine/render/render.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// One shape in the unit box (0,0 bottom-left, 1,1 top-right). Lengths that must stay even
// on a stretched rectangle (corner radius, outline, line width, ring thickness) are
// fractions of the shorter side of the rectangle the sprite is drawn on.
struct Shape {
    enum class Kind { Rect, RoundedRect, Ellipse, Ring, Star, Line, Polygon };
    Kind kind = Kind::Rect;
    Color color = Color::White();
    Rect box{0, 0, 1, 1};    // rect, rounded rect, ellipse, ring, star
    float radius = 0;        // rounded rect corners
    float outline = 0;       // > 0: only an outline of this width (rect, rounded rect, ellipse, polygon)
    float thickness = 0;     // ring
    float innerRatio = 0.5f; // star: inner radius over outer radius
    int points = 5;          // star
    float rotation = 0;      // star, degrees counter-clockwise; 0 puts a point upwards
    float width = 0;         // line
    std::vector<Vec2> path;  // polygon (convex or simple, counter-clockwise or not), line ends

    static Shape Rectangle(Rect box, Color color);
    static Shape OutlinedRectangle(Rect box, float outline, Color color);
    static Shape RoundedRectangle(Rect box, float radius, Color color, float outline = 0);
    static Shape Ellipse(Rect box, Color color, float outline = 0);
    static Shape Circle(Vec2 center, float radius, Color color, float outline = 0);
    static Shape Ring(Vec2 center, float radius, float thickness, Color color);
    static Shape Star(Vec2 center, float radius, int points, Color color, float innerRatio = 0.5f,
                      float rotation = 0);
    static Shape Line(Vec2 from, Vec2 to, float width, Color color);
    static Shape Polygon(std::vector<Vec2> points, Color color, float outline = 0);
};

class Sprite;
using SpritePtr = std::shared_ptr<const Sprite>;

class Sprite {
public:
    // `size` is the sprite's own size in canvas units: its aspect for preserveAspect and
    // the size SetNativeSize gives an image.
    static SpritePtr FromShapes(std::vector<Shape> shapes, Vec2 size = {100, 100}, std::string name = {});
    // Rows top to bottom, width * height * 4 bytes; a wrong length gives an empty sprite.
    static SpritePtr FromRgba(int width, int height, std::vector<uint8_t> rgba, std::string name = {});

    const std::string& name() const { return name_; }
    Vec2 size() const { return size_; }
    bool IsBitmap() const { return bitmap_ != nullptr; }
    const Bitmap* bitmap() const { return bitmap_.get(); }
    const std::vector<Shape>& shapes() const { return shapes_; }

    // Triangles covering a rectangle of `size` whose bottom-left corner is the origin.
    // Bitmap sprites give one quad with uvs. The last few sizes are kept.
    const Mesh& Tessellate(Vec2 size) const;

private:
    Sprite() = default;
    std::string name_;
    Vec2 size_;
    std::vector<Shape> shapes_;
    std::shared_ptr<const Bitmap> bitmap_;
    struct CachedMesh {
        Vec2 size;
        Mesh mesh;
        uint64_t lastUse;
    };
    mutable std::vector<CachedMesh> cache_;
    mutable uint64_t uses_ = 0;
};

// Appends the triangles of one shape drawn over a rectangle of `size` at the origin.
void TessellateShape(const Shape& shape, Vec2 size, Mesh& out);

// Segments for a round edge of the given radius (canvas units) that looks smooth.
int CircleSegments(float radius);

} // namespace engine
