// The pictures of the splash and sign-in scenes, drawn from shapes like the board's: the game's
// emblem (a small board of the four colours with a die), the icons of the sign-in cards and
// the parts of a text field.
#pragma once

#include "engine/ui/ui.h"

#include <string>

namespace scenes::art {

// The four homes around a gold star, in a white frame.
engine::SpritePtr Emblem();
// A soft round light behind the emblem.
engine::SpritePtr Halo(engine::Color color);
// The multi-coloured "G" of a Google button, on white.
engine::SpritePtr GoogleMark();
// A handset in a disc.
engine::SpritePtr PhoneBadge(engine::Color disc, engine::Color mark);
// A padlock in a disc (the one-time password).
engine::SpritePtr LockBadge(engine::Color disc, engine::Color mark);
// A spanner in a disc (maintenance).
engine::SpritePtr SpannerBadge(engine::Color disc, engine::Color mark);
// An arrow up out of a tray (an update).
engine::SpritePtr UpdateBadge(engine::Color disc, engine::Color mark);
// A stop sign (a suspended account).
engine::SpritePtr StopBadge(engine::Color disc, engine::Color mark);
// The face of a text field: white, rounded, with a thin edge.
engine::SpritePtr FieldFace();
// A thin line with a gap in the middle, for "or" between two ways to sign in.
engine::SpritePtr Divider(engine::Color color);

} // namespace scenes::art
