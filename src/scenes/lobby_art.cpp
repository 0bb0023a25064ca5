/*
 * Draws the lobby's pictures as lists of simple shapes, each list turned into a named sprite.
 * Coordinates run from 0 to 1 across the sprite with y pointing up, and the pair after the list
 * gives its size. Later shapes cover earlier ones, so the order within a list is part of the
 * drawing. The functions are independent of one another and keep nothing between calls; they share
 * only the palette, with several icons using the NAV colour to fake holes in white shapes.
 */
#include "scenes/lobby_art.h"

#include "scenes/board_art.h"

using engine::Color;
using engine::Shape;
using engine::Sprite;
using engine::SpritePtr;

namespace scenes::lobby_art {

namespace {
const Color WHITE = Color::White();
} // namespace

// The rectangle and the rounded one overlap between 0.2 and 0.5 in the same colour, so they read
// as a single band with square top corners and rounded bottom ones. The two faint ellipses run
// past the unit square, leaving only arcs of them across the band.
SpritePtr HeaderBand() {
    return Sprite::FromShapes({Shape::Rectangle({0, 0.2f, 1, 0.8f}, HEADER),
                               Shape::RoundedRectangle({0, 0, 1, 0.5f}, 0.2f, HEADER),
                               Shape::Ellipse({0.55f, 0.35f, 0.7f, 0.9f}, Color(1, 1, 1, 0.07f)),
                               Shape::Ellipse({-0.2f, 0.55f, 0.5f, 0.8f}, Color(1, 1, 1, 0.05f))},
                              {1080, 280}, "header");
}

// The sheen is a slanted strip from the left edge to the top edge, in the light colour at a
// quarter strength. The thin outline comes last so that the strip doesn't paint over it.
SpritePtr TileFace(Color base, Color light) {
    return Sprite::FromShapes(
        {Shape::RoundedRectangle({0, 0, 1, 1}, 0.12f, base),
         Shape::Polygon({{0.0f, 0.55f}, {0.55f, 1.0f}, {0.85f, 1.0f}, {0.0f, 0.25f}}, light.WithAlpha(0.25f)),
         Shape::RoundedRectangle({0, 0, 1, 1}, 0.12f, Color(1, 1, 1, 0.35f), 0.012f)},
        {480, 220}, "tile");
}

SpritePtr ClassicArt() {
    // A small board: four homes round a centre, as on the table.
    std::vector<Shape> s;
    const Color homes[4] = {Color::Rgb(0xe53935), Color::Rgb(0x43a047), Color::Rgb(0xfdd835),
                            Color::Rgb(0x1e88e5)};
    s.push_back(Shape::RoundedRectangle({0, 0, 1, 1}, 0.08f, WHITE));
    const float h = 0.42f;
    // Goes clockwise from the top left, index for index with the colours: red, green, yellow,
    // blue. Each box is 0.42 wide, so the left pair ends at 0.46 and the right pair starts at
    // 0.54, leaving a white cross 0.08 wide.
    const engine::Rect boxes[4] = {
        {0.04f, 0.54f, h, h}, {0.54f, 0.54f, h, h}, {0.54f, 0.04f, h, h}, {0.04f, 0.04f, h, h}};
    for (int i = 0; i < 4; ++i) {
        s.push_back(Shape::RoundedRectangle(boxes[i], 0.12f, homes[i]));
        const engine::Rect b = boxes[i];
        // A white disc with a smaller one in the home's colour on top leaves a white ring 0.06
        // wide.
        s.push_back(Shape::Circle({b.x + b.w / 2, b.y + b.h / 2}, 0.13f, WHITE));
        s.push_back(Shape::Circle({b.x + b.w / 2, b.y + b.h / 2}, 0.07f, homes[i]));
    }
    // Four triangles meet at the centre and fill the square from 0.4 to 0.6: blue below, yellow
    // right, green above, red left. That square reaches into the boxes, which end at 0.46, so it
    // has to be drawn after the loop.
    s.push_back(Shape::Polygon({{0.5f, 0.5f}, {0.4f, 0.4f}, {0.6f, 0.4f}}, homes[3]));
    s.push_back(Shape::Polygon({{0.5f, 0.5f}, {0.6f, 0.4f}, {0.6f, 0.6f}}, homes[2]));
    s.push_back(Shape::Polygon({{0.5f, 0.5f}, {0.6f, 0.6f}, {0.4f, 0.6f}}, homes[1]));
    s.push_back(Shape::Polygon({{0.5f, 0.5f}, {0.4f, 0.6f}, {0.4f, 0.4f}}, homes[0]));
    return Sprite::FromShapes(std::move(s), {100, 100}, "classic");
}

// The walls rise to 0.55 while the roof starts at 0.5, and this overlap hides the seam. The door
// is painted in NAV, so it looks like an opening only on a background of that colour.
SpritePtr HomeIcon() {
    return Sprite::FromShapes({Shape::Polygon({{0.1f, 0.5f}, {0.5f, 0.9f}, {0.9f, 0.5f}}, WHITE),
                               Shape::Rectangle({0.22f, 0.1f, 0.56f, 0.45f}, WHITE),
                               Shape::Rectangle({0.42f, 0.1f, 0.16f, 0.25f}, NAV)},
                              {100, 100}, "icon-home");
}

// The NAV ribbon comes after box and lid because it crosses both, from 0.1 up to 0.72. The bow's
// two outlined loops meet at x 0.5 and dip 0.02 into the lid.
SpritePtr ReferIcon() {
    return Sprite::FromShapes({Shape::Rectangle({0.14f, 0.1f, 0.72f, 0.5f}, WHITE),
                               Shape::Rectangle({0.08f, 0.55f, 0.84f, 0.17f}, WHITE),
                               Shape::Rectangle({0.45f, 0.1f, 0.1f, 0.62f}, NAV),
                               Shape::Ellipse({0.26f, 0.7f, 0.24f, 0.2f}, WHITE, 0.05f),
                               Shape::Ellipse({0.5f, 0.7f, 0.24f, 0.2f}, WHITE, 0.05f)},
                              {100, 100}, "icon-refer");
}

// The NAV clasp ends at x 0.92, level with the wallet's right edge, so it seems cut in from the
// side; the white stud must follow it to stay visible.
SpritePtr WalletIcon() {
    return Sprite::FromShapes({Shape::RoundedRectangle({0.08f, 0.18f, 0.84f, 0.6f}, 0.15f, WHITE),
                               Shape::Rectangle({0.14f, 0.7f, 0.6f, 0.12f}, WHITE),
                               Shape::RoundedRectangle({0.58f, 0.38f, 0.34f, 0.2f}, 0.3f, NAV),
                               Shape::Circle({0.68f, 0.48f}, 0.04f, WHITE)},
                              {100, 100}, "icon-wallet");
}

// The NAV rectangle has to be last: it hides the ellipse below 0.18, which turns a full oval into
// shoulders with a flat base.
SpritePtr AccountIcon() {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.66f}, 0.19f, WHITE),
                               Shape::Ellipse({0.16f, 0.08f, 0.68f, 0.48f}, WHITE),
                               Shape::Rectangle({0.1f, 0.0f, 0.8f, 0.18f}, NAV)},
                              {100, 100}, "icon-account");
}

