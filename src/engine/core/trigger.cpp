/*
 * Places circles and boxes in world space and tests two of them for overlap. Computing a shape is
 * separate from testing it, so one computed shape can serve many tests, while the accessors for a
 * single area compute it anew on each call. Shapes that merely touch do not overlap.
 */
#include "engine/core/trigger.h"

#include <algorithm>
#include <cmath>

namespace engine {

TriggerArea* TriggerArea::AddCircle(SceneObject& o, float r, Vec2 off) {
    auto* t = o.AddComponent<TriggerArea>();
    t->shape = Shape::Circle;
    t->radius = r;
    t->offset = off;
    return t;
}

TriggerArea* TriggerArea::AddBox(SceneObject& o, Vec2 s, Vec2 off) {
    auto* t = o.AddComponent<TriggerArea>();
    t->shape = Shape::Box;
    t->size = s;
    t->offset = off;
    return t;
}

TriggerArea::WorldShape TriggerArea::ComputeWorldShape() const {
    const Affine m = gameObject().LocalToWorld();
    const Vec2 scale = m.Scale();
    WorldShape w;
    w.shape = shape;
    w.center = m.Apply(offset);
    if (shape == Shape::Circle) {
        // A circle stays a circle under uneven scale and takes the larger axis: radius 10 at scale
        // 2 by 1 becomes 20.
        w.radius = radius * std::max(scale.x, scale.y);
        w.box = {w.center.x - w.radius, w.center.y - w.radius, w.radius * 2, w.radius * 2};
    } else {
        // The box stays aligned to the axes whatever the object's rotation.
        const Vec2 half{size.x * scale.x / 2, size.y * scale.y / 2};
        w.box = {w.center.x - half.x, w.center.y - half.y, half.x * 2, half.y * 2};
    }
    return w;
}

bool TriggerArea::Overlap(const WorldShape& a, const WorldShape& b) {
    // Bounds first: most pairs on a board are far apart.
    if (!(a.box.x < b.box.x + b.box.w && b.box.x < a.box.x + a.box.w && a.box.y < b.box.y + b.box.h &&
          b.box.y < a.box.y + a.box.h))
        return false;
    // For two boxes the bounds are the shapes themselves, so the test above has settled it.
    if (a.shape == Shape::Box && b.shape == Shape::Box) return true;
    if (a.shape == Shape::Circle && b.shape == Shape::Circle) {
        const float r = a.radius + b.radius;
        const Vec2 d = a.center - b.center;
        // Squares spare the root: radii 2 and 3 at distance 5 compare 25 < 25, no overlap.
        return d.x * d.x + d.y * d.y < r * r;
    }
    const WorldShape& circle = a.shape == Shape::Circle ? a : b;
    const Rect& box = a.shape == Shape::Circle ? b.box : a.box;
    // Clamping the centre to the box gives the box's nearest point. For a box from 0 to 10 and a
    // centre at x 13, nx is 10 and dx is 3; a centre inside gives distance 0.
    const float nx = std::clamp(circle.center.x, box.x, box.x + box.w);
    const float ny = std::clamp(circle.center.y, box.y, box.y + box.h);
    const float dx = circle.center.x - nx, dy = circle.center.y - ny;
    return dx * dx + dy * dy < circle.radius * circle.radius;
}

Vec2 TriggerArea::WorldCenter() const {
    return ComputeWorldShape().center;
}

float TriggerArea::WorldRadius() const {
    // Reads 0 for a box, whose shape leaves the radius at its default.
    return ComputeWorldShape().radius;
}

Rect TriggerArea::WorldBox() const {
    return ComputeWorldShape().box;
}

bool TriggerArea::Overlaps(const TriggerArea& o) const {
    return Overlap(ComputeWorldShape(), o.ComputeWorldShape());
}

} // namespace engine
