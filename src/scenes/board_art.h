// The pictures of the board scenes, drawn from shapes: the board with its homes and centre,
// squares, stars, pawns, dice faces and die slots, avatars, hearts, the pointing hand and the
// effects. Colours come by pawn colour so that either seat order paints the same pieces.
#pragma once

#include "engine/ui/ui.h"
#include "match/game_manager.h"

#include <array>
#include <string>

namespace scenes::art {

struct Palette {
    engine::Color base, light, dark;
};
const Palette& Of(PawnColour colour);

inline constexpr engine::Color SCREEN = engine::Color::Rgb(0x0d1f3a);
inline constexpr engine::Color SCREEN_GLOW = engine::Color::Rgb(0x1b3f6e);
inline constexpr engine::Color CARD = engine::Color::Rgb(0x16304f);
inline constexpr engine::Color CARD_EDGE = engine::Color::Rgb(0x2e5684);
inline constexpr engine::Color GOLD = engine::Color::Rgb(0xffc93c);
inline constexpr engine::Color INK = engine::Color::Rgb(0x1f2933);
inline constexpr engine::Color MUTED = engine::Color::Rgb(0x9fb3c8);
inline constexpr engine::Color GRID_LINE = engine::Color::Rgb(0xb7c2cf);

// The board picture: frame, grid base, the four corner homes (seat colours by seat, from
// the bottom left clockwise) and the centre's four triangles. `cells` is the grid's share
// of the picture's side.
engine::SpritePtr BoardSprite(const std::array<PawnColour, 4>& seatColours, float frame);

engine::SpritePtr SquareTile(engine::Color color);
engine::SpritePtr StarMark(engine::Color color);
// An arrow pointing up (turned by the object) that marks where a home column starts.
engine::SpritePtr ArrowMark(engine::Color color);
engine::SpritePtr SquareFlash();

engine::SpritePtr PawnBody(PawnColour colour);
engine::SpritePtr PawnMarker();
// A white arrow pointing down at an offered pawn, outlined in ink to stand out on any square.
engine::SpritePtr OfferArrow();
engine::SpritePtr Footstep(PawnColour colour);
engine::SpritePtr Blast();
engine::SpritePtr Sparkle();

engine::SpritePtr DieFace(int n);
engine::SpritePtr DieBlankFace();
engine::SpritePtr DieSlot(engine::Color color, bool active);
engine::SpritePtr DieTurnRing(engine::Color color);

engine::SpritePtr AvatarDisc(engine::Color color);
engine::SpritePtr AvatarPicture(int index);
engine::SpritePtr Heart();
engine::SpritePtr PointingHand();
engine::SpritePtr Card(engine::Color fill, engine::Color edge, float radius = 0.22f);
engine::SpritePtr Glow(engine::Color color);
engine::SpritePtr Ring(engine::Color color, float thickness);
engine::SpritePtr Disc(engine::Color color);
engine::SpritePtr SpeakerIcon(bool on);
engine::SpritePtr PhoneIcon(bool on);
engine::SpritePtr ClockIcon();

} // namespace scenes::art

namespace scenes::art {
// The screen behind everything: deep blue with a soft light where the board stands.
engine::SpritePtr Backdrop();
} // namespace scenes::art
