/*
 * Builds each picture as a list of shapes in a unit square, with y growing upwards, and hands the
 * list to Sprite::FromShapes with a size and a name. Later shapes paint over earlier ones, so the
 * order of the list is the layering, and holes are made by painting the colour of the layer below
 * on top. The badges all start from the two layers of BadgeDisc and add their mark to them.
 */
#include "scenes/signin_art.h"

#include "scenes/board_art.h"

#include <cmath>

namespace scenes::art {

using namespace engine;

SpritePtr Emblem() {
    const Palette& y = Of(PawnColour::Yellow);
    const Palette& b = Of(PawnColour::Blue);
    const Palette& r = Of(PawnColour::Red);
    const Palette& g = Of(PawnColour::Green);
    std::vector<Shape> s;
    // The white frame above this dark plate spans y 0.05 to 0.99, so the plate shows most along
    // the bottom edge, like a shadow.
    s.push_back(Shape::RoundedRectangle({0, 0, 1, 1}, 0.16f, Color::Rgb(0x0a1628, 0.55f)));
    s.push_back(Shape::RoundedRectangle({0.03f, 0.05f, 0.94f, 0.94f}, 0.15f, Color::White()));
    // The homes, each with a white yard and a pawn spot, from the bottom left clockwise.
    const float m = 0.08f, q = 0.33f;
    // With margin 0.08 and side 0.33 the far homes start at 1 - 0.08 - 0.33 = 0.59, which leaves a
    // cross-shaped gap from 0.41 to 0.59 between the four.
    const Rect homes[4] = {
        {m, m, q, q}, {m, 1 - m - q, q, q}, {1 - m - q, 1 - m - q, q, q}, {1 - m - q, m, q, q}};
    // Must keep the order of homes: yellow bottom left, green top left, red top right, blue bottom
    // right.
    const Palette* colours[4] = {&y, &g, &r, &b};
    for (int i = 0; i < 4; ++i) {
        const Rect h = homes[i];
        s.push_back(Shape::RoundedRectangle(h, 0.18f, colours[i]->base));
        const Rect yard{h.x + h.w * 0.2f, h.y + h.h * 0.2f, h.w * 0.6f, h.h * 0.6f};
        s.push_back(Shape::RoundedRectangle(yard, 0.25f, Color::White()));
        s.push_back(Shape::Circle({h.x + h.w / 2, h.y + h.h / 2}, h.w * 0.16f, colours[i]->dark));
    }
    // The centre: four triangles meeting in the middle, and a star on top.
    const float c0 = m + q, c1 = 1 - m - q;
    const Vec2 mid{0.5f, 0.5f};
    // The triangles fill the square from 0.41 to 0.59 and share the corner mid. Bottom is blue,
    // right red, top green and left yellow, so each side ends at the home of its own colour.
    s.push_back(Shape::Polygon({{c0, c0}, {c1, c0}, mid}, b.base));
    s.push_back(Shape::Polygon({{c1, c0}, {c1, c1}, mid}, r.base));
    s.push_back(Shape::Polygon({{c1, c1}, {c0, c1}, mid}, g.base));
    s.push_back(Shape::Polygon({{c0, c1}, {c0, c0}, mid}, y.base));
    s.push_back(Shape::Star(mid, 0.06f, 5, Color::White(), 0.45f));
    return Sprite::FromShapes(std::move(s), {100, 100}, "emblem");
}

// Fakes a gradient with 14 concentric circles, from radius 0.5 down to 0.5 - 13 * 0.025 = 0.175.
// The rim is covered by one layer of alpha 0.025, the middle by all 14, the last at 0.077, so the
// light builds up towards the centre.
SpritePtr Halo(Color color) {
    std::vector<Shape> s;
    for (int i = 0; i < 14; ++i) {
        const float r = 0.5f - i * 0.025f;
        s.push_back(Shape::Circle({0.5f, 0.5f}, r, color.WithAlpha(0.025f + 0.004f * i)));
    }
    return Sprite::FromShapes(std::move(s), {100, 100}, "halo");
}

SpritePtr GoogleMark() {
    std::vector<Shape> s;
    s.push_back(Shape::Circle({0.5f, 0.5f}, 0.5f, Color::White()));
    // Four arcs of a ring, each a fan of thin quads, in the mark's colours.
    struct Arc {
        float from, to;
        Color color;
    };
    // Degrees run counter-clockwise from the right. The arcs cover 40 to 360, and the open part
    // from 0 to 40 is the mouth of the G above its bar.
    const Arc arcs[] = {{40, 140, Color::Rgb(0xea4335)},
                        {140, 215, Color::Rgb(0xfbbc05)},
                        {215, 320, Color::Rgb(0x34a853)},
                        {320, 360, Color::Rgb(0x4285f4)}};
    const float outer = 0.36f, inner = 0.22f;
    const float pi = 3.14159265f;
    for (const Arc& a : arcs) {
        const int steps = 10;
        for (int k = 0; k < steps; ++k) {
            // The end of step k is the start of step k + 1, so the quads join without gaps: the
            // first arc goes 40 to 50, 50 to 60 and on to 140.
            const float t0 = (a.from + (a.to - a.from) * k / steps) * pi / 180;
            const float t1 = (a.from + (a.to - a.from) * (k + 1) / steps) * pi / 180;
            // The corners go along the outer edge and back along the inner one; swapping the inner
            // pair would make the quad cross itself.
            s.push_back(Shape::Polygon({{0.5f + outer * std::cos(t0), 0.5f + outer * std::sin(t0)},
                                        {0.5f + outer * std::cos(t1), 0.5f + outer * std::sin(t1)},
                                        {0.5f + inner * std::cos(t1), 0.5f + inner * std::sin(t1)},
                                        {0.5f + inner * std::cos(t0), 0.5f + inner * std::sin(t0)}},
                                       a.color));
        }
    }
    // The bar of the G.
    s.push_back(Shape::Rectangle({0.5f, 0.44f, 0.36f, 0.12f}, Color::Rgb(0x4285f4)));
    return Sprite::FromShapes(std::move(s), {100, 100}, "google-mark");
}

namespace {

// The solid disc of radius 0.42 leaves a rim of 0.08 where only the quarter-opaque circle shows.
std::vector<Shape> BadgeDisc(Color disc) {
    return {Shape::Circle({0.5f, 0.5f}, 0.5f, disc.WithAlpha(0.25f)),
            Shape::Circle({0.5f, 0.5f}, 0.42f, disc)};
}

} // namespace

SpritePtr PhoneBadge(Color disc, Color mark) {
    auto s = BadgeDisc(disc);
    s.push_back(Shape::RoundedRectangle({0.36f, 0.2f, 0.28f, 0.6f}, 0.2f, mark));
    // The screen and the button take the disc's colour, so they look cut out of the handset. The
    // button at y 0.25 sits between the body's lower edge at 0.2 and the screen's at 0.3.
    s.push_back(Shape::RoundedRectangle({0.39f, 0.3f, 0.22f, 0.42f}, 0.1f, disc));
    s.push_back(Shape::Circle({0.5f, 0.25f}, 0.025f, disc));
    return Sprite::FromShapes(std::move(s), {100, 100}, "phone-badge");
}

SpritePtr LockBadge(Color disc, Color mark) {
    auto s = BadgeDisc(disc);
    // The ring is the shackle. The two bars carry its sides down, and the body, drawn after them
    // up to y 0.22 + 0.32 = 0.54, covers its lower part.
    s.push_back(Shape::Ring({0.5f, 0.56f}, 0.14f, 0.05f, mark));
    s.push_back(Shape::Rectangle({0.36f, 0.5f, 0.05f, 0.08f}, mark));
    s.push_back(Shape::Rectangle({0.59f, 0.5f, 0.05f, 0.08f}, mark));
    s.push_back(Shape::RoundedRectangle({0.3f, 0.22f, 0.4f, 0.32f}, 0.18f, mark));
    s.push_back(Shape::Circle({0.5f, 0.4f}, 0.045f, disc));
    s.push_back(Shape::Rectangle({0.485f, 0.3f, 0.03f, 0.1f}, disc));
    return Sprite::FromShapes(std::move(s), {100, 100}, "lock-badge");
}

SpritePtr SpannerBadge(Color disc, Color mark) {
    auto s = BadgeDisc(disc);
    s.push_back(Shape::Line({0.34f, 0.3f}, {0.6f, 0.56f}, 0.09f, mark));
    s.push_back(Shape::Circle({0.64f, 0.6f}, 0.13f, mark));
    // A wedge in the disc's colour opens the jaw, so it has to come after the head it cuts into.
    s.push_back(Shape::Polygon({{0.64f, 0.6f}, {0.8f, 0.66f}, {0.72f, 0.78f}}, disc));
    s.push_back(Shape::Circle({0.34f, 0.3f}, 0.06f, mark));
    return Sprite::FromShapes(std::move(s), {100, 100}, "spanner-badge");
}

SpritePtr UpdateBadge(Color disc, Color mark) {
    auto s = BadgeDisc(disc);
    s.push_back(Shape::Polygon({{0.5f, 0.78f}, {0.69f, 0.56f}, {0.31f, 0.56f}}, mark));
    // The shaft ends at 0.36 + 0.22 = 0.58, just past the arrowhead's base at 0.56, so that the
    // two overlap without a seam.
    s.push_back(Shape::Rectangle({0.45f, 0.36f, 0.1f, 0.22f}, mark));
    s.push_back(Shape::RoundedRectangle({0.28f, 0.22f, 0.44f, 0.08f}, 0.4f, mark));
    return Sprite::FromShapes(std::move(s), {100, 100}, "update-badge");
}

SpritePtr StopBadge(Color disc, Color mark) {
    auto s = BadgeDisc(disc);
    std::vector<Vec2> octagon;
    const float pi = 3.14159265f;
    for (int i = 0; i < 8; ++i) {
        // The half step of 22.5 degrees gives the sign flat sides: the corners at 67.5 and 112.5
        // degrees have the same height and form a level top edge.
        const float t = (22.5f + 45.0f * i) * pi / 180;
        octagon.push_back({0.5f + 0.26f * std::cos(t), 0.5f + 0.26f * std::sin(t)});
    }
    s.push_back(Shape::Polygon(octagon, mark));
    s.push_back(Shape::Rectangle({0.34f, 0.46f, 0.32f, 0.08f}, disc));
    return Sprite::FromShapes(std::move(s), {100, 100}, "stop-badge");
}

SpritePtr FieldFace() {
    // The same rectangle twice: the first is the fill, the second, with a line width of 0.03, is
    // the edge on top of it.
    return Sprite::FromShapes({Shape::RoundedRectangle({0, 0, 1, 1}, 0.22f, Color::White()),
                               Shape::RoundedRectangle({0, 0, 1, 1}, 0.22f, Color::Rgb(0xc9d6e3), 0.03f)},
                              {100, 100}, "field");
}

SpritePtr Divider(Color color) {
    // The bars end at 0.4 and start again at 0.6, which keeps the middle fifth clear for a label.
    return Sprite::FromShapes(
        {Shape::Rectangle({0, 0.45f, 0.4f, 0.1f}, color), Shape::Rectangle({0.6f, 0.45f, 0.4f, 0.1f}, color)},
        {100, 100}, "divider");
}

} // namespace scenes::art