SpritePtr Coin() {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.48f, Color::Rgb(0xe0a000)),
                               Shape::Circle({0.5f, 0.5f}, 0.38f, art::GOLD),
                               Shape::Star({0.5f, 0.5f}, 0.22f, 5, Color::Rgb(0xfff3c4))},
                              {100, 100}, "coin");
}

// The second figure is white at 75 percent, so it looks further back. Where the bodies overlap,
// translucent white over solid white stays white and no edge shows.
SpritePtr People() {
    return Sprite::FromShapes({Shape::Circle({0.36f, 0.68f}, 0.15f, WHITE),
                               Shape::Ellipse({0.1f, 0.1f, 0.52f, 0.42f}, WHITE),
                               Shape::Circle({0.68f, 0.62f}, 0.12f, Color(1, 1, 1, 0.75f)),
                               Shape::Ellipse({0.5f, 0.12f, 0.42f, 0.34f}, Color(1, 1, 1, 0.75f))},
                              {100, 100}, "people");
}

// All three strokes start from the tip at (0.3, 0.5); move that point in each of them together.
SpritePtr BackArrow() {
    return Sprite::FromShapes({Shape::Line({0.3f, 0.5f}, {0.85f, 0.5f}, 0.12f, WHITE),
                               Shape::Line({0.3f, 0.5f}, {0.55f, 0.78f}, 0.12f, WHITE),
                               Shape::Line({0.3f, 0.5f}, {0.55f, 0.22f}, 0.12f, WHITE)},
                              {100, 100}, "back");
}

