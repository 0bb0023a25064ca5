/*
 * Turns a label's text into styled runs, breaks those into lines inside a rectangle and draws the
 * resulting pieces. ParseRichText yields the runs, Tokenize groups them into words, spaces and
 * newlines, BreakLines fills lines from these, and LayoutAtSize gives each chunk a position for
 * one font size. Text::Layout drives this path, trying smaller sizes or an ellipsis when asked,
 * and keeps the result in a cache keyed by its inputs. Text::Draw reads that cached layout, while
 * the preferred sizes are measured on a separate path at the full font size. Vertical positions
 * grow upwards, so later lines have smaller y.
 */
#include "engine/ui/text.h"

#include "engine/core/rect_transform.h"
#include "engine/render/font.h"
#include "engine/render/render.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------- tags

namespace {

// Names are stored in lower case because ParseColorValue compares them with a lower-cased value.
// The number is red, green, blue from the high byte down.
struct NamedColor {
    const char* name;
    uint32_t rgb;
};
// The colour names that rich text in the game's texts may use.
constexpr NamedColor NAMED_COLORS[] = {
    {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},    {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff},
    {"maroon", 0x800000}, {"navy", 0x000080},      {"olive", 0x808000},   {"orange", 0xffa500},
    {"purple", 0x800080}, {"red", 0xff0000},       {"silver", 0xc0c0c0},  {"teal", 0x008080},
    {"white", 0xffffff},  {"yellow", 0xffff00},
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of multi-byte UTF-8 letters can be where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts a value with or without a matching pair of quotes, tries it as hex first and then as a
// name. The length check keeps a lone quote from counting as both ends of a pair.
bool ParseColorValue(std::string_view v, Color& out) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (Color::ParseHex(v, out)) return true;
    const std::string name = Lower(v);
    for (const auto& c : NAMED_COLORS) {
        if (name != c.name) continue;
        out = Color::Rgb(c.rgb);
        return true;
    }
    return false;
}

} // namespace

// Walks the text once, collecting letters in `pending` under the current style. The style is the
// top of the colour stack plus the bold depth, so closing an inner colour brings the outer one
// back.
std::vector<TextRun> ParseRichText(std::string_view s) {
    std::vector<TextRun> runs;
    std::vector<Color> colors;
    int boldDepth = 0;
    std::string pending;
    // Must run before the style changes, since the pending text belongs to the old one. Text with
    // the same style as the last run is joined to it, so "a<b></b>b" gives a single run "ab".
    auto flush = [&] {
        if (pending.empty()) return;
        TextRun run;
        run.text = std::move(pending);
        run.hasColor = !colors.empty();
        if (run.hasColor) run.color = colors.back();
        run.bold = boldDepth > 0;
        // A moved-from string has an unspecified value, so it is cleared before it is used again.
        pending.clear();
        if (!runs.empty() && runs.back().hasColor == run.hasColor && runs.back().bold == run.bold &&
            (!run.hasColor || runs.back().color == run.color)) {
            runs.back().text += run.text;
        } else {
            runs.push_back(std::move(run));
        }
    };
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            pending += s[i++];
            continue;
        }
        const size_t close = s.find('>', i + 1);
        // Without a '>' the tag stays empty and matches nothing. In "a < b <b>x" the first
        // candidate is " b <b", which is unknown, so only that '<' becomes text and the real <b>
        // is still found.
        const std::string tag =
            close == std::string_view::npos ? std::string() : Lower(s.substr(i + 1, close - i - 1));
        bool known = true;
        Color c;
        if (tag == "b") {
            flush();
            ++boldDepth;
        } else if (tag == "/b" && boldDepth > 0) {
            flush();
            --boldDepth;
        } else if (tag.rfind("color=", 0) == 0 && ParseColorValue(s.substr(i + 7, close - i - 7), c)) {
            flush();
            colors.push_back(c);
        } else if (tag == "/color" && !colors.empty()) {
            flush();
            colors.pop_back();
        } else {
            known = false;
        }
        if (known) {
            i = close + 1;
        } else {
            pending += '<'; // not a tag: the '<' is text, and what follows is read again
            ++i;
        }
    }
    flush();
    return runs;
}

