// Font metrics in canvas units for laying out text: the packaged DejaVu Sans (regular and
// bold), with Noto Sans Devanagari for the glyphs DejaVu lacks. Layout never depends on the
// output size, so a text wraps the same way in the window, in a screenshot and in a test.
// SDL_ttf measures behind this interface (backends/font_sdl.cpp), so layout never sees SDL.
#pragma once

#include <string_view>

namespace engine {

class Font {
public:
    // Width of a run of UTF-8 text at the given size (canvas units).
    static float Measure(std::string_view utf8, float size, bool bold);
    // Advance of one code point.
    static float Advance(char32_t codePoint, float size, bool bold);
    // Height of a line box (ascent plus descent) and the distance between baselines.
    static float Height(float size);
    static float LineSkip(float size);
    // False when the font files could not be loaded; metrics are then estimated.
    static bool Available();
    // Whether some packaged font draws this code point (otherwise it shows as a box).
    static bool Covers(char32_t codePoint);
};

// Decodes one code point at `i` and advances `i`; invalid bytes read as U+FFFD.
char32_t NextCodePoint(std::string_view utf8, size_t& i);

} // namespace engine
