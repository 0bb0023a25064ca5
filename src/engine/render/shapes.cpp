/*
 * Turns shapes given in unit-box fractions into triangles for a concrete rectangle, and keeps the
 * results per sprite. Sprite::Tessellate looks for a cached mesh of the wanted size; failing that,
 * it builds a bitmap quad or runs TessellateShape over the shapes in order. TessellateShape scales
 * the shape, makes its outline points and hands them to Builder, which appends vertices and
 * indices to the mesh. Outlines are bands between two point lists, so both lists must pair up
 * point by point.
 */
#include "engine/render/shapes.h"

#include "engine/io/log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;
// Sizes kept per sprite before the least recently used one is replaced.
constexpr size_t MESH_CACHE_SIZE = 4;

// Appends to a mesh that may already hold other shapes, so indices are counted from the vertices
// present when a primitive starts, not from zero.
struct Builder {
    Mesh& mesh;
    Color color;
    Vec2 size;

    int Add(Vec2 p) {
        // The uv is the point's place in the whole rectangle, with v flipped to run downwards: on
        // a 200 by 100 rectangle the point (50, 25) gets (0.25, 0.75). A side of zero gives 0
        // instead of a division by zero.
        const float u = size.x > 0 ? p.x / size.x : 0;
        const float v = size.y > 0 ? 1 - p.y / size.y : 0;
        mesh.vertices.push_back({p, color, {u, v}});
        return static_cast<int>(mesh.vertices.size()) - 1;
    }
    void Triangle(int a, int b, int c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
    // A convex (or centre-visible) outline filled as a fan from its first point.
    void Fan(const std::vector<Vec2>& pts) {
        if (pts.size() < 3) return;
        const int base = Add(pts[0]);
        for (size_t i = 1; i < pts.size(); ++i)
            Add(pts[i]);
        // Five points give three triangles: 0-1-2, 0-2-3 and 0-3-4.
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            Triangle(base, base + static_cast<int>(i), base + static_cast<int>(i) + 1);
    }
    // Fan from a centre point that sees the whole closed outline (stars, ellipses).
    void CentreFan(Vec2 centre, const std::vector<Vec2>& pts) {
        if (pts.size() < 2) return;
        const int c = Add(centre);
        const int first = Add(pts[0]);
        for (size_t i = 1; i < pts.size(); ++i)
            Add(pts[i]);
        // The modulo joins the last point back to the first, so the outline must not repeat its
        // first point at the end.
        const int n = static_cast<int>(pts.size());
        for (int i = 0; i < n; ++i)
            Triangle(c, first + i, first + (i + 1) % n);
    }
    // The band between two closed outlines with the same number of points.
    void Band(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner) {
        const size_t n = std::min(outer.size(), inner.size());
        if (n < 2) return;
        const int o = static_cast<int>(mesh.vertices.size());
        for (size_t i = 0; i < n; ++i)
            Add(outer[i]);
        for (size_t i = 0; i < n; ++i)
            Add(inner[i]);
        const int k = static_cast<int>(n);
        // Outer points start at o and inner ones at o + k. Each step fills the four-sided piece
        // between points i and j with two triangles; with k = 4 the last step has i = 3 and j = 0,
        // which closes the band.
        for (int i = 0; i < k; ++i) {
            const int j = (i + 1) % k;
            Triangle(o + i, o + j, o + k + j);
            Triangle(o + i, o + k + j, o + k + i);
        }
    }
    void Quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d) { Fan({a, b, c, d}); }
};

std::vector<Vec2> EllipsePoints(Vec2 c, float rx, float ry) {
    // The longer radius sets the count, so the flatter sides of a stretched ellipse stay smooth
    // too.
    const int n = CircleSegments(std::max(rx, ry));
    std::vector<Vec2> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        const float a = 2 * PI * i / n;
        pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return pts;
}

