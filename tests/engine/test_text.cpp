/*
 * Checks rich text in two stages: first the parser by itself, turning tags into styled runs, then
 * Text components whose layout is compared with their rectangle. The component tests build a
 * label, set its fields and ask for Layout(), which yields pieces with positions and widths, a
 * line count and the font size used. Widths are checked against limits, the layout itself or
 * Font::Measure, so no glyph width is written down here. The last test also renders frames in
 * software and compares the inked pixel columns with the measured width.
 */
#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/rect_transform.h"
#include "engine/render/font.h"
#include "engine/render/render.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

constexpr Color GOLD = Color::Rgb(0xFFCC00);
constexpr Color RED_TEXT = Color::Rgb(0xFF0000);

// The flag before the colour says whether the run has one; a run without is expected to carry a
// value-initialised colour.
TextRun Plain(std::string t) {
    return {std::move(t), false, {}, false};
}
TextRun Bold(std::string t) {
    return {std::move(t), false, {}, true};
}
TextRun Colored(std::string t, Color c, bool bold = false) {
    return {std::move(t), true, c, bold};
}

} // namespace

// Runs are compared as a whole list, so the parser must also keep neighbouring literal text
// together: the rejected "<i>t</i>" comes back as one run, not three. An empty pair of tags leaves
// no empty run behind. A colour of eight digits ends in its alpha, where 80 is 128 / 255.0f.
TEST(RichText, TagsBecomeRunsAndAnythingElseStaysText) {
    struct Case {
        const char* input;
        std::vector<TextRun> runs;
    };
    const Case cases[] = {
        {"plain", {Plain("plain")}},
        {"a <b>bold</b> word", {Plain("a "), Bold("bold"), Plain(" word")}},
        {"<color=#FFCC00>₹50</color> won", {Colored("₹50", GOLD), Plain(" won")}},
        {"<color=#FF000080>x</color>", {Colored("x", Color::Rgb(0xFF0000, 128 / 255.0f))}},
        {"<color=red>r</color>", {Colored("r", RED_TEXT)}},
        {"<COLOR=\"#ffcc00\">q</COLOR>", {Colored("q", GOLD)}},
        // nested: inner colour wins, bold spans both
        {"<b>A<color=#FF0000>B</color>C</b>", {Bold("A"), Colored("B", RED_TEXT, true), Bold("C")}},
        {"<color=#FFCC00>a<color=#FF0000>b</color>c</color>",
         {Colored("a", GOLD), Colored("b", RED_TEXT), Colored("c", GOLD)}},
        // unclosed opening tags last to the end
        {"x<b>y", {Plain("x"), Bold("y")}},
        // broken or unknown tags and closers with nothing open are literal
        {"<color=#GGHHII>t</color>", {Plain("<color=#GGHHII>t</color>")}},
        {"<color=#FFF>t", {Plain("<color=#FFF>t")}},
        {"<i>t</i>", {Plain("<i>t</i>")}},
        {"</b>t", {Plain("</b>t")}},
        {"a < b and c > d", {Plain("a < b and c > d")}},
        {"<<b>x</b>", {Plain("<"), Bold("x")}},
        {"trailing <", {Plain("trailing <")}},
        {"<b", {Plain("<b")}},
        {"<b></b>", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ParseRichText(c.input), c.runs);
    }
}

TEST(RichText, PlainTextDropsOnlyRealTags) {
    EXPECT_EQ(StripRichText("Rank <b>1</b>: <color=#00FF00>₹90.5</color>"), "Rank 1: ₹90.5");
    EXPECT_EQ(StripRichText("2 < 3 <x>"), "2 < 3 <x>");
}

class TextTest : public ruvi_test::EngineTest {
protected:
    // Anchors the rectangle at the centre of its parent with no offset, so a size of {300, 400}
    // spans -150 to 150 across and -200 to 200 upward. The font size of 40 is what the best-fit
    // and ellipsis tests compare with.
    Text* Label(Vec2 size, std::string text, TextAnchor align = TextAnchor::UpperLeft) {
        SceneObject* o = eng->CreateObject("Label");
        o->AddComponent<RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, size);
        auto* t = o->AddComponent<Text>();
        t->text = std::move(text);
        t->fontSize = 40;
        t->alignment = align;
        return t;
    }
};

TEST_F(TextTest, WrapsAtSpacesInsideTheRectangle) {
    ASSERT_TRUE(Font::Available());
    Text* t = Label({300, 400}, "one two three four five six seven eight");
    const TextLayout& l = t->Layout();
    EXPECT_GT(l.lineCount, 1);
    EXPECT_LE(l.width, 300.01f);
    for (const TextPiece& p : l.pieces) {
        EXPECT_NE(p.text.front(), ' ') << p.text; // a wrapped line starts at its word
        EXPECT_NE(p.text.back(), ' ') << p.text;
    }
    // Layout() is asked again after a field changes. With wrapping off the sentence may run past
    // the 300 units, yet line feeds still break lines, so "a\nb\nc" gives three.
    t->wrap = false;
    EXPECT_EQ(t->Layout().lineCount, 1);
    EXPECT_GT(t->Layout().width, 300);
    t->text = "a\nb\nc";
    EXPECT_EQ(t->Layout().lineCount, 3);
}

