// Trigger areas: circles or boxes in canvas units on tagged objects. Each frame the engine
// finds the pairs of enabled areas on active objects that overlap and reports enter, stay
// and exit to the components of both objects.
#pragma once

#include "engine/core/object.h"

namespace engine {

class TriggerArea final : public Cloneable<TriggerArea> {
public:
    enum class Shape { Circle, Box };
    const char* TypeName() const override { return "TriggerArea"; }

    Shape shape = Shape::Circle;
    float radius = 10; // circle, in the object's local units
    Vec2 size{20, 20}; // box, in the object's local units
    Vec2 offset;       // centre relative to the object's position, local units

    static TriggerArea* AddCircle(SceneObject& o, float radius, Vec2 offset = {});
    static TriggerArea* AddBox(SceneObject& o, Vec2 size, Vec2 offset = {});

    const std::string& tag() const { return gameObject().tag; }
    bool CompareTag(std::string_view t) const { return gameObject().tag == t; }

    // World-space shape as of now.
    Vec2 WorldCenter() const;
    float WorldRadius() const;
    Rect WorldBox() const;
    bool Overlaps(const TriggerArea& other) const;

    // The shape in canvas units, computed once per frame by the engine for every pair test.
    struct WorldShape {
        Shape shape = Shape::Circle;
        Vec2 center;
        float radius = 0;
        Rect box; // the box itself, or the circle's bounds
    };
    WorldShape ComputeWorldShape() const;
    static bool Overlap(const WorldShape& a, const WorldShape& b);
    static bool SameShape(const WorldShape& a, const WorldShape& b) {
        return a.shape == b.shape && a.center.x == b.center.x && a.center.y == b.center.y &&
               a.radius == b.radius && a.box.x == b.box.x && a.box.y == b.box.y && a.box.w == b.box.w &&
               a.box.h == b.box.h;
    }
};

} // namespace engine
