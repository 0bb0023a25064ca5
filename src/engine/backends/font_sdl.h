// The SDL_ttf fonts behind Font, for the renderers in this folder only.
#pragma once

#include <SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine::detail {

// Pixel sizes are used in steps of an eighth of a pixel: text drawn at 14.6 pixels must be
// as wide as the layout measured, not as wide as 15 pixels would be.
float QuantizeFontPx(float pixelSize);

// The packaged font at a (quantized) pixel size, opened once and kept in a small cache;
// null when the font cannot be loaded. The pointer stays valid until the next call with
// a new size.
TTF_Font* TtfFont(float pixelSize, bool bold);

// A text cut where the font that has its glyphs changes (family 0 is the main one).
struct FontRun {
    int family;
    std::string text;
};
std::vector<FontRun> SplitByFont(std::string_view utf8, bool bold);

// The text in white on a transparent surface as wide as its runs and as high as the main
// font's line, each run in its own font on one baseline; null when nothing can be drawn.
SDL_Surface* RenderTextSurface(std::string_view utf8, float pixelSize, bool bold);

} // namespace engine::detail
