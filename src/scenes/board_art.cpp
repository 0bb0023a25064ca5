/*
 * Builds the pictures for the board scenes in code. Most functions list a few shapes in a unit
 * square, with y growing upwards, and pass them with a size and a name to Sprite::FromShapes;
 * later shapes cover earlier ones, so the order in each list matters. Piece and home colours come
 * from one palette table, and the board picture also goes through a small grid helper that turns
 * cell positions into picture fractions. The screen background is the exception: its pixels are
 * computed one by one, once, and that sprite is kept for later calls. The functions need no set
 * order of calls.
 */
#include "scenes/board_art.h"

#include "match/rules/board.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace scenes::art {

using namespace engine;

namespace {

// Blends all four channels, alpha included: t = 0 gives a and t = 1 gives b, so a channel going
// from 0.2 to 1.0 at t = 0.55 comes out as 0.64. t is not clamped, so callers keep it between 0
// and 1.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A point of the board picture from grid cells (fractions allowed).
struct Grid {
    // Taken off both sides of the picture, which is why the cell size subtracts it twice.
    float frame; // the frame's share of the side
    Vec2 At(float c, float r) const {
        // The 15 cells share what the frame leaves: with a frame of 0.02 a cell is 0.96 / 15 =
        // 0.064. Point (7.5, 7.5) lands on 0.5 whatever the frame is, so the grid stays centred.
        const float cell = (1 - 2 * frame) / 15;
        return {frame + c * cell, frame + r * cell};
    }
    // Expects the lower left corner first. Swapped corners would give a negative width or height,
    // so callers sort them beforehand.
    Rect Cells(float c0, float r0, float c1, float r1) const {
        const Vec2 a = At(c0, r0), b = At(c1, r1);
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    float Cell() const { return (1 - 2 * frame) / 15; }
};

} // namespace

const Palette& Of(PawnColour colour) {
    // Function-local statics live until the program ends, so the returned reference stays valid
    // and callers may hold on to it.
    static const Palette YELLOW{Color::Rgb(0xf7c51e), Color::Rgb(0xffe37a), Color::Rgb(0xb88a00)};
    static const Palette BLUE{Color::Rgb(0x1f7ae0), Color::Rgb(0x6db4ff), Color::Rgb(0x0b4597)};
    static const Palette RED{Color::Rgb(0xe53935), Color::Rgb(0xff8a80), Color::Rgb(0x9e1717)};
    static const Palette GREEN{Color::Rgb(0x2faa4f), Color::Rgb(0x86e29a), Color::Rgb(0x15702e)};
    switch (colour) {
    case PawnColour::Yellow:
        return YELLOW;
    case PawnColour::Blue:
        return BLUE;
    case PawnColour::Red:
        return RED;
    case PawnColour::Green:
        return GREEN;
    }
    // Reached only by a value outside the four named colours; yellow keeps the reference valid
    // even then.
    return YELLOW;
}

// Paints from the back to the front: shadow, frame, a full sheet in the line colour, homes,
// centre. The track squares are not painted here, so that sheet stays visible wherever no home or
// centre triangle covers it.
SpritePtr BoardSprite(const std::array<PawnColour, 4>& seatColours, float frame) {
    const Grid g{frame};
    std::vector<Shape> s;
    // The frame with a soft drop shadow.
    s.push_back(Shape::RoundedRectangle({0.004f, 0.0f, 0.996f, 0.99f}, 0.035f, Color(0, 0, 0, 0.35f)));
    // Starts 0.008 above the bottom while the shadow reaches down to 0, which leaves a thin dark
    // strip showing beneath the frame.
    s.push_back(Shape::RoundedRectangle({0, 0.008f, 1, 0.992f}, 0.035f, Color::Rgb(0xf4f6fa)));
    // The extra last argument is a stroke width, so this draws only a border; a filled shape would
    // hide the pale frame under it.
    s.push_back(Shape::RoundedRectangle({0, 0.008f, 1, 0.992f}, 0.035f, Color::Rgb(0xd5dce6), 0.006f));
    // Grid lines show between the squares.
    s.push_back(Shape::Rectangle(g.Cells(0, 0, 15, 15), GRID_LINE));
    // The homes.
    for (int seat = 0; seat < 4; ++seat) {
        // The palette follows the colour sitting at this seat, not the seat number, so any seat
        // order paints correctly.
        const Palette& p = Of(seatColours[static_cast<size_t>(seat)]);
        const auto corner = BoardLayout::RotatePoint(std::array<float, 2>{0.0f, 0.0f}, seat);
        const auto far = BoardLayout::RotatePoint(std::array<float, 2>{6.0f, 6.0f}, seat);
        // Turning the home to its seat can swap which point has the smaller column or row. If (0,
        // 0) turns to (0, 15) and (6, 6) to (6, 9), the minimum gives c0 = 0, r0 = 9, the lower
        // left corner that Cells needs.
        const float c0 = std::min(corner[0], far[0]), r0 = std::min(corner[1], far[1]);
        s.push_back(Shape::Rectangle(g.Cells(c0, r0, c0 + 6, r0 + 6), p.base));
        s.push_back(Shape::Rectangle(g.Cells(c0 + 0.18f, r0 + 0.18f, c0 + 5.82f, r0 + 5.82f),
                                     p.dark.WithAlpha(0.25f)));
        s.push_back(Shape::Rectangle(g.Cells(c0 + 0.3f, r0 + 0.3f, c0 + 5.7f, r0 + 5.7f), p.base));
        // The shadow of the white panel: the same size but 0.1 cells lower, so it shows only along
        // the panel's lower side.
        s.push_back(Shape::RoundedRectangle(g.Cells(c0 + 0.95f, r0 + 0.85f, c0 + 5.05f, r0 + 4.95f), 0.12f,
                                            Color(0, 0, 0, 0.18f)));
        s.push_back(Shape::RoundedRectangle(g.Cells(c0 + 0.95f, r0 + 0.95f, c0 + 5.05f, r0 + 5.05f), 0.12f,
                                            Color::White()));
        // The spots come from the rules' own layout, so the painted circles follow any change made
        // there.
        for (const auto& spot : BoardLayout::YardSpots(seat)) {
            const Vec2 c = g.At(spot[0], spot[1]);
            // Radii are in cells, so they scale with the frame. The faint halo reaches 0.72, and
            // the solid disc leaves a coloured ring from 0.48 to 0.62 around the pale middle.
            s.push_back(Shape::Circle(c, g.Cell() * 0.72f, p.base.WithAlpha(0.28f)));
            s.push_back(Shape::Circle(c, g.Cell() * 0.62f, p.base));
            s.push_back(Shape::Circle(c, g.Cell() * 0.48f, Mix(p.base, Color::White(), 0.55f)));
        }
    }
    // The centre: one triangle per seat, pointing in from its home column.
    const Vec2 centre = g.At(7.5f, 7.5f);
    for (int seat = 0; seat < 4; ++seat) {
        // Points are given for seat 0 and turned for the others. Seat 0 takes the edge from (6, 6)
        // to (9, 6), so the four triangles together fill the 3 by 3 centre.
        const auto a = BoardLayout::RotatePoint(std::array<float, 2>{6.0f, 6.0f}, seat);
        const auto b = BoardLayout::RotatePoint(std::array<float, 2>{9.0f, 6.0f}, seat);
        const Palette& p = Of(seatColours[static_cast<size_t>(seat)]);
        s.push_back(Shape::Polygon({g.At(a[0], a[1]), g.At(b[0], b[1]), centre}, p.base));
        // A smaller, lighter triangle inside the first. Its tip stops at row 6.95, short of the
        // centre at 7.5, so the base colour frames it on all sides.
        const auto am = BoardLayout::RotatePoint(std::array<float, 2>{6.9f, 6.35f}, seat);
        const auto bm = BoardLayout::RotatePoint(std::array<float, 2>{8.1f, 6.35f}, seat);
        const auto cm = BoardLayout::RotatePoint(std::array<float, 2>{7.5f, 6.95f}, seat);
        s.push_back(Shape::Polygon({g.At(am[0], am[1]), g.At(bm[0], bm[1]), g.At(cm[0], cm[1])}, p.light));
    }
    // The two diagonals run along the seams between the triangles and must follow them to stay
    // visible. The star comes last to cover the crossing.
    s.push_back(Shape::Line(g.At(6, 6), g.At(9, 9), 0.003f, Color(1, 1, 1, 0.9f)));
    s.push_back(Shape::Line(g.At(6, 9), g.At(9, 6), 0.003f, Color(1, 1, 1, 0.9f)));
    s.push_back(Shape::Star(centre, g.Cell() * 0.42f, 5, Color(1, 1, 1, 0.95f), 0.45f));
    return Sprite::FromShapes(std::move(s), {1000, 1000}, "board");
}

// The faint white panel lies over the upper half only, from y 0.5 to 0.94, and reads as light
// falling from above.
SpritePtr SquareTile(Color color) {
    return Sprite::FromShapes(
        {Shape::RoundedRectangle({0, 0, 1, 1}, 0.12f, color),
         Shape::RoundedRectangle({0.06f, 0.5f, 0.88f, 0.44f}, 0.1f, Color(1, 1, 1, 0.10f))},
        {66, 66}, "square");
}

// The dark copy sits 0.03 lower and has the same size, so it shows only as a soft shadow under the
// points.
SpritePtr StarMark(Color color) {
    return Sprite::FromShapes({Shape::Star({0.5f, 0.47f}, 0.4f, 5, Color(0, 0, 0, 0.12f), 0.46f),
                               Shape::Star({0.5f, 0.5f}, 0.4f, 5, color, 0.46f)},
                              {66, 66}, "star");
}

// The outline runs from y 0.14 to 0.86 and is symmetric about x 0.5, so its extent is centred and
// a turn about the middle does not push it to one side.
SpritePtr ArrowMark(Color color) {
    return Sprite::FromShapes({Shape::Polygon({{0.5f, 0.86f},
                                               {0.82f, 0.5f},
                                               {0.62f, 0.5f},
                                               {0.62f, 0.14f},
                                               {0.38f, 0.14f},
                                               {0.38f, 0.5f},
                                               {0.18f, 0.5f}},
                                              color)},
                              {66, 66}, "arrow");
}

// Fills the whole picture like the tile does, so at equal size it covers the square up to its
// rounded corners.
SpritePtr SquareFlash() {
    return Sprite::FromShapes({Shape::RoundedRectangle({0, 0, 1, 1}, 0.14f, Color(1, 1, 1, 0.85f))}, {66, 66},
                              "flash");
}

// The circles shrink while their centres climb from y 0.53 to 0.6, so more of the dark rim shows
// at the bottom and the pawn looks raised and lit from above. Moving one circle alone breaks that
// effect.
SpritePtr PawnBody(PawnColour colour) {
    const Palette& p = Of(colour);
    std::vector<Shape> s;
    s.push_back(Shape::Ellipse({0.14f, 0.02f, 0.8f, 0.3f}, Color(0, 0, 0, 0.32f)));
    s.push_back(Shape::Circle({0.5f, 0.53f}, 0.44f, p.dark));
    s.push_back(Shape::Circle({0.5f, 0.56f}, 0.41f, p.base));
    s.push_back(Shape::Circle({0.5f, 0.57f}, 0.29f, Color::White()));
    s.push_back(Shape::Circle({0.5f, 0.58f}, 0.22f, p.base));
    s.push_back(Shape::Circle({0.5f, 0.6f}, 0.13f, p.light));
    s.push_back(Shape::Ellipse({0.27f, 0.68f, 0.2f, 0.13f}, Color(1, 1, 1, 0.55f)));
    // Stroked rather than filled, and drawn late so that the dark outline lies over the edges of
    // the discs below it.
    s.push_back(Shape::Circle({0.5f, 0.55f}, 0.435f, Color(0.08f, 0.08f, 0.1f, 0.85f), 0.045f));
    return Sprite::FromShapes(std::move(s), {100, 100},
                              std::string("pawn-") + GameManager::ColourName(colour));
}

// The dark ring is broader than the white one laid over it, so the white ring keeps a dark border
// and stands out on pale squares too.
SpritePtr PawnMarker() {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.5f, Color(1, 1, 1, 0.28f)),
                               Shape::Ring({0.5f, 0.5f}, 0.5f, 0.13f, Color(0.05f, 0.08f, 0.15f, 0.55f)),
                               Shape::Ring({0.5f, 0.5f}, 0.46f, 0.07f, Color::White())},
                              {100, 100}, "marker");
}