// Goes through the parser so that it drops exactly the tags the layout would honour; unknown ones
// remain in the result.
std::string StripRichText(std::string_view text) {
    std::string out;
    for (const auto& r : ParseRichText(text))
        out += r.text;
    return out;
}

float AnchorX(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
        return 0;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
        return 0.5f;
    default:
        return 1;
    }
}

float AnchorY(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
        return 1;
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
        return 0.5f;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- layout

namespace {

// A stretch of one style within a token or line. The style index leads back to the run for its
// colour and boldness.
struct Chunk {
    int style; // index of the run it came from
    std::string text;
    float width = 0;
};

enum class TokenKind { Word, Space, Newline };

// A unit that line breaking treats as a whole. A word may hold several chunks when its style
// changes midway, so "un<b>do</b>" is one word that does not wrap at the tag.
struct Token {
    TokenKind kind;
    std::vector<Chunk> chunks;
    float width = 0;
};

// `hasWord` tells a line with real content from one holding just spaces; wrapping starts a new
// line only after a word.
struct Line {
    std::vector<Chunk> chunks;
    float width = 0;
    bool hasWord = false;
};

// Holds references to the runs and options, so both must outlive it.
struct Context {
    const std::vector<TextRun>& runs;
    const TextLayoutOptions& opt;
    float size;
    bool Bold(int style) const { return opt.bold || runs[style].bold; }
    float Width(const Chunk& c) const { return Font::Measure(c.text, size, Bold(c.style)); }
};

// Token kinds continue across run borders, while a new chunk starts at each style change. Widths
// are measured at the end, once every chunk has its full text.
std::vector<Token> Tokenize(const Context& cx) {
    std::vector<Token> tokens;
    for (int style = 0; style < static_cast<int>(cx.runs.size()); ++style) {
        const std::string& t = cx.runs[style].text;
        for (size_t i = 0; i < t.size();) {
            const size_t start = i;
            const char32_t cp = NextCodePoint(t, i);
            const TokenKind kind = cp == '\n'                  ? TokenKind::Newline
                                   : (cp == ' ' || cp == '\t') ? TokenKind::Space
                                                               : TokenKind::Word;
            // Dropped before any token is made, so "\r\n" acts as one newline and a stray '\r'
            // does not split a word.
            if (cp == '\r') continue;
            // Each newline gets its own token, so two in a row leave an empty line between them.
            if (kind == TokenKind::Newline || tokens.empty() || tokens.back().kind != kind)
                tokens.push_back({kind, {}, 0});
            if (kind == TokenKind::Newline) continue;
            auto& chunks = tokens.back().chunks;
            if (chunks.empty() || chunks.back().style != style) chunks.push_back({style, {}, 0});
            chunks.back().text.append(t, start, i - start);
        }
    }
    for (auto& tok : tokens) {
        for (auto& c : tok.chunks) {
            c.width = cx.Width(c);
            tok.width += c.width;
        }
    }
    return tokens;
}

// Removes spaces at the end of a line so that they do not shift centred or right-aligned text. It
// works backwards through the chunks, as the spaces may span several styles.
void TrimTrailingSpaces(const Context& cx, Line& line) {
    while (!line.chunks.empty()) {
        Chunk& last = line.chunks.back();
        size_t end = last.text.find_last_not_of(" \t");
        if (end == std::string::npos) {
            line.width -= last.width;
            line.chunks.pop_back();
            continue;
        }
        if (end + 1 < last.text.size()) {
            line.width -= last.width;
            last.text.resize(end + 1);
            // The shortened chunk is measured again, and the line width is corrected by the
            // difference.
            last.width = cx.Width(last);
            line.width += last.width;
        }
        break;
    }
    // Repeated float subtraction can end slightly below zero.
    line.width = std::max(0.0f, line.width);
}

// Joins the chunk to the last one when the style matches, which keeps the number of drawn pieces
// low. Widths are added up rather than measured again.
void Append(Line& line, const Chunk& c) {
    if (!line.chunks.empty() && line.chunks.back().style == c.style) {
        line.chunks.back().text += c.text;
        line.chunks.back().width += c.width;
    } else {
        line.chunks.push_back(c);
    }
    line.width += c.width;
}

// Starts with one line, so empty text still has a line count of 1. A width of zero or less turns
// wrapping off, which PreferredWidth and labels without a rectangle rely on.
std::vector<Line> BreakLines(const Context& cx, float maxWidth) {
    const bool wrap = cx.opt.wrap && maxWidth > 0;
    // The small margin keeps rounding from wrapping a word that fits exactly.
    const float limit = maxWidth + 0.01f;
    std::vector<Line> lines(1);
    auto newLine = [&] {
        TrimTrailingSpaces(cx, lines.back());
        lines.emplace_back();
    };
    for (const Token& tok : Tokenize(cx)) {
        if (tok.kind == TokenKind::Newline) {
            newLine();
            continue;
        }
        if (tok.kind == TokenKind::Space) {
            // Spaces are added without a width check and may hang past the limit. If the next word
            // wraps, they are trimmed from the old line and the new one starts with the word.
            for (const Chunk& c : tok.chunks)
                Append(lines.back(), c);
            continue;
        }
        // With a limit near 100, a line of 65 including its space and a word of 40 make 105, so
        // the word moves down. A line of spaces alone is kept, so an indent never produces an
        // empty line.
        if (wrap && lines.back().hasWord && lines.back().width + tok.width > limit) newLine();
        if (wrap && tok.width > limit) {
            // A word longer than the line is broken between characters.
            for (const Chunk& c : tok.chunks) {
                for (size_t i = 0; i < c.text.size();) {
                    const size_t start = i;
                    const char32_t cp = NextCodePoint(c.text, i);
                    const float w = Font::Advance(cp, cx.size, cx.Bold(c.style));
                    // Asking for a word first guarantees at least one character per line, even
                    // when the rectangle is narrower than that character.
                    if (lines.back().hasWord && lines.back().width + w > limit) newLine();
                    Append(lines.back(), {c.style, c.text.substr(start, i - start), w});
                    lines.back().hasWord = true;
                }
            }
            continue;
        }
        for (const Chunk& c : tok.chunks)
            Append(lines.back(), c);
        lines.back().hasWord = true;
    }
    TrimTrailingSpaces(cx, lines.back());
    return lines;
}

TextLayout LayoutAtSize(const std::vector<TextRun>& runs, Rect area, const TextLayoutOptions& opt,
                        float size) {
    const Context cx{runs, opt, size};
    const std::vector<Line> lines = BreakLines(cx, area.w);
    TextLayout out;
    out.fontSize = size;
    out.lineCount = static_cast<int>(lines.size());
    const float step = Font::LineSkip(size) * opt.lineSpacing;
    // The first line takes the full font height and each further one adds a line step.
    out.height = Font::Height(size) + step * (out.lineCount - 1);
    for (const Line& l : lines)
        out.width = std::max(out.width, l.width);
    const float ax = AnchorX(opt.alignment), ay = AnchorY(opt.alignment);
    // The spare height is shared out by the anchor. For y 0, height 100 and a text 40 high, the
    // top is 100 for upper, 70 for middle and 40 for lower. Text taller than the area makes the
    // spare height negative, so it runs out below, on both sides or above.
    const float top = area.y + area.h - (area.h - out.height) * (1 - ay);
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float x = area.x + (area.w - l.width) * ax;
        const float y = top - step * static_cast<float>(li);
        for (const Chunk& c : l.chunks) {
            const TextRun& run = runs[c.style];
            TextPiece p;
            p.text = c.text;
            p.position = {x, y};
            p.width = c.width;
            p.bold = cx.Bold(c.style);
            p.hasColor = run.hasColor;
            p.color = run.color;
            x += c.width;
            out.pieces.push_back(std::move(p));
        }
    }
    return out;
}

// Marks that belong to the letter before them, and signs that bind the letter after them:
// a cut never falls before the one or after the other.
bool IsCombining(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0900 && cp <= 0x0903) ||
           (cp >= 0x093A && cp <= 0x094F) || (cp >= 0x0951 && cp <= 0x0957) ||
           (cp >= 0x0962 && cp <= 0x0963) || cp == 0x200D || cp == 0x200C || (cp >= 0xFE00 && cp <= 0xFE0F);
}
bool BindsNext(char32_t cp) {
    // Both values also count as combining, so no cut falls on either side of them.
    return cp == 0x094D || cp == 0x200D;
}

} // namespace

