/*
 * Tests whether two trigger shapes, each a circle or a box, overlap in world space. The Add
 * functions attach the component to an object and fill in its shape. Overlaps derives centres,
 * radii and boxes from the object's current transform on each call, so nothing is cached.
 */
#include "engine/trigger.h"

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

Vec2 TriggerArea::WorldCenter() const {
    return gameObject().LocalToWorld().Apply(offset);
}

float TriggerArea::WorldRadius() const {
    const Vec2 s = gameObject().WorldScale();
    // The larger axis wins, so the shape stays a circle: radius 5 under scale (2, 3) gives 15.
    return radius * std::max(s.x, s.y);
}

Rect TriggerArea::WorldBox() const {
    const Vec2 s = gameObject().WorldScale();
    const Vec2 c = WorldCenter();
    const Vec2 half{size.x * s.x / 2, size.y * s.y / 2};
    return {c.x - half.x, c.y - half.y, half.x * 2, half.y * 2};
}

bool TriggerArea::Overlaps(const TriggerArea& o) const {
    if (shape == Shape::Circle && o.shape == Shape::Circle) {
        const float r = WorldRadius() + o.WorldRadius();
        const Vec2 d = WorldCenter() - o.WorldCenter();
        // Squared values avoid a root, and the strict compare means touching is no overlap: radii
        // 2 and 3 at distance 5 give 25 < 25.
        return d.x * d.x + d.y * d.y < r * r;
    }
    if (shape == Shape::Box && o.shape == Shape::Box) {
        const Rect a = WorldBox(), b = o.WorldBox();
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }
    const TriggerArea& circle = shape == Shape::Circle ? *this : o;
    const TriggerArea& box = shape == Shape::Circle ? o : *this;
    const Rect b = box.WorldBox();
    const Vec2 c = circle.WorldCenter();
    // Clamping gives the box point nearest the circle's centre; a centre inside the box gives
    // distance 0.
    const float nx = std::clamp(c.x, b.x, b.x + b.w);
    const float ny = std::clamp(c.y, b.y, b.y + b.h);
    const float dx = c.x - nx, dy = c.y - ny;
    const float r = circle.WorldRadius();
    return dx * dx + dy * dy < r * r;
}

} // namespace engine