SpritePtr OfferArrow() {
    // All three layers start from this one list of points, the shadow as a shifted copy and the
    // white face as a shrunken one, so a change to the arrow's form is made here only.
    const std::vector<Vec2> outline{{0.5f, 0.02f},  {0.98f, 0.5f}, {0.72f, 0.5f}, {0.72f, 0.98f},
                                    {0.28f, 0.98f}, {0.28f, 0.5f}, {0.02f, 0.5f}};
    std::vector<Vec2> inner;
    for (Vec2 p : outline)
        inner.push_back({0.5f + (p.x - 0.5f) * 0.78f, 0.53f + (p.y - 0.5f) * 0.8f});
    std::vector<Vec2> shadow;
    for (Vec2 p : outline)
        shadow.push_back({p.x + 0.03f, p.y - 0.05f});
    return Sprite::FromShapes({Shape::Polygon(shadow, Color(0, 0, 0, 0.3f)), Shape::Polygon(outline, INK),
                               Shape::Polygon(inner, Color::White())},
                              {40, 44}, "offer-arrow");
}

SpritePtr Footstep(PawnColour colour) {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.5f, Of(colour).base.WithAlpha(0.45f))}, {30, 30},
                              "footstep");
}

// Goes from a wide translucent glow through two stars to a small white core, each layer smaller
// and brighter than the one before. The inner star has fewer points and is turned, so the two do
// not line up.
SpritePtr Blast() {
    std::vector<Shape> s;
    s.push_back(Shape::Circle({0.5f, 0.5f}, 0.5f, Color::Rgb(0xff7043, 0.35f)));
    s.push_back(Shape::Star({0.5f, 0.5f}, 0.48f, 10, Color::Rgb(0xffb300), 0.55f));
    s.push_back(Shape::Star({0.5f, 0.5f}, 0.3f, 8, Color::Rgb(0xfff176), 0.5f, 20));
    s.push_back(Shape::Circle({0.5f, 0.5f}, 0.12f, Color::White()));
    return Sprite::FromShapes(std::move(s), {100, 100}, "blast");
}

