#include "engine/render/font.h"

#include "engine/backends/font_sdl.h"
#include "engine/io/assets.h"
#include "engine/io/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
constexpr size_t MAX_MEASURED_RUNS = 4096;

// The packaged families in the order they are asked for a glyph: DejaVu Sans for Latin,
// Cyrillic, Greek and symbols such as the rupee sign, then Noto Sans Devanagari for Hindi
// and Marathi names. A missing glyph in every family is drawn as DejaVu's empty box.
struct Family {
    const char* files[2]; // regular, bold
    const char* script;   // for the shaper; null lets it guess
    bool required;
};
constexpr Family FAMILIES[] = {
    {{"fonts/DejaVuSans", "fonts/DejaVuSans-Bold"}, nullptr, true},
    {{"fonts/NotoSansDevanagari-Regular", "fonts/NotoSansDevanagari-Bold"}, "Deva", false},
};
constexpr int FAMILY_COUNT = static_cast<int>(std::size(FAMILIES));

struct FontFiles {
    bool tried = false;
    bool ok = false;
    std::vector<char> bytes[FAMILY_COUNT][2];
};

bool ReadFile(const char* name, std::vector<char>& out) {
    const std::optional<std::string> path = Assets::Find(name, ".ttf");
    if (!path) return false;
    std::ifstream in(*path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size <= 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(out.data(), size)) out.clear();
    return !out.empty();
}

FontFiles& Files() {
    static FontFiles files;
    if (files.tried) return files;
    files.tried = true;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error(std::string("[Font] SDL_ttf failed to start: ") + TTF_GetError());
        return files;
    }
    files.ok = true;
    for (int f = 0; f < FAMILY_COUNT; ++f) {
        for (int b = 0; b < 2; ++b) {
            const char* name = FAMILIES[f].files[b];
            if (ReadFile(name, files.bytes[f][b])) continue;
            if (FAMILIES[f].required) {
                Log::Error(std::string("[Font] cannot read ") + name +
                           ".ttf; text is not drawn and its size is estimated");
                files.ok = false;
            } else {
                Log::Warning(std::string("[Font] cannot read ") + name + ".ttf; its script shows as boxes");
            }
        }
    }
    return files;
}

struct OpenFont {
    float px;
    int family;
    bool bold;
    TTF_Font* font;
};

// Most recently used first. Closed at exit, before the font bytes they read from go.
struct OpenFontList {
    std::list<OpenFont> fonts;
    ~OpenFontList() {
        for (auto& f : fonts)
            TTF_CloseFont(f.font);
        if (TTF_WasInit()) TTF_Quit();
    }
};

std::list<OpenFont>& OpenFonts() {
    static OpenFontList list;
    return list.fonts;
}