// Lists the allowed cuts in text order, then searches them for the last one whose text plus the
// ellipsis fits. The same 0.01 margin is used as in line breaking.
std::vector<TextRun> EllipsizeRuns(const std::vector<TextRun>& runs, float width, float size, bool bold) {
    const auto widthOf = [&](const std::vector<TextRun>& rs) {
        float w = 0;
        for (const TextRun& r : rs)
            w += Font::Measure(r.text, size, bold || r.bold);
        return w;
    };
    if (widthOf(runs) <= width + 0.01f) return runs;
    // Every place a cut may fall: (run, byte offset).
    struct Cut {
        size_t run, offset;
    };
    std::vector<Cut> cuts;
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::string& t = runs[r].text;
        char32_t previous = 0;
        for (size_t i = 0; i < t.size();) {
            const size_t at = i;
            const char32_t cp = NextCodePoint(t, i);
            // Offset 0 is left out, so each listed cut keeps at least one letter of its run.
            if (at > 0 && !IsCombining(cp) && !BindsNext(previous)) cuts.push_back({r, at});
            previous = cp;
        }
    }
    const auto cutAt = [&](const Cut& c) {
        std::vector<TextRun> out(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(c.run) + 1);
        out.back().text.resize(c.offset);
        while (!out.empty()) {
            std::string& t = out.back().text;
            // For a run of nothing but blanks the search returns npos, and npos + 1 is 0, so the
            // whole text is erased and the loop moves to the run before.
            t.erase(t.find_last_not_of(" 	") + 1);
            if (!t.empty()) break;
            out.pop_back();
        }
        if (out.empty()) {
            // Everything before the cut was blank; an emptied copy of the first run still gives
            // the ellipsis a style.
            out.push_back(runs.front());
            out.back().text.clear();
        }
        out.back().text += "\u2026";
        return out;
    };
    // The longest cut that fits; widths grow with the cut, so halve the range.
    size_t lo = 0, hi = cuts.size();
    while (lo < hi) {
        // `lo` counts the cuts known to fit, so 0 means none. Rounding up is needed for progress:
        // with lo 2 and hi 3, rounding down would test 2 forever.
        const size_t mid = (lo + hi + 1) / 2;
        if (widthOf(cutAt(cuts[mid - 1])) <= width + 0.01f)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo == 0) {
        std::vector<TextRun> only{runs.front()};
        only.front().text = "\u2026";
        return only;
    }
    return cutAt(cuts[lo - 1]);
}