SpritePtr Sparkle() {
    // The points of a four-pointed star lie 90 degrees apart, so the turn of 45 puts the small
    // star's points in the gaps of the large one.
    return Sprite::FromShapes({Shape::Star({0.5f, 0.5f}, 0.5f, 4, Color(1, 1, 1, 0.9f), 0.25f),
                               Shape::Star({0.5f, 0.5f}, 0.32f, 4, Color::Rgb(0xfff59d), 0.3f, 45)},
                              {100, 100}, "sparkle");
}

// Draws the body, then the pips for n. Values 1 to 5 have their own case and anything else gets
// six pips, so the caller must keep n within 1 to 6.
SpritePtr DieFace(int n) {
    std::vector<Shape> s;
    // The grey body sits 0.05 lower than the white face, and the strip left showing looks like the
    // die's thickness.
    s.push_back(Shape::RoundedRectangle({0.02f, 0.0f, 0.96f, 0.95f}, 0.2f, Color::Rgb(0xaab4c3)));
    s.push_back(Shape::RoundedRectangle({0.02f, 0.05f, 0.96f, 0.95f}, 0.2f, Color::White()));
    s.push_back(Shape::RoundedRectangle({0.1f, 0.55f, 0.8f, 0.38f}, 0.15f, Color(1, 1, 1, 0.6f)));
    // Pips use three shared positions per axis, with m halfway between the others: (0.28 + 0.77) /
    // 2 = 0.525.
    const float a = 0.28f, m = 0.525f, b = 0.77f;
    std::vector<Vec2> pips;
    switch (n) {
    case 1:
        pips = {{m, m}};
        break;
    case 2:
        pips = {{a, b}, {b, a}};
        break;
    case 3:
        pips = {{a, b}, {m, m}, {b, a}};
        break;
    case 4:
        pips = {{a, a}, {a, b}, {b, a}, {b, b}};
        break;
    case 5:
        pips = {{a, a}, {a, b}, {m, m}, {b, a}, {b, b}};
        break;
    default:
        // Six is two columns of three: x is a or b, and y takes all three positions.
        pips = {{a, a}, {a, m}, {a, b}, {b, a}, {b, m}, {b, b}};
        break;
    }
    // The single pip of a one is larger, and below it is also red instead of ink.
    const float r = n == 1 ? 0.12f : 0.085f;
    for (Vec2 p : pips) {
        // Shifted down by 0.012 and drawn before its pip, so only a thin shaded crescent remains.
        s.push_back(Shape::Circle({p.x, p.y - 0.012f}, r, Color(0, 0, 0, 0.12f)));
        s.push_back(Shape::Circle(p, r, n == 1 ? Color::Rgb(0xd32f2f) : INK));
    }
    return Sprite::FromShapes(std::move(s), {100, 100}, "die" + std::to_string(n));
}

