/*
 * Opens the packaged regular and bold faces through SDL_ttf and measures text with them. The font
 * files are read into memory once, fonts opened from those bytes sit in a most recently used list,
 * and layout values are read at one reference size and scaled. Measure steps through UTF-8 with
 * NextCodePoint and adds up Advance values, which are cached per face and code point. Without
 * usable files TtfFont returns null and measuring goes on with fixed estimates. The caches are
 * function-local statics changed without a lock, so calls must not overlap.
 */
#include "engine/font.h"

#include "engine/assets.h"
#include "engine/font_sdl.h"
#include "engine/log.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// Metrics are read once at this pixel size and scaled linearly; big enough that rounding
// inside FreeType does not show.
constexpr int METRICS_PX = 100;
constexpr size_t MAX_OPEN_FONTS = 48;

struct FontFiles {
    bool tried = false;
    bool ok = false;
    std::vector<char> bytes[2]; // regular, bold
};

// The flag is set before the attempt, so a failure is logged once and not retried. Both faces are
// required: if just the bold file is missing, ok is false and regular text is not drawn either.
FontFiles& Files() {
    static FontFiles files;
    if (files.tried) return files;
    files.tried = true;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error(std::string("[Font] SDL_ttf failed to start: ") + TTF_GetError());
        return files;
    }
    const char* names[2] = {"fonts/DejaVuSans", "fonts/DejaVuSans-Bold"};
    files.ok = true;
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::string> path = Assets::Find(names[i], ".ttf");
        if (path) {
            std::ifstream in(*path, std::ios::binary | std::ios::ate);
            // The stream was opened at its end, so tellg gives the file size; a failed open counts
            // as size 0 and ends in the error below.
            const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
            if (size > 0) {
                files.bytes[i].resize(static_cast<size_t>(size));
                in.seekg(0);
                if (!in.read(files.bytes[i].data(), size)) files.bytes[i].clear();
            }
        }
        if (files.bytes[i].empty()) {
            Log::Error(std::string("[Font] cannot read ") + names[i] +
                       ".ttf; text is not drawn and its size is estimated");
            files.ok = false;
        }
    }
    return files;
}

struct OpenFont {
    float px;
    bool bold;
    TTF_Font* font;
};

// Most recently used first. Closed at exit, before the font bytes they read from go.
struct OpenFontList {
    std::list<OpenFont> fonts;
    ~OpenFontList() {
        for (auto& f : fonts)
            TTF_CloseFont(f.font);
        // Fonts have to be closed before the library that owns them shuts down, hence this comes
        // after the loop.
        if (TTF_WasInit()) TTF_Quit();
    }
};

std::list<OpenFont>& OpenFonts() {
    static OpenFontList list;
    return list.fonts;
}

struct Metrics {
    bool loaded = false;
    float ascent = 0.93f, descent = 0.24f, lineSkip = 1.17f; // per unit of size
    std::unordered_map<char32_t, float> advance[2];
};

// Vertical metrics come from the regular face and serve bold text too. If it cannot be opened, the
// defaults stay: at size 20 the line skip is then 1.17 * 20 = 23.4.
Metrics& Shared() {
    static Metrics m;
    if (m.loaded) return m;
    m.loaded = true;
    if (TTF_Font* f = detail::TtfFont(METRICS_PX, false)) {
        m.ascent = TTF_FontAscent(f) / float(METRICS_PX);
        // SDL_ttf reports the descent as a negative number below the baseline; it is stored
        // positive so that Height can add it.
        m.descent = -TTF_FontDescent(f) / float(METRICS_PX);
        m.lineSkip = TTF_FontLineSkip(f) / float(METRICS_PX);
    }
    return m;
}

} // namespace

// For 14.6 the product 116.8 rounds to 117, which gives 14.625. Sizes below 1, zero included,
// become 1.
float detail::QuantizeFontPx(float px) {
    return std::clamp(std::round(px * 8) / 8, 1.0f, 2000.0f);
}