TEST_F(TextTest, AlignmentPlacesTheBlockInTheRectangle) {
    struct Case {
        TextAnchor align;
        float ax, ay; // where the text sits: 0 left/bottom, 0.5 centre, 1 right/top
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 1},     {TextAnchor::MiddleCenter, 0.5f, 0.5f},
                          {TextAnchor::LowerRight, 1, 0},    {TextAnchor::UpperCenter, 0.5f, 1},
                          {TextAnchor::MiddleLeft, 0, 0.5f}, {TextAnchor::LowerCenter, 0.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        Text* t = Label({600, 300}, "Hi", c.align);
        const TextLayout& l = t->Layout();
        ASSERT_EQ(l.pieces.size(), 1u);
        const TextPiece& p = l.pieces[0];
        // The rectangle runs from (-300,-150) to (300,150).
        EXPECT_NEAR(p.position.x, -300 + (600 - p.width) * c.ax, 0.01f);
        // position.y is the top of the line, with y growing upward. For a height of 50 the upper
        // anchors give -150 + 50 + 250 = 150, the middle ones 25 and the lower ones -100.
        EXPECT_NEAR(p.position.y, -150 + l.height + (300 - l.height) * c.ay, 0.01f);
    }
}

TEST_F(TextTest, BestFitShrinksUntilTheTextFits) {
    Text* t = Label({200, 60}, "A fairly long sentence that cannot fit");
    t->bestFit = true;
    t->minFontSize = 8;
    const TextLayout& l = t->Layout();
    EXPECT_LT(l.fontSize, 40);
    EXPECT_GE(l.fontSize, 8);
    EXPECT_LE(l.height, 60.01f);
    EXPECT_LE(l.width, 200.01f);
    // Coming back to 40 requires that shrinking changes the size in the layout and leaves the
    // label's own fontSize alone, as that is where the next fit starts.
    t->text = "ok";
    EXPECT_EQ(t->Layout().fontSize, 40); // fits at its own size
}

TEST_F(TextTest, StyledRunsFollowEachOtherOnALine) {
    // The rectangle is wide enough for one line. A line break would send x back to the left edge,
    // and the pieces would no longer start where the one before ends.
    Text* t = Label({1000, 100}, "Pay <color=#FFCC00>₹10</color> <b>now</b>");
    const auto& pieces = t->Layout().pieces;
    ASSERT_EQ(pieces.size(), 4u); // "Pay ", "₹10", " ", "now"
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_NEAR(pieces[i].position.x, pieces[i - 1].position.x + pieces[i - 1].width, 0.01f);
    EXPECT_TRUE(pieces[1].hasColor);
    EXPECT_TRUE(pieces[3].bold);
    EXPECT_EQ(t->PlainText(), "Pay ₹10 now");
    t->richText = false; // shown as typed
    // The tags now count as visible characters and make the text much longer, so wrapping goes off
    // to keep it in a single piece.
    t->wrap = false;
    EXPECT_EQ(t->PlainText(), t->text);
    ASSERT_EQ(t->Layout().pieces.size(), 1u);
    EXPECT_EQ(t->Layout().pieces[0].text, t->text);
}