// Rounds down, but keeps at least two segments per corner: a radius of 100 gives 45 segments for
// the circle and 11 for each quarter.
int QuarterSegments(float radius) {
    return std::max(2, CircleSegments(radius) / 4);
}

// Counter-clockwise from the bottom-right corner's arc; always 4 * (quarter + 1) points, so
// an outline's inner and outer edges pair up.
std::vector<Vec2> RoundedRectPoints(Rect r, float radius, int quarter) {
    // Limiting the radius to half the shorter side keeps the corner arcs from crossing. On a 200
    // by 60 box a radius of 50 becomes 30, which makes a pill.
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) / 2);
    const Vec2 centres[4] = {{r.x + r.w - radius, r.y + radius},
                             {r.x + r.w - radius, r.y + r.h - radius},
                             {r.x + radius, r.y + r.h - radius},
                             {r.x + radius, r.y + radius}};
    std::vector<Vec2> pts;
    pts.reserve(4 * (quarter + 1));
    for (int k = 0; k < 4; ++k) {
        // The four arcs start at -90, 0, 90 and 180 degrees. Both ends of each arc are included,
        // so the straight sides appear as the joins between arcs. `quarter` must be at least 1,
        // since the angle is divided by it.
        const float start = -PI / 2 + k * PI / 2;
        for (int i = 0; i <= quarter; ++i) {
            const float a = start + (PI / 2) * i / quarter;
            pts.push_back({centres[k].x + radius * std::cos(a), centres[k].y + radius * std::sin(a)});
        }
    }
    return pts;
}

// The inset stops at half the shorter side, so the result shrinks to a line at worst and never
// turns inside out: 100 by 40 inset by 30 uses 20 and gives 60 by 0.
Rect Inset(Rect r, float by) {
    by = std::min(by, std::min(r.w, r.h) / 2);
    return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by};
}

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one.
float SignedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 q = p[i], r = p[(i + 1) % p.size()];
        a += q.x * r.y - r.x * q.y;
    }
    return a / 2;
}