// Lays out at the given size only; shrinking and the ellipsis belong to Text::Layout.
TextLayout LayoutText(const std::vector<TextRun>& runs, Rect area, const TextLayoutOptions& opt) {
    return LayoutAtSize(runs, area, opt, opt.fontSize);
}

// ---------------------------------------------------------------- the label

std::string Text::PlainText() const {
    return richText ? StripRichText(text) : text;
}

// The returned reference points into the cache, and a later call after a change overwrites it. Any
// new field that affects the layout must join the comparison and the stored key.
const TextLayout& Text::Layout() const {
    const RectTransform* rt = gameObject().rectTransform();
    const Rect area = rt ? rt->LocalRect() : Rect{};
    const TextLayoutOptions opt{fontSize, alignment, bold, wrap, lineSpacing};
    Cache& c = cache_;
    if (c.valid && c.text == text && c.options == opt && c.richText == richText && c.bestFit == bestFit &&
        c.ellipsis == ellipsis && c.minFontSize == minFontSize && c.area.x == area.x && c.area.y == area.y &&
        c.area.w == area.w && c.area.h == area.h)
        return c.layout;
    std::vector<TextRun> runs;
    if (richText) {
        runs = ParseRichText(text);
    } else if (!text.empty()) {
        runs.push_back({text, false, {}, false});
    }
    TextLayout layout = LayoutAtSize(runs, area, opt, fontSize);
    const auto fits = [&](const TextLayout& l) {
        return l.height <= area.h + 0.01f && l.width <= area.w + 0.01f;
    };
    if (bestFit && !fits(layout)) {
        // The largest whole size from minFontSize up to fontSize that fits.
        int lo = static_cast<int>(std::ceil(std::min(minFontSize, fontSize)));
        // For sizes 10 to 36 the search covers 10 to 35, as 36 has just failed, and tries 23
        // first.
        int hi = static_cast<int>(std::floor(fontSize)) - 1;
        // Serves as the answer when no size fits, so the text may still overflow at the smallest
        // one.
        TextLayout best = LayoutAtSize(runs, area, opt, static_cast<float>(lo));
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            TextLayout l = LayoutAtSize(runs, area, opt, static_cast<float>(mid));
            if (fits(l)) {
                lo = mid;
                best = std::move(l);
            } else {
                hi = mid - 1;
            }
        }
        if (best.fontSize != static_cast<float>(lo))
            best = LayoutAtSize(runs, area, opt, static_cast<float>(lo));
        layout = std::move(best);
    }
    // Comes after shrinking, so the cut is made for the size finally used.
    if (ellipsis && !wrap && layout.lineCount == 1 && layout.width > area.w + 0.01f)
        layout = LayoutAtSize(EllipsizeRuns(runs, area.w, layout.fontSize, bold), area, opt, layout.fontSize);
    c = {text, opt, richText, bestFit, ellipsis, minFontSize, area, true, std::move(layout)};
    return c.layout;
}

