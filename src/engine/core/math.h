// Small value types shared by the whole engine: 2D vectors, colours, rectangles and the
// 2D affine transform that places an object in canvas units (y grows upwards).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Multiplies component by component, as scaling does; this is not a dot product.
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    // t is not clamped: going from 0 to 10 with t = 1.5 gives 15.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

// A 3-float position as the game records it; z is carried along but unused by drawing.
struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // This and the operator below convert implicitly in both directions, so a Vec3 passed through
    // a Vec2 comes back with z = 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y) {}
    constexpr operator Vec2() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr bool operator==(const Vec3&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Takes 0xRRGGBB and ignores the top eight bits; alpha comes only from the second argument.
    // 0xFF8000 gives r = 1, g = 128/255 and b = 0.
    static constexpr Color Rgb(uint32_t rgb, float a = 1) {
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
    }
    // Tints one colour by another, alpha included; White leaves the other operand unchanged.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr bool operator==(const Color&) const = default;
    // "#RRGGBB" or "#RRGGBBAA"
    std::string Hex() const;
    // Returns false and leaves out untouched unless the text is # followed by exactly six or eight
    // hex digits of either case.
    static bool ParseHex(std::string_view text, Color& out);

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0; // x, y: the bottom-left corner
    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + w, y + h}; }
    constexpr Vec2 Center() const { return {x + w / 2, y + h / 2}; }
    // All four edges are inclusive, so a point on the border shared by two adjacent rectangles
    // lies in both. A negative width or height contains nothing.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// Maps local coordinates to parent coordinates: p' = (a c; b d) p + (tx, ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // Scales first, then rotates counter-clockwise, then translates. With scale (2, 1), 90 degrees
    // and translation (5, 0), the point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
    static Affine Make(Vec2 translate, float degrees, Vec2 scale) {
        if (degrees == 0) return {scale.x, 0, 0, scale.y, translate.x, translate.y};
        const float r = degrees * 3.14159265358979f / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, translate.x, translate.y};
    }
    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves the translation out, for offsets and directions rather than positions.
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The right operand is applied first: (A * B).Apply(p) equals A.Apply(B.Apply(p)) up to
    // rounding, so a parent's transform goes on the left of its child's.
    constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine Inverse() const {
        const float det = a * d - b * c;
        // A transform flattened by a zero scale has no inverse, and the identity is returned
        // instead of dividing by zero. The limit also catches tiny scales: 0.0000001 on both axes
        // gives a determinant of about 1e-14.
        if (std::fabs(det) < 1e-12f) return {};
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The new translation is the old one negated and passed through the inverted 2x2 part.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // These are the lengths of the matrix columns, so signs are lost: a mirroring scale of -1
    // reads as 1.
    Vec2 Scale() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }
    // Measures where the local x axis points, from -180 to 180: a turn of 270 reads as -90, and a
    // negative x scale shows up as a half turn.
    float RotationDegrees() const { return std::atan2(b, a) * 180.0f / 3.14159265358979f; }
};

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace engine