TEST_F(TextTest, TooLongALineEndsInAnEllipsisAndKeepsItsText) {
    ASSERT_TRUE(Font::Available());
    struct Case {
        const char* text;
        float width;
        const char* shown; // what the one line reads
    };
    const Case cases[] = {
        {"Short", 400, "Short"},
        {"Maximiliano Fitzgerald", 300, nullptr}, // cut somewhere, but cut
        {"Ravi Kumar", 1, "\u2026"},
        // A cut never separates a vowel sign or a virama from its letter.
        {"\u0935\u093f\u0935\u093e\u0928 \u0936\u0930\u094d\u092e\u093e", 150, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text* t = Label({c.width, 60}, c.text, TextAnchor::MiddleLeft);
        t->wrap = false;
        t->ellipsis = true;
        const TextLayout& l = t->Layout();
        std::string line;
        for (const TextPiece& p : l.pieces)
            line += p.text;
        EXPECT_EQ(l.lineCount, 1);
        EXPECT_EQ(t->text, c.text) << "the label keeps what it was given";
        // Rows with an exact text stop here, so the label of width 1, which shows its ellipsis
        // regardless, is not held to its width.
        if (c.shown) {
            EXPECT_EQ(line, c.shown);
            continue;
        }
        EXPECT_LE(l.width, c.width + 0.01f);
        // The ellipsis takes three bytes in UTF-8. Four bytes or more mean that some of the name
        // was kept, which kept.back() below needs.
        ASSERT_GE(line.size(), 4u);
        EXPECT_EQ(line.substr(line.size() - 3), "\u2026");
        const std::string kept = line.substr(0, line.size() - 3);
        // rfind with position 0 can match only at the start, which makes this a starts-with test.
        EXPECT_EQ(std::string(c.text).rfind(kept, 0), 0u) << "a prefix of the text: " << kept;
        EXPECT_NE(kept.back(), ' ');
        const std::string full = c.text;
        // The range runs over the Devanagari vowel signs and ends with the virama, U+094D; these
        // belong to the letter before them.
        const auto isSign = [](char32_t cp) { return cp >= 0x093E && cp <= 0x094D; };
        size_t i = kept.size();
        // NextCodePoint moves i past the character it reads, so i becomes the byte offset after
        // the first character that was cut off.
        const char32_t next = NextCodePoint(full, i);
        EXPECT_FALSE(isSign(next)) << "cut inside a syllable before U+" << std::hex
                                   << static_cast<uint32_t>(next);
        // The cut is the longest one: the text up to the end of the next letter (with its
        // signs) would not fit.
        for (char32_t cp = next; cp == ' ' && i < full.size();)
            cp = NextCodePoint(full, i);
        // Here j looks one character ahead and i follows only over signs, so a letter stays whole.
        // If "Maximiliano" was kept, the cut character is the space, the loop above goes on to "F"
        // and i ends at 13: "Maximiliano F" with an ellipsis must be too wide.
        for (size_t j = i; j < full.size() && isSign(NextCodePoint(full, j));)
            i = j;
        EXPECT_GT(Font::Measure(full.substr(0, i) + "\u2026", 40, false), c.width) << line;
    }
}

// Names in Devanagari are drawn with glyphs of their own, not as the empty boxes of a font
// without them, and the layout is as wide as what is drawn.
TEST_F(TextTest, DevanagariHasGlyphsAndIsMeasuredAsDrawn) {
    ASSERT_TRUE(Font::Available());
    for (char32_t cp : {U'A', U'\u20B9', U'\u0915', U'\u093F', U'\u094D', U'\u0964'})
        EXPECT_TRUE(Font::Covers(cp)) << std::hex << static_cast<uint32_t>(cp);
    EXPECT_FALSE(Font::Covers(U'\u0378')) << "an unassigned code point has no glyph anywhere";

    // The label needs a Canvas above it to be drawn; Label() makes none, as its tests ask for the
    // layout alone.
    SceneObject* canvas = eng->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* o = eng->CreateObject("Label", canvas);
    o->AddComponent<RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, {1000, 200});
    auto* t = o->AddComponent<Text>();
    t->fontSize = 120;
    t->wrap = false;
    t->alignment = TextAnchor::MiddleLeft;
    t->color = Color::White();
    // Columns (of a 1080-wide output) with ink, from the first to the last.
    const auto ink = [&](const std::string& text, std::vector<uint8_t>* pixels = nullptr) {
        // The text stays set after the call, and the Layout() check at the end of the name loop
        // relies on that. A new renderer for the call keeps ink of earlier strings out.
        t->text = text;
        auto r = CreateSoftwareRenderer(1080, 1920);
        RenderFrame(*eng, *r);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(r->ReadPixels(rgba, w, h));
        // Without ink, first stays at the width and last at -1, so ASSERT_GT(last, first) in the
        // name loop stops the test.
        int first = w, last = -1;
        // Four bytes make a pixel and the index picks the red one, which white text lights up. The
        // threshold of 128 leaves out faint edge pixels.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rgba[(size_t(y) * w + x) * 4] > 128) first = std::min(first, x), last = std::max(last, x);
        if (pixels) *pixels = std::move(rgba);
        return std::pair<int, int>{first, last};
    };
    std::vector<uint8_t> letter, box;
    ink("\u0915", &letter);
    ink("\u0378", &box);
    EXPECT_NE(letter, box) << "KA is drawn as KA, not as the missing-glyph box";

    for (const char* name : {"\u0935\u093f\u0935\u093e\u0928 \u0936\u0930\u094d\u092e\u093e", // Vivaan Sharma
                             "Ravi \u0936\u0930\u094d\u092e\u093e \u20B9"}) {
        SCOPED_TRACE(name);
        const auto [first, last] = ink(name);
        ASSERT_GT(last, first);
        // Ink stays within the advance, bar a few pixels of overhang at either end.
        const float measured = Font::Measure(name, 120, false);
        // Both end columns count, hence the + 1. The margin is relative: a measured width of 400
        // allows 24 columns either way. The comparison takes one canvas unit to be about one
        // output pixel.
        EXPECT_NEAR(static_cast<float>(last - first + 1), measured, 0.06f * measured);
        EXPECT_NEAR(t->Layout().width, measured, 0.01f);
    }
}