// Repeats the body of DieFace with the same numbers, so a change to one body belongs in the other
// too, or the die would seem to change shape between the two pictures.
SpritePtr DieBlankFace() {
    return Sprite::FromShapes(
        {Shape::RoundedRectangle({0.02f, 0.0f, 0.96f, 0.95f}, 0.2f, Color::Rgb(0xaab4c3)),
         Shape::RoundedRectangle({0.02f, 0.05f, 0.96f, 0.95f}, 0.2f, Color::White()),
         Shape::Star({0.5f, 0.525f}, 0.26f, 5, GOLD, 0.45f)},
        {100, 100}, "die-ready");
}

// Both states put the slot's main body on the same rectangle, inset by 0.05, so switching between
// them does not move it. Only the active one uses the outer margin, for its halo.
SpritePtr DieSlot(Color color, bool active) {
    std::vector<Shape> s;
    if (active) {
        s.push_back(Shape::RoundedRectangle({0, 0, 1, 1}, 0.26f, color.WithAlpha(0.45f)));
        s.push_back(Shape::RoundedRectangle({0.05f, 0.05f, 0.9f, 0.9f}, 0.24f, color));
        s.push_back(Shape::RoundedRectangle({0.05f, 0.05f, 0.9f, 0.9f}, 0.24f, Color(1, 1, 1, 0.9f), 0.035f));
    } else {
        // A seat that is not to roll shows a die at rest, greyed into its colour, so that the
        // slot reads as a die waiting rather than as a picture that failed to load.
        s.push_back(Shape::RoundedRectangle({0.05f, 0.05f, 0.9f, 0.9f}, 0.24f, Mix(CARD, color, 0.35f)));
        s.push_back(Shape::RoundedRectangle({0.05f, 0.05f, 0.9f, 0.9f}, 0.24f, color.WithAlpha(0.8f), 0.03f));
        // The alpha is set after the mix, so the face stays translucent and the slot's colour
        // shows through.
        const Color face = Mix(Color::White(), color, 0.45f).WithAlpha(0.55f);
        s.push_back(Shape::RoundedRectangle({0.22f, 0.2f, 0.56f, 0.56f}, 0.2f, face));
        const Color pip = Mix(CARD, color, 0.3f).WithAlpha(0.8f);
        // The five pips are centred on the face: it spans 0.2 to 0.76 in height, so its middle is
        // 0.48, and the outer pips lie 0.14 away on each axis.
        for (Vec2 p : {Vec2{0.36f, 0.34f}, Vec2{0.64f, 0.34f}, Vec2{0.5f, 0.48f}, Vec2{0.36f, 0.62f},
                       Vec2{0.64f, 0.62f}})
            s.push_back(Shape::Circle(p, 0.055f, pip));
    }
    return Sprite::FromShapes(std::move(s), {100, 100}, active ? "die-slot-active" : "die-slot");
}