TTF_Font* FamilyFont(int family, float px, bool bold) {
    FontFiles& files = Files();
    if (!files.ok) return nullptr;
    const auto& bytes = files.bytes[family][bold ? 1 : 0];
    if (bytes.empty()) return nullptr;
    px = detail::QuantizeFontPx(px);
    auto& fonts = OpenFonts();
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        if (it->px != px || it->family != family || it->bold != bold) continue;
        fonts.splice(fonts.begin(), fonts, it);
        return it->font;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // SDL_ttf sizes are whole points; the resolution makes up the fraction of a pixel.
    const int points = std::max(1, static_cast<int>(px));
    const auto dpi = static_cast<unsigned>(std::lround(72.0f * px / static_cast<float>(points)));
    TTF_Font* font = rw ? TTF_OpenFontDPIRW(rw, 1, points, dpi, dpi) : nullptr;
    if (!font) {
        Log::Error(std::string("[Font] cannot open the font: ") + TTF_GetError());
        return nullptr;
    }
    if (family == 0) {
        // Layout adds up single advances scaled from one size, so rendered runs of the main
        // family must neither kern nor round each advance to a whole pixel (light hinting
        // only works vertically).
        TTF_SetFontKerning(font, 0);
    } else if (FAMILIES[family].script) {
        // Scripts that join and reorder are measured as whole shaped runs instead.
        TTF_SetFontScriptName(font, FAMILIES[family].script);
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts.push_front({px, family, bold, font});
    while (fonts.size() > MAX_OPEN_FONTS) {
        TTF_CloseFont(fonts.back().font);
        fonts.pop_back();
    }
    return font;
}

// Joiners belong to the run around them rather than to a family of their own. Spaces do
// not: a line is laid out word by word, and a space measured alone must be as wide as one
// measured inside a run.
bool JoinsRun(char32_t cp) {
    return (cp >= 0x200B && cp <= 0x200D) || cp == 0x25CC;
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Metrics {
    bool loaded = false;
    float ascent = 0.93f, descent = 0.24f, lineSkip = 1.17f; // per unit of size
    std::unordered_map<char32_t, float> advance[2];
    std::unordered_map<char32_t, int> family[2];
    std::unordered_map<std::string, float> shapedWidth[2]; // fallback runs, per unit of size
};

Metrics& Shared() {
    static Metrics m;
    if (m.loaded) return m;
    m.loaded = true;
    if (TTF_Font* f = detail::TtfFont(METRICS_PX, false)) {
        m.ascent = TTF_FontAscent(f) / float(METRICS_PX);
        m.descent = -TTF_FontDescent(f) / float(METRICS_PX);
        m.lineSkip = TTF_FontLineSkip(f) / float(METRICS_PX);
    }
    return m;
}

int FamilyOf(char32_t cp, bool bold) {
    auto& cache = Shared().family[bold ? 1 : 0];
    auto it = cache.find(cp);
    if (it != cache.end()) return it->second;
    int found = 0;
    for (int f = 0; f < FAMILY_COUNT; ++f) {
        TTF_Font* font = FamilyFont(f, METRICS_PX, bold);
        if (font && TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp))) {
            found = f;
            break;
        }
    }
    cache.emplace(cp, found);
    return found;
}

// Shaped width of a run of a fallback family, per unit of size.
float ShapedWidth(int family, const std::string& run, bool bold) {
    auto& cache = Shared().shapedWidth[bold ? 1 : 0];
    const std::string key = std::to_string(family) + ':' + run;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    int w = 0, h = 0;
    TTF_Font* font = FamilyFont(family, METRICS_PX, bold);
    if (!font || TTF_SizeUTF8(font, run.c_str(), &w, &h) != 0) w = 0;
    if (cache.size() >= MAX_MEASURED_RUNS) cache.clear();
    const float width = static_cast<float>(w) / float(METRICS_PX);
    cache.emplace(key, width);
    return width;
}

} // namespace

float detail::QuantizeFontPx(float px) {
    return std::clamp(std::round(px * 8) / 8, 1.0f, 2000.0f);
}

TTF_Font* detail::TtfFont(float px, bool bold) {
    return FamilyFont(0, px, bold);
}

std::vector<detail::FontRun> detail::SplitByFont(std::string_view utf8, bool bold) {
    std::vector<FontRun> runs;
    if (!Files().ok) return runs;
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t cp = NextCodePoint(utf8, i);
        int family = FamilyOf(cp, bold);
        if (!runs.empty() && runs.back().family != family && JoinsRun(cp)) {
            TTF_Font* current = FamilyFont(runs.back().family, METRICS_PX, bold);
            if (current && TTF_GlyphIsProvided32(current, static_cast<Uint32>(cp)))
                family = runs.back().family;
        }
        if (runs.empty() || runs.back().family != family) runs.push_back({family, {}});
        runs.back().text.append(utf8, start, i - start);
    }
    return runs;
}