TTF_Font* detail::TtfFont(float px, bool bold) {
    // Files() must run before OpenFonts(): statics are destroyed in reverse order of construction,
    // so the list closes its fonts while their bytes still exist.
    FontFiles& files = Files();
    if (!files.ok) return nullptr;
    px = QuantizeFontPx(px);
    auto& fonts = OpenFonts();
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        // Comparing floats for equality works because px was just rounded to an eighth, which a
        // float holds exactly.
        if (it->px != px || it->bold != bold) continue;
        // Splicing moves the node to the front without copying it, and so keeps the list in order
        // of last use.
        fonts.splice(fonts.begin(), fonts, it);
        return it->font;
    }
    const auto& bytes = files.bytes[bold ? 1 : 0];
    // SDL reads straight from this memory without copying it, so the bytes must stay unchanged for
    // as long as the font is open.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // SDL_ttf sizes are whole points; the resolution makes up the fraction of a pixel.
    const int points = std::max(1, static_cast<int>(px));
    // The pixel size is points * dpi / 72. For 14.625 that means 14 points at 75 dpi, about 14.58
    // pixels; whole sizes get exactly 72 dpi.
    const auto dpi = static_cast<unsigned>(std::lround(72.0f * px / static_cast<float>(points)));
    TTF_Font* font = rw ? TTF_OpenFontDPIRW(rw, 1, points, dpi, dpi) : nullptr;
    if (!font) {
        Log::Error(std::string("[Font] cannot open the font: ") + TTF_GetError());
        return nullptr;
    }
    // Layout adds up single advances scaled from one size, so rendered runs must neither
    // kern nor round each advance to a whole pixel (light hinting only works vertically).
    TTF_SetFontKerning(font, 0);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts.push_front({px, bold, font});
    // The new font is at the front and survives. Closing the one at the back ends the life of any
    // pointer to it that a caller still holds.
    while (fonts.size() > MAX_OPEN_FONTS) {
        TTF_CloseFont(fonts.back().font);
        fonts.pop_back();
    }
    return font;
}

// Reads one code point at i, which must be below s.size(), and moves i past it. A broken or
// cut-off sequence yields U+FFFD and uses up one byte only, so loops always move on and decoding
// resumes at the next byte: E2 82 41 gives U+FFFD twice, then A.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

// The cache holds advances per unit of size, so one entry serves all sizes: 60 pixels at the
// reference size of 100 is stored as 0.6 and gives 12 at size 20. A glyph that cannot be measured
// counts as 0.5, and 0.6 is used when there is no font; these estimates are cached as well.
float Font::Advance(char32_t cp, float size, bool bold) {
    Metrics& m = Shared();
    auto& cache = m.advance[bold ? 1 : 0];
    auto it = cache.find(cp);
    if (it == cache.end()) {
        float adv = 0.6f;
        if (TTF_Font* f = detail::TtfFont(METRICS_PX, bold)) {
            int minx, maxx, miny, maxy, advance = 0;
            if (TTF_GlyphMetrics32(f, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance) != 0) {
                advance = METRICS_PX / 2;
            }
            adv = advance / float(METRICS_PX);
        }
        it = cache.emplace(cp, adv).first;
    }
    return it->second * size;
}

float Font::Measure(std::string_view utf8, float size, bool bold) {
    float w = 0;
    for (size_t i = 0; i < utf8.size();)
        w += Advance(NextCodePoint(utf8, i), size, bold);
    return w;
}

float Font::Height(float size) {
    const Metrics& m = Shared();
    return (m.ascent + m.descent) * size;
}

float Font::LineSkip(float size) {
    return Shared().lineSkip * size;
}

// Readable files are not enough: the regular face must also open at the reference size.
bool Font::Available() {
    return Files().ok && detail::TtfFont(METRICS_PX, false) != nullptr;
}

} // namespace engine
