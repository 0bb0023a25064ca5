/*
 * Builds an image's triangles inside its rectangle, cuts them down to the filled part and draws
 * them in world space. Image::Draw has BuildMesh make a fresh mesh in local coordinates, then
 * applies the transform and colour to each vertex. For filled images BuildMesh hands the mesh to
 * ClipToFill, which describes the visible region as convex pieces and clips each triangle against
 * them.
 */
#include "engine/ui/ui_image.h"

#include "engine/core/rect_transform.h"

#include <cmath>
#include <functional>

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

using Poly = std::vector<Vertex>;
using Plane = std::function<float(Vec2)>; // >= 0 inside, in the box's unit coordinates

// Blends position, colour and texture coordinates alike, so a cut edge shows the same picture as
// before the cut.
Vertex Mix(const Vertex& a, const Vertex& b, float t) {
    return {Vec2::Lerp(a.position, b.position, t),
            {a.color.r + (b.color.r - a.color.r) * t, a.color.g + (b.color.g - a.color.g) * t,
             a.color.b + (b.color.b - a.color.b) * t, a.color.a + (b.color.a - a.color.a) * t},
            Vec2::Lerp(a.uv, b.uv, t)};
}

// Clips a convex polygon against one half-plane by walking its edges: inside corners are kept, and
// a point is added where an edge crosses.
Poly ClipPoly(const Poly& in, const Plane& plane, const std::function<Vec2(Vec2)>& unit) {
    Poly out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Vertex& a = in[i];
        const Vertex& b = in[(i + 1) % in.size()];
        const float da = plane(unit(a.position)), db = plane(unit(b.position));
        if (da >= 0) out.push_back(a);
        // The signs differ here, so the divisor cannot be zero. With da 3 and db -1 the crossing
        // lies at 3 / 4 = 0.75 of the way from a to b.
        if ((da >= 0) != (db >= 0)) out.push_back(Mix(a, b, da / (da - db)));
    }
    return out;
}

// A wedge from angle `from` counter-clockwise to `to` (at most half a turn) around the centre.
std::vector<Plane> Wedge(float from, float to) {
    // A point is inside when it lies left of the first ray and right of the second. From 0 to PI /
    // 2 that leaves x and y both at least 0.5, the upper right quarter. Angles are in unit
    // coordinates, so they stretch with a box that is not square.
    const Vec2 d0{std::cos(from), std::sin(from)}, d1{std::cos(to), std::sin(to)};
    return {[d0](Vec2 p) { return d0.x * (p.y - 0.5f) - d0.y * (p.x - 0.5f); },
            [d1](Vec2 p) { return -(d1.x * (p.y - 0.5f) - d1.y * (p.x - 0.5f)); }};
}

} // namespace

// Works in place and expects the mesh in the same coordinates as `box`. A full fill leaves it
// untouched. The check for an empty box also guards the divisions by its size further down.
void ClipToFill(Mesh& mesh, Rect box, Image::FillMethod method, int origin, float amount, bool clockwise) {
    amount = Clamp01(amount);
    if (amount >= 1) return;
    if (amount <= 0 || box.w <= 0 || box.h <= 0) {
        mesh.Clear();
        return;
    }
    // The region as one or more convex pieces, each an intersection of half-planes.
    std::vector<std::vector<Plane>> pieces;
    // A fill method without a case here adds no pieces, which would leave the mesh empty.
    switch (method) {
    case Image::FillMethod::Horizontal:
        if (origin == int(Image::OriginHorizontal::Right))
            pieces.push_back({[amount](Vec2 p) { return p.x - (1 - amount); }});
        else
            pieces.push_back({[amount](Vec2 p) { return amount - p.x; }});
        break;
    case Image::FillMethod::Vertical:
        if (origin == int(Image::OriginVertical::Top))
            pieces.push_back({[amount](Vec2 p) { return p.y - (1 - amount); }});
        else
            pieces.push_back({[amount](Vec2 p) { return amount - p.y; }});
        break;
    case Image::FillMethod::Radial360: {
        static constexpr float STARTS[4] = {-PI / 2, 0, PI / 2, PI}; // bottom, right, top, left
        const float start = STARTS[std::clamp(origin, 0, 3)];
        const float sweep = amount * 2 * PI;
        // Counter-clockwise from `lo` to `hi`; a clockwise fill ends at its start.
        const float lo = clockwise ? start - sweep : start;
        const float hi = clockwise ? start : start + sweep;
        // Two half-planes cannot describe more than half a turn, so a larger sweep is split. A
        // clockwise 0.75 from the top runs from -PI to PI / 2 and splits at -PI / 4.
        const int parts = sweep > PI ? 2 : 1;
        for (int k = 0; k < parts; ++k) {
            const float a = lo + (hi - lo) * k / parts, b = lo + (hi - lo) * (k + 1) / parts;
            pieces.push_back(Wedge(a, b));
        }
        break;
    }
    }
    // Every triangle clipped against every piece, the results fanned into triangles.
    const auto unit = [box](Vec2 p) { return Vec2{(p.x - box.x) / box.w, (p.y - box.y) / box.h}; };
    Mesh out;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const Poly tri{mesh.vertices[mesh.indices[t]], mesh.vertices[mesh.indices[t + 1]],
                       mesh.vertices[mesh.indices[t + 2]]};
        // The pieces meet only along edges, so a triangle crossing both is drawn in two parts
        // without overlap.
        for (const auto& planes : pieces) {
            Poly poly = tri;
            for (const Plane& pl : planes) {
                poly = ClipPoly(poly, pl, unit);
                if (poly.size() < 3) break;
            }
            if (poly.size() < 3) continue;
            const int base = static_cast<int>(out.vertices.size());
            out.vertices.insert(out.vertices.end(), poly.begin(), poly.end());
            // A fan from the first corner is enough because clipping a triangle by half-planes
            // leaves it convex.
            for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i)
                out.indices.insert(out.indices.end(), {base, base + i, base + i + 1});
        }
    }
    mesh = std::move(out);
}