// Both shapes are strokes, so the middle stays clear and a die under the ring can still be seen.
SpritePtr DieTurnRing(Color color) {
    return Sprite::FromShapes({Shape::RoundedRectangle({0, 0, 1, 1}, 0.28f, color.WithAlpha(0.35f), 0.09f),
                               Shape::RoundedRectangle({0.03f, 0.03f, 0.94f, 0.94f}, 0.27f, GOLD, 0.05f)},
                              {100, 100}, "die-turn");
}

// The white disc shows as a rim 0.05 wide around the coloured one. No letters are drawn here.
SpritePtr AvatarDisc(Color color) {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.5f, Color(1, 1, 1, 0.9f)),
                               Shape::Circle({0.5f, 0.5f}, 0.45f, color),
                               Shape::Ellipse({0.22f, 0.55f, 0.56f, 0.33f}, Color(1, 1, 1, 0.12f))},
                              {100, 100}, "avatar-initials");
}

SpritePtr AvatarPicture(int index) {
    static const Color BACKS[6] = {Color::Rgb(0x26a69a), Color::Rgb(0x7e57c2), Color::Rgb(0xff8f00),
                                   Color::Rgb(0xec407a), Color::Rgb(0x5c6bc0), Color::Rgb(0x8d6e63)};
    static const Color SKIN[6] = {Color::Rgb(0xf1c27d), Color::Rgb(0xe0ac69), Color::Rgb(0xc68642),
                                  Color::Rgb(0xffdbac), Color::Rgb(0x8d5524), Color::Rgb(0xe0ac69)};
    // The unsigned cast and the remainder keep the lookup inside the table for any index: 7 uses
    // entry 1, and -1 wraps to a huge number that also ends within 0 to 5.
    const Color back = BACKS[static_cast<size_t>(index) % 6];
    const Color skin = SKIN[static_cast<size_t>(index) % 6];
    std::vector<Shape> s;
    s.push_back(Shape::Circle({0.5f, 0.5f}, 0.5f, Color(1, 1, 1, 0.9f)));
    s.push_back(Shape::Circle({0.5f, 0.5f}, 0.45f, back));
    // The shoulders go in before the head, which overlaps them and so hides the join.
    s.push_back(Shape::Ellipse({0.2f, 0.06f, 0.6f, 0.42f}, Color::Rgb(0x263238)));
    s.push_back(Shape::Circle({0.5f, 0.58f}, 0.17f, skin));
    // Hair over the top of the head, which reaches y 0.75 while this ellipse spans 0.66 to 0.82.
    // The test uses the index itself, not the wrapped one.
    if (index >= 3) s.push_back(Shape::Ellipse({0.31f, 0.66f, 0.38f, 0.16f}, Color::Rgb(0x3e2723)));
    return Sprite::FromShapes(std::move(s), {100, 100}, "avatar" + std::to_string(index));
}