// Twice the signed area of the triangle, positive when c lies to the left of the direction from a
// to b.
float Cross(Vec2 a, Vec2 b, Vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Expects a counter-clockwise triangle. Points on an edge count as inside, so a corner touching a
// candidate ear blocks it.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a simple polygon given counter-clockwise.
void FillSimplePolygon(Builder& b, const std::vector<Vec2>& pts) {
    const int first = static_cast<int>(b.mesh.vertices.size());
    for (Vec2 p : pts)
        b.Add(p);
    // `left` holds the corners not yet clipped as indices into `pts`; adding `first` turns them
    // into mesh indices.
    std::vector<int> left(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        left[i] = static_cast<int>(i);
    // Each pass clips a corner or leaves the loop, so this count is only a backstop.
    size_t guard = 0;
    while (left.size() > 3 && guard++ < pts.size() * pts.size()) {
        bool clipped = false;
        for (size_t i = 0; i < left.size(); ++i) {
            const int ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                      ic = left[(i + 1) % left.size()];
            const Vec2 a = pts[ia], p = pts[ib], c = pts[ic];
            if (Cross(a, p, c) <= 0) continue; // reflex corner
            bool empty = true;
            for (int other : left)
                if (other != ia && other != ib && other != ic && InTriangle(pts[other], a, p, c))
                    empty = false;
            if (!empty) continue;
            b.Triangle(first + ia, first + ib, first + ic);
            // Clipping makes the two neighbours adjacent and can turn them into ears, so the
            // search starts over on the shorter list.
            left.erase(left.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break; // not simple: what remains is left out rather than drawn wrong
    }
    if (left.size() == 3) b.Triangle(first + left[0], first + left[1], first + left[2]);
}

// The outline of a closed path as a band inside it (miter joins, limited at sharp corners).
std::vector<Vec2> InsetPath(const std::vector<Vec2>& ccw, float by) {
    const size_t n = ccw.size();
    std::vector<Vec2> out(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 prev = ccw[(i + n - 1) % n], cur = ccw[i], next = ccw[(i + 1) % n];
        auto inward = [](Vec2 from, Vec2 to) {
            const Vec2 d = to - from;
            const float len = std::max(d.Length(), 1e-6f);
            return Vec2{-d.y / len, d.x / len}; // left normal points inside for ccw
        };
        // The corner moves along the bisector of its two edge normals, so that both edges shift
        // inwards by the same distance.
        const Vec2 n1 = inward(prev, cur), n2 = inward(cur, next);
        Vec2 m = n1 + n2;
        const float len = m.Length();
        // The normals cancel where the path doubles back on itself. There is no bisector to
        // normalise then, so the first edge's normal is used.
        if (len < 1e-4f) {
            out[i] = cur + n1 * by;
            continue;
        }
        m = m / len;
        // Dividing by the cosine of half the turn keeps the band's width at the corner: a square
        // corner with `by` 10 moves 10 / 0.707, about 14.1. The floor of 0.25 caps the move at
        // four times `by`.
        const float cosHalf = std::max(0.25f, m.x * n1.x + m.y * n1.y);
        out[i] = cur + m * (by / cosHalf);
    }
    return out;
}

} // namespace

int CircleSegments(float radius) {
    // Sagitta of a quarter canvas unit: smooth at the reference scale and above.
    constexpr float TOLERANCE = 0.25f;
    // Also keeps a zero radius out of the division, and acos within its domain, below.
    if (radius <= TOLERANCE) return 8;
    // A chord spanning angle t strays from the arc by radius * (1 - cos(t / 2)); this solves for
    // the t that strays by TOLERANCE. Radius 100 gives about 0.141 radians, so 45 segments.
    const float step = 2 * std::acos(1 - TOLERANCE / radius);
    return std::clamp(static_cast<int>(std::ceil(2 * PI / step)), 12, 256);
}

Shape Shape::Rectangle(Rect box, Color color) {
    Shape s;
    s.kind = Kind::Rect;
    s.box = box;
    s.color = color;
    return s;
}

Shape Shape::OutlinedRectangle(Rect box, float outline, Color color) {
    Shape s = Rectangle(box, color);
    s.outline = outline;
    return s;
}

Shape Shape::RoundedRectangle(Rect box, float radius, Color color, float outline) {
    Shape s = Rectangle(box, color);
    s.kind = Kind::RoundedRect;
    s.radius = radius;
    s.outline = outline;
    return s;
}

Shape Shape::Ellipse(Rect box, Color color, float outline) {
    Shape s = Rectangle(box, color);
    s.kind = Kind::Ellipse;
    s.outline = outline;
    return s;
}

Shape Shape::Circle(Vec2 c, float r, Color color, float outline) {
    // The radius is a fraction of each side separately, so on a rectangle that is not square the
    // circle is drawn as an ellipse.
    return Ellipse({c.x - r, c.y - r, 2 * r, 2 * r}, color, outline);
}

Shape Shape::Ring(Vec2 c, float r, float thickness, Color color) {
    Shape s = Circle(c, r, color);
    s.kind = Kind::Ring;
    s.thickness = thickness;
    return s;
}

Shape Shape::Star(Vec2 c, float r, int points, Color color, float innerRatio, float rotation) {
    Shape s = Circle(c, r, color);
    s.kind = Kind::Star;
    s.points = points;
    s.innerRatio = innerRatio;
    s.rotation = rotation;
    return s;
}

Shape Shape::Line(Vec2 from, Vec2 to, float width, Color color) {
    Shape s;
    s.kind = Kind::Line;
    s.path = {from, to};
    s.width = width;
    s.color = color;
    return s;
}

Shape Shape::Polygon(std::vector<Vec2> points, Color color, float outline) {
    Shape s;
    s.kind = Kind::Polygon;
    s.path = std::move(points);
    s.color = color;
    s.outline = outline;
    return s;
}

// Appends without clearing, so the shapes of one sprite can gather in one mesh. Boxes and path
// points scale with each axis, while widths and corner radii scale with `side` and so stay even on
// a stretched rectangle.
void TessellateShape(const Shape& s, Vec2 size, Mesh& out) {
    Builder b{out, s.color, size};
    const float side = std::min(size.x, size.y);
    const Rect box{s.box.x * size.x, s.box.y * size.y, s.box.w * size.x, s.box.h * size.y};
    const auto place = [&](Vec2 p) { return Vec2{p.x * size.x, p.y * size.y}; };
    switch (s.kind) {
    case Shape::Kind::Rect: {
        if (s.outline > 0) {
            const Rect in = Inset(box, s.outline * side);
            b.Band({box.Min(), {box.x + box.w, box.y}, box.Max(), {box.x, box.y + box.h}},
                   {in.Min(), {in.x + in.w, in.y}, in.Max(), {in.x, in.y + in.h}});
        } else {
            b.Quad(box.Min(), {box.x + box.w, box.y}, box.Max(), {box.x, box.y + box.h});
        }
        break;
    }
    case Shape::Kind::RoundedRect: {
        const float r = s.radius * side;
        // With next to no radius the points of an arc fall together on the corner, so one segment
        // is enough.
        const int quarter = r > 0.01f ? QuarterSegments(r) : 1;
        const auto outer = RoundedRectPoints(box, r, quarter);
        if (s.outline > 0) {
            const float w = s.outline * side;
            // Taking the outline width off the radius keeps the band even around the corner:
            // radius 20 with width 5 leaves 15 inside. The same `quarter` gives both outlines the
            // same number of points.
            b.Band(outer, RoundedRectPoints(Inset(box, w), std::max(0.0f, r - w), quarter));
        } else {
            b.Fan(outer);
        }
        break;
    }
    case Shape::Kind::Ellipse:
    case Shape::Kind::Ring: {
        const Vec2 c = box.Center();
        const float rx = box.w / 2, ry = box.h / 2;
        const float band = s.kind == Shape::Kind::Ring ? s.thickness * side : s.outline * side;
        const auto outer = EllipsePoints(c, rx, ry);
        if (band > 0) {
            // A band as wide as the radius or wider puts the inner points on the centre line or
            // centre, and the shape comes out filled.
            const float ix = std::max(0.0f, rx - band), iy = std::max(0.0f, ry - band);
            std::vector<Vec2> inner(outer.size());
            for (size_t i = 0; i < outer.size(); ++i) {
                // The same angles as in EllipsePoints, so each inner point pairs with its outer
                // one.
                const float a = 2 * PI * i / outer.size();
                inner[i] = {c.x + ix * std::cos(a), c.y + iy * std::sin(a)};
            }
            b.Band(outer, inner);
        } else {
            b.CentreFan(c, outer);
        }
        break;
    }
    case Shape::Kind::Star: {
        const int n = std::max(2, s.points);
        const Vec2 c = box.Center();
        const float rx = box.w / 2, ry = box.h / 2;
        std::vector<Vec2> pts;
        pts.reserve(2 * n);
        for (int i = 0; i < 2 * n; ++i) {
            // Starts straight up and alternates outer and inner points: five points give ten
            // corners, 36 degrees apart, with the odd ones pulled in by innerRatio.
            const float a = PI / 2 + s.rotation * PI / 180 + PI * i / n;
            const float k = i % 2 ? s.innerRatio : 1.0f;
            pts.push_back({c.x + rx * k * std::cos(a), c.y + ry * k * std::sin(a)});
        }
        b.CentreFan(c, pts);
        break;
    }
    case Shape::Kind::Line: {
        if (s.path.size() < 2) break;
        for (size_t i = 0; i + 1 < s.path.size(); ++i) {
            const Vec2 a = place(s.path[i]), e = place(s.path[i + 1]);
            const Vec2 d = e - a;
            const float len = d.Length();
            // A segment without length has no direction, and the normal below would divide by
            // zero.
            if (len < 1e-6f) continue;
            // Half the width to each side of the segment. Every segment becomes its own quad that
            // ends flush at its two points.
            const Vec2 nrm = Vec2{-d.y / len, d.x / len} * (s.width * side / 2);
            b.Quad(a - nrm, e - nrm, e + nrm, a + nrm);
        }
        break;
    }
    case Shape::Kind::Polygon: {
        if (s.path.size() < 3) break;
        std::vector<Vec2> pts;
        pts.reserve(s.path.size());
        for (Vec2 p : s.path)
            pts.push_back(place(p));
        // InsetPath finds the inside and FillSimplePolygon finds ears by assuming
        // counter-clockwise order, so a clockwise path is reversed first.
        if (SignedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
        if (s.outline > 0)
            b.Band(pts, InsetPath(pts, s.outline * side));
        else
            FillSimplePolygon(b, pts);
        break;
    }
    }
}

SpritePtr Sprite::FromShapes(std::vector<Shape> shapes, Vec2 size, std::string name) {
    // The constructor is private, which rules out std::make_shared here.
    auto s = std::shared_ptr<Sprite>(new Sprite());
    s->shapes_ = std::move(shapes);
    s->size_ = size;
    s->name_ = std::move(name);
    return s;
}

SpritePtr Sprite::FromRgba(int width, int height, std::vector<uint8_t> rgba, std::string name) {
    auto s = std::shared_ptr<Sprite>(new Sprite());
    s->name_ = std::move(name);
    // The product is taken in size_t, since large dimensions could overflow an int. On a mismatch
    // the caller still gets a sprite, not null; it has neither bitmap nor shapes, so it
    // tessellates to an empty mesh.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        Log::Warning("[Sprite] '" + s->name_ + "': " + std::to_string(width) + "x" + std::to_string(height) +
                     " does not match " + std::to_string(rgba.size()) + " bytes; the sprite is empty");
        return s;
    }
    s->size_ = {float(width), float(height)};
    s->bitmap_ = std::make_shared<Bitmap>(width, height, std::move(rgba));
    return s;
}

// The reference points into the sprite's cache, so use it before the next call on the same sprite,
// which may move or refill the entry. Though const, the call changes the cache and needs outside
// locking if threads share a sprite.
const Mesh& Sprite::Tessellate(Vec2 size) const {
    ++uses_;
    for (auto& c : cache_) {
        // Sizes less than 0.01 units apart on both axes share a mesh, so rounding noise in a
        // layout does not cause a rebuild.
        if (std::fabs(c.size.x - size.x) < 0.01f && std::fabs(c.size.y - size.y) < 0.01f) {
            c.lastUse = uses_;
            return c.mesh;
        }
    }
    CachedMesh* slot;
    if (cache_.size() < MESH_CACHE_SIZE) {
        slot = &cache_.emplace_back();
    } else {
        // `uses_` rises with every call, so the smallest lastUse marks the size that has gone
        // unused longest.
        slot = &*std::min_element(cache_.begin(), cache_.end(), [](const CachedMesh& a, const CachedMesh& b) {
            return a.lastUse < b.lastUse;
        });
        // TessellateShape appends, so the old size's triangles must go first.
        slot->mesh.Clear();
    }
    slot->size = size;
    slot->lastUse = uses_;
    if (bitmap_) {
        // White vertices leave the bitmap's own colours unchanged when multiplied.
        const Color w = Color::White();
        slot->mesh.vertices = {
            {{0, 0}, w, {0, 1}}, {{size.x, 0}, w, {1, 1}}, {size, w, {1, 0}}, {{0, size.y}, w, {0, 0}}};
        slot->mesh.indices = {0, 1, 2, 0, 2, 3};
    } else {
        // Later shapes are appended after earlier ones, so list order is also painting order.
        for (const Shape& sh : shapes_)
            TessellateShape(sh, size, slot->mesh);
    }
    return slot->mesh;
}

} // namespace engine
