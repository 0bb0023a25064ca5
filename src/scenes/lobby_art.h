// The lobby's pictures, drawn from shapes like the board's: header band, tiles, icons of the
// bottom navigation, the coin, the people mark of a table row and the badges.
#pragma once

#include "engine/ui/ui.h"

namespace scenes::lobby_art {

inline constexpr engine::Color HEADER = engine::Color::Rgb(0x5b2ca0);
inline constexpr engine::Color HEADER_DEEP = engine::Color::Rgb(0x3a1a70);
inline constexpr engine::Color GREEN = engine::Color::Rgb(0x38a812);
inline constexpr engine::Color RED = engine::Color::Rgb(0xd92626);
inline constexpr engine::Color ORANGE = engine::Color::Rgb(0xffa500);
inline constexpr engine::Color NAV = engine::Color::Rgb(0x10213b);

engine::SpritePtr HeaderBand();
// A tile's face: a rounded card with a diagonal sheen and a corner of pawn colours.
engine::SpritePtr TileFace(engine::Color base, engine::Color light);
engine::SpritePtr ClassicArt();
engine::SpritePtr HomeIcon();
engine::SpritePtr ReferIcon();
engine::SpritePtr WalletIcon();
engine::SpritePtr AccountIcon();
engine::SpritePtr Coin();
engine::SpritePtr People();
engine::SpritePtr BackArrow();
engine::SpritePtr Check();
engine::SpritePtr Pill(engine::Color color);
engine::SpritePtr Dot(engine::Color color);
engine::SpritePtr Bolt();
engine::SpritePtr Trophy();
engine::SpritePtr Ladder();
engine::SpritePtr SinglePawn();

} // namespace scenes::lobby_art