// Two round lobes and a triangle pointing down, all in the same opaque red so that their overlaps
// do not show. The small white circle is a highlight on the left lobe.
SpritePtr Heart() {
    const Color red = Color::Rgb(0xff4d5e);
    return Sprite::FromShapes({Shape::Circle({0.3f, 0.62f}, 0.24f, red),
                               Shape::Circle({0.7f, 0.62f}, 0.24f, red),
                               Shape::Polygon({{0.08f, 0.55f}, {0.92f, 0.55f}, {0.5f, 0.06f}}, red),
                               Shape::Circle({0.26f, 0.7f}, 0.07f, Color(1, 1, 1, 0.6f))},
                              {40, 40}, "heart");
}

SpritePtr PointingHand() {
    const Color skin = Color::Rgb(0xffe0bd), edge = Color::Rgb(0x5d4037);
    std::vector<Shape> s;
    // A hand from below with its finger up: palm, three folded fingers, the pointing finger.
    s.push_back(Shape::RoundedRectangle({0.24f, 0.02f, 0.56f, 0.5f}, 0.2f, edge));
    // Each part is drawn as a pair, the edge colour first and a smaller skin shape over it, which
    // leaves an outline of about 0.03. The pairs must stay together and in this order.
    s.push_back(Shape::RoundedRectangle({0.27f, 0.05f, 0.5f, 0.44f}, 0.18f, skin));
    s.push_back(Shape::RoundedRectangle({0.38f, 0.4f, 0.22f, 0.58f}, 0.5f, edge));
    s.push_back(Shape::RoundedRectangle({0.41f, 0.43f, 0.16f, 0.52f}, 0.5f, skin));
    s.push_back(Shape::RoundedRectangle({0.15f, 0.18f, 0.2f, 0.22f}, 0.5f, edge));
    s.push_back(Shape::RoundedRectangle({0.18f, 0.21f, 0.15f, 0.16f}, 0.5f, skin));
    return Sprite::FromShapes(std::move(s), {100, 100}, "hand");
}