SDL_Surface* detail::RenderTextSurface(std::string_view utf8, float px, bool bold) {
    const SDL_Color white{255, 255, 255, 255};
    if (IsAscii(utf8)) {
        TTF_Font* main = TtfFont(px, bold);
        return main ? TTF_RenderUTF8_Blended(main, std::string(utf8).c_str(), white) : nullptr;
    }
    const std::vector<FontRun> runs = SplitByFont(utf8, bold);
    TTF_Font* main = TtfFont(px, bold);
    if (runs.empty() || !main) return nullptr;
    if (runs.size() == 1 && runs[0].family == 0)
        return TTF_RenderUTF8_Blended(main, runs[0].text.c_str(), white);
    // Each run in its own family, on the main family's baseline and line box.
    struct Piece {
        SDL_Surface* surface;
        int y;
    };
    std::vector<Piece> pieces;
    int width = 0;
    for (const FontRun& run : runs) {
        TTF_Font* font = FamilyFont(run.family, px, bold);
        SDL_Surface* s = font ? TTF_RenderUTF8_Blended(font, run.text.c_str(), white) : nullptr;
        if (!s) continue;
        pieces.push_back({s, TTF_FontAscent(main) - TTF_FontAscent(font)});
        width += s->w;
    }
    const int height = TTF_FontHeight(main);
    SDL_Surface* out =
        width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (out) {
        SDL_FillRect(out, nullptr, 0x00ffffff);
        // Glyphs are all white: where runs touch, the stronger coverage wins.
        int x = 0;
        for (const Piece& p : pieces) {
            SDL_Surface* s = SDL_ConvertSurfaceFormat(p.surface, SDL_PIXELFORMAT_ARGB8888, 0);
            if (s) {
                for (int row = 0; row < s->h; ++row) {
                    const int ty = row + p.y;
                    if (ty < 0 || ty >= height) continue;
                    const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                                      row * s->pitch);
                    auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + ty * out->pitch);
                    for (int col = 0; col < s->w && x + col < width; ++col) {
                        const Uint32 a = std::max(src[col] >> 24, dst[x + col] >> 24);
                        dst[x + col] = (a << 24) | 0x00ffffffu;
                    }
                }
                SDL_FreeSurface(s);
            }
            x += p.surface->w;
        }
    }
    for (const Piece& p : pieces)
        SDL_FreeSurface(p.surface);
    return out;
}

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
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

float Font::Advance(char32_t cp, float size, bool bold) {
    Metrics& m = Shared();
    auto& cache = m.advance[bold ? 1 : 0];
    auto it = cache.find(cp);
    if (it == cache.end()) {
        float adv = 0.6f;
        if (TTF_Font* f = FamilyFont(Files().ok ? FamilyOf(cp, bold) : 0, METRICS_PX, bold)) {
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
    // Most texts are plain ASCII, which the main family has whole.
    if (IsAscii(utf8)) {
        for (const char c : utf8)
            w += Advance(static_cast<unsigned char>(c), size, bold);
        return w;
    }
    const std::vector<detail::FontRun> runs = detail::SplitByFont(utf8, bold);
    if (runs.empty()) {
        for (size_t i = 0; i < utf8.size();)
            w += Advance(NextCodePoint(utf8, i), size, bold);
        return w;
    }
    for (const detail::FontRun& run : runs) {
        if (run.family != 0) {
            w += ShapedWidth(run.family, run.text, bold) * size;
            continue;
        }
        for (size_t i = 0; i < run.text.size();)
            w += Advance(NextCodePoint(run.text, i), size, bold);
    }
    return w;
}

bool Font::Covers(char32_t cp) {
    if (!Files().ok) return false;
    const int family = FamilyOf(cp, false);
    TTF_Font* font = FamilyFont(family, METRICS_PX, false);
    return font && TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp));
}

float Font::Height(float size) {
    const Metrics& m = Shared();
    return (m.ascent + m.descent) * size;
}

float Font::LineSkip(float size) {
    return Shared().lineSkip * size;
}

bool Font::Available() {
    return Files().ok && detail::TtfFont(METRICS_PX, false) != nullptr;
}

} // namespace engine