void Image::SetNativeSize() {
    RectTransform* rt = gameObject().rectTransform();
    if (!rt || !sprite) return;
    rt->SetSize(sprite->size());
}

void Image::BuildMesh(Mesh& out) const {
    out.Clear();
    const RectTransform* rt = gameObject().rectTransform();
    if (!rt) return;
    Rect area = rt->LocalRect();
    if (area.w <= 0 || area.h <= 0) return;
    // Where the picture goes: the rectangle, or the largest box of the sprite's aspect.
    if (sprite && preserveAspect && sprite->size().x > 0 && sprite->size().y > 0) {
        const float aspect = sprite->size().x / sprite->size().y;
        // A 200 by 100 area with a square sprite is too wide, so the box becomes 100 by 100, moved
        // 50 to the right.
        if (area.w / area.h > aspect) {
            const float w = area.h * aspect;
            area = {area.x + (area.w - w) / 2, area.y, w, area.h};
        } else {
            const float h = area.w / aspect;
            area = {area.x, area.y + (area.h - h) / 2, area.w, h};
        }
    }
    // Its triangles, placed there.
    if (sprite) {
        const Mesh& m = sprite->Tessellate({area.w, area.h});
        out.indices = m.indices;
        out.vertices.reserve(m.vertices.size());
        // The loop copies each vertex, so the sprite's own mesh stays unchanged when it is
        // shifted.
        for (Vertex v : m.vertices) {
            v.position += area.Min();
            out.vertices.push_back(v);
        }
    } else {
        const Color w = Color::White();
        // Without a sprite the rectangle is a plain white quad that Draw colours. The second
        // texture coordinate runs down while y runs up.
        out.vertices = {{area.Min(), w, {0, 1}},
                        {{area.x + area.w, area.y}, w, {1, 1}},
                        {area.Max(), w, {1, 0}},
                        {{area.x, area.y + area.h}, w, {0, 0}}};
        out.indices = {0, 1, 2, 0, 2, 3};
    }
    // The part that the fill shows.
    if (type == Type::Filled) ClipToFill(out, area, fillMethod, fillOrigin, fillAmount, fillClockwise);
}

void Image::Draw(Renderer& r, float alpha) const {
    Color c = color * tint;
    c.a *= alpha;
    if (c.a <= 0.001f) return;
    if (sprite && !sprite->IsBitmap() && sprite->shapes().empty()) return;
    Mesh mesh;
    BuildMesh(mesh);
    if (mesh.indices.empty()) return;
    const Affine world = gameObject().LocalToWorld();
    for (Vertex& v : mesh.vertices) {
        v.position = world.Apply(v.position);
        // Multiplying keeps the colours the sprite's vertices already have.
        v.color = v.color * c;
    }
    r.DrawTriangles(mesh.vertices, mesh.indices, sprite ? sprite->bitmap() : nullptr);
}

} // namespace engine