// Fill and border use the same rectangle and radius, so the border follows the corners exactly;
// changing only one would let the fill show outside the line.
SpritePtr Card(Color fill, Color edge, float radius) {
    return Sprite::FromShapes({Shape::RoundedRectangle({0, 0, 1, 1}, radius, fill),
                               Shape::RoundedRectangle({0, 0, 1, 1}, radius, edge, 0.025f)},
                              {100, 100}, "card");
}

// The opacity rises from 0.25 in the outer margin to 0.55 inside, with a stroke in the given
// colour on top.
SpritePtr Glow(Color color) {
    return Sprite::FromShapes(
        {Shape::RoundedRectangle({0, 0, 1, 1}, 0.3f, color.WithAlpha(0.25f)),
         Shape::RoundedRectangle({0.02f, 0.03f, 0.96f, 0.94f}, 0.28f, color.WithAlpha(0.55f)),
         Shape::RoundedRectangle({0.02f, 0.03f, 0.96f, 0.94f}, 0.28f, color, 0.04f)},
        {100, 100}, "glow");
}

SpritePtr Ring(Color color, float thickness) {
    return Sprite::FromShapes({Shape::Ring({0.5f, 0.5f}, 0.5f, thickness, color)}, {100, 100}, "ring");
}

SpritePtr Disc(Color color) {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.5f, color)}, {100, 100}, "disc");
}

SpritePtr SpeakerIcon(bool on) {
    std::vector<Shape> s;
    s.push_back(Shape::Polygon(
        {{0.14f, 0.38f}, {0.3f, 0.38f}, {0.52f, 0.18f}, {0.52f, 0.82f}, {0.3f, 0.62f}, {0.14f, 0.62f}},
        Color::White()));
    if (on) {
        // Each sound wave is two straight lines meeting at y 0.5, an angle that stands in for an
        // arc.
        s.push_back(Shape::Line({0.64f, 0.36f}, {0.7f, 0.5f}, 0.06f, Color::White()));
        s.push_back(Shape::Line({0.7f, 0.5f}, {0.64f, 0.64f}, 0.06f, Color::White()));
        s.push_back(Shape::Line({0.76f, 0.24f}, {0.86f, 0.5f}, 0.06f, Color::White()));
        s.push_back(Shape::Line({0.86f, 0.5f}, {0.76f, 0.76f}, 0.06f, Color::White()));
    } else {
        // The red cross takes the space where the waves would be, so the speaker itself is the
        // same in both states.
        s.push_back(Shape::Line({0.62f, 0.34f}, {0.88f, 0.66f}, 0.07f, Color::Rgb(0xff6b6b)));
        s.push_back(Shape::Line({0.62f, 0.66f}, {0.88f, 0.34f}, 0.07f, Color::Rgb(0xff6b6b)));
    }
    return Sprite::FromShapes(std::move(s), {100, 100}, on ? "sound-on" : "sound-off");
}

SpritePtr PhoneIcon(bool on) {
    std::vector<Shape> s;
    s.push_back(Shape::RoundedRectangle({0.32f, 0.14f, 0.36f, 0.72f}, 0.18f, Color::White()));
    // Painted in the card colour, so on a card the phone's screen looks like an opening.
    s.push_back(Shape::RoundedRectangle({0.37f, 0.24f, 0.26f, 0.52f}, 0.1f, CARD));
    if (on) {
        s.push_back(Shape::Line({0.2f, 0.36f}, {0.2f, 0.64f}, 0.05f, Color::White()));
        s.push_back(Shape::Line({0.8f, 0.36f}, {0.8f, 0.64f}, 0.05f, Color::White()));
    } else {
        // The slash comes after the phone so that it crosses over it.
        s.push_back(Shape::Line({0.18f, 0.2f}, {0.82f, 0.8f}, 0.07f, Color::Rgb(0xff6b6b)));
    }
    return Sprite::FromShapes(std::move(s), {100, 100}, on ? "vibration-on" : "vibration-off");
}

