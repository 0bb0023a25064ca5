// The SDL_ttf fonts behind Font, for the renderers in this folder only.
#pragma once

#include <SDL_ttf.h>

namespace engine::detail {

// Pixel sizes are used in steps of an eighth of a pixel: text drawn at 14.6 pixels must be
// as wide as the layout measured, not as wide as 15 pixels would be.
float QuantizeFontPx(float pixelSize);

// The packaged font at a (quantized) pixel size, opened once and kept in a small cache;
// null when the font cannot be loaded. The pointer stays valid until the next call with
// a new size.
TTF_Font* TtfFont(float pixelSize, bool bold);

} // namespace engine::detail