// The empty area has width 0, so only newlines break lines.
float Text::PreferredWidth() const {
    TextLayoutOptions opt{fontSize, alignment, bold, false, lineSpacing};
    const auto runs = richText ? ParseRichText(text) : std::vector<TextRun>{{text, false, {}, false}};
    return LayoutText(runs, {}, opt).width;
}

float Text::PreferredHeight() const {
    // Needed because the layout counts one line even for empty text.
    if (text.empty()) return 0;
    const RectTransform* rt = gameObject().rectTransform();
    const float width = rt ? rt->Size().x : 0;
    const TextLayoutOptions opt{fontSize, alignment, bold, wrap, lineSpacing};
    PreferredCache& c = preferred_;
    // Lists ask every frame; the answer only changes with the text, its style or its width.
    if (c.width == width && c.text == text && c.options == opt && c.richText == richText) return c.height;
    const auto runs = richText ? ParseRichText(text) : std::vector<TextRun>{{text, false, {}, false}};
    c = {text, opt, richText, width, LayoutText(runs, {0, 0, width, 0}, opt).height};
    return c.height;
}

void Text::Draw(Renderer& r, float alpha) const {
    if (!gameObject().rectTransform() || text.empty()) return;
    const TextLayout& layout = Layout();
    const Affine world = gameObject().LocalToWorld();
    const Color base = color * tint;
    for (const TextPiece& p : layout.pieces) {
        // A tag replaces the label's red, green and blue but its alpha is multiplied: 0.5 in the
        // tag and 0.5 on the label give 0.25 before the tint.
        Color c = p.hasColor ? Color{p.color.r, p.color.g, p.color.b, p.color.a * color.a} * tint : base;
        c.a *= alpha;
        if (c.a <= 0.001f) continue;
        // Blank pieces can be skipped because the positions already include their width.
        if (p.text.find_first_not_of(" \t") == std::string::npos) continue;
        const Affine place = world * Affine::Make(p.position, 0, {1, 1});
        r.DrawText(p.text, layout.fontSize, p.bold, c, place);
    }
}

} // namespace engine