// The inner disc leaves a white rim 0.09 wide. The longer hand points up and the shorter one
// right, so the clock reads three.
SpritePtr ClockIcon() {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.44f, Color::White()),
                               Shape::Circle({0.5f, 0.5f}, 0.35f, CARD),
                               Shape::Line({0.5f, 0.5f}, {0.5f, 0.75f}, 0.07f, GOLD),
                               Shape::Line({0.5f, 0.5f}, {0.68f, 0.5f}, 0.07f, GOLD)},
                              {100, 100}, "clock");
}

} // namespace scenes::art

namespace scenes::art {

engine::SpritePtr Backdrop() {
    using namespace engine;
    // A picture rather than shapes: shapes have hard edges, and the screen behind the board
    // must have none. Darker towards the bottom, with a soft light where the board stands;
    // a texel covers eight canvas units, stretched smoothly (the renderer filters it), and
    // a fixed dither keeps the slow gradient from banding. Every scene shows the same one, so
    // it is made once: at start-up it was a third of the work before the first frame.
    static const SpritePtr picture = [] {
        constexpr int W = 135, H = 240;
        const Color top = Mix(SCREEN_GLOW, SCREEN, 0.55f), bottom = Mix(SCREEN, Color::Black(), 0.35f);
        // Four bytes per texel, 135 * 240 * 4 = 129600 in all, stored row by row from the top.
        std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
        std::array<float, W> dx2{};
        for (int x = 0; x < W; ++x) {
            // Squared horizontal distances from the middle are the same for every row, so they are
            // worked out once. Taken at the texel's centre and divided by 0.75, dx reaches about
            // 0.66 at the sides, so some light is still left there at mid height.
            const float dx = ((x + 0.5f) / W - 0.5f) / 0.75f;
            dx2[static_cast<size_t>(x)] = dx * dx;
        }
        // The seed must not be zero, since the shifts and xors below would then yield zero
        // forever. Being fixed, it gives the same picture on each run.
        uint32_t noise = 0x2545f491u;
        for (int y = 0; y < H; ++y) {
            const float v = (y + 0.5f) / H; // 0 at the top
            // The smoothstep curve is flat at both ends, so the shade changes slowly near the top
            // and bottom and fastest in the middle.
            const Color row = Mix(top, bottom, v * v * (3 - 2 * v));
            // Puts the middle of the light at 0.47 of the height, with a reach of 0.42 up and
            // down, so it spans about 0.05 to 0.89.
            const float dy = (v - 0.47f) / 0.42f;
            for (int x = 0; x < W; ++x) {
                // The light: an ellipse as wide as the screen, fading to nothing at its rim.
                const float d2 = dx2[static_cast<size_t>(x)] + dy * dy;
                Color c = row;
                // Comparing squares first skips the square root for texels outside the light.
                if (d2 < 1) {
                    const float d = std::sqrt(d2);
                    // The blend is strongest in the middle, at 0.55, and falls smoothly to 0 at d
                    // = 1, so no rim shows where the light ends.
                    c = Mix(row, SCREEN_GLOW, 0.55f * (1 - d * d * (3 - 2 * d)));
                }
                noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
                // The dither, and a half for rounding to the nearest level.
                const float dither = static_cast<float>(noise & 0xff) / 255.0f;
                uint8_t* px = &rgba[(static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 4];
                // The clamp keeps a full channel plus dither, up to 256, from leaving the byte's
                // range. All three channels share one dither value, so the noise varies brightness
                // rather than tint.
                px[0] = static_cast<uint8_t>(std::clamp(c.r * 255 + dither, 0.0f, 255.0f));
                px[1] = static_cast<uint8_t>(std::clamp(c.g * 255 + dither, 0.0f, 255.0f));
                px[2] = static_cast<uint8_t>(std::clamp(c.b * 255 + dither, 0.0f, 255.0f));
                // Fully opaque, so nothing behind the backdrop shows through.
                px[3] = 255;
            }
        }
        return Sprite::FromRgba(W, H, std::move(rgba), "backdrop");
    }();
    return picture;
}

} // namespace scenes::art