SpritePtr Check() {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.48f, GREEN),
                               Shape::Line({0.26f, 0.5f}, {0.44f, 0.3f}, 0.1f, WHITE),
                               Shape::Line({0.44f, 0.3f}, {0.76f, 0.68f}, 0.1f, WHITE)},
                              {100, 100}, "check");
}

SpritePtr Pill(Color color) {
    return Sprite::FromShapes({Shape::RoundedRectangle({0, 0, 1, 1}, 0.5f, color)}, {200, 60}, "pill");
}

SpritePtr Dot(Color color) {
    return Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.5f, color)}, {100, 100}, "dot");
}

// The points follow the outline in order, with inward notches at (0.45, 0.45) and (0.55, 0.58).
// Swapping two of them would make the edges cross.
SpritePtr Bolt() {
    return Sprite::FromShapes(
        {Shape::Polygon(
            {{0.55f, 0.95f}, {0.2f, 0.45f}, {0.45f, 0.45f}, {0.38f, 0.05f}, {0.8f, 0.58f}, {0.55f, 0.58f}},
            WHITE)},
        {100, 100}, "bolt");
}

// The handles are rings centred near the cup's sides, so their inner parts merge into the white
// bowl. The stem reaches 0.42, just past the bowl's lowest point at 0.4, and stands on the base at
// 0.2.
SpritePtr Trophy() {
    return Sprite::FromShapes(
        {Shape::Polygon({{0.22f, 0.9f}, {0.78f, 0.9f}, {0.7f, 0.5f}, {0.5f, 0.4f}, {0.3f, 0.5f}}, WHITE),
         Shape::Ring({0.22f, 0.72f}, 0.12f, 0.05f, WHITE), Shape::Ring({0.78f, 0.72f}, 0.12f, 0.05f, WHITE),
         Shape::Rectangle({0.45f, 0.2f, 0.1f, 0.22f}, WHITE),
         Shape::Rectangle({0.3f, 0.08f, 0.4f, 0.12f}, WHITE)},
        {100, 100}, "trophy");
}

SpritePtr Ladder() {
    std::vector<Shape> s{Shape::Line({0.3f, 0.05f}, {0.3f, 0.95f}, 0.07f, WHITE),
                         Shape::Line({0.7f, 0.05f}, {0.7f, 0.95f}, 0.07f, WHITE)};
    // Gives five rungs, at 0.18, 0.37, 0.56, 0.75 and 0.94; the last falls just short of the
    // rails' upper end at 0.95.
    for (float y = 0.18f; y < 0.95f; y += 0.19f)
        s.push_back(Shape::Line({0.3f, y}, {0.7f, y}, 0.06f, WHITE));
    return Sprite::FromShapes(std::move(s), {100, 100}, "ladder");
}

SpritePtr SinglePawn() {
    return Sprite::FromShapes(
        {Shape::Circle({0.5f, 0.72f}, 0.17f, WHITE),
         Shape::Polygon({{0.3f, 0.12f}, {0.7f, 0.12f}, {0.58f, 0.56f}, {0.42f, 0.56f}}, WHITE),
         Shape::RoundedRectangle({0.22f, 0.05f, 0.56f, 0.12f}, 0.4f, WHITE)},
        {100, 100}, "pawn");
}

} // namespace scenes::lobby_art
