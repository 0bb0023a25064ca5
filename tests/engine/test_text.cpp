#include "engine/text.h"

#include <gtest/gtest.h>

#include "engine/font.h"
#include "engine/rect_transform.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

constexpr Color GOLD = Color::Rgb(0xFFCC00);
constexpr Color RED = Color::Rgb(0xFF0000);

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
        {"<color=red>r</color>", {Colored("r", RED)}},
        {"<COLOR=\"#ffcc00\">q</COLOR>", {Colored("q", GOLD)}},
        // nested: inner colour wins, bold spans both
        {"<b>A<color=#FF0000>B</color>C</b>", {Bold("A"), Colored("B", RED, true), Bold("C")}},
        {"<color=#FFCC00>a<color=#FF0000>b</color>c</color>",
         {Colored("a", GOLD), Colored("b", RED), Colored("c", GOLD)}},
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
    t->text = "ok";
    EXPECT_EQ(t->Layout().fontSize, 40); // fits at its own size
}

TEST_F(TextTest, StyledRunsFollowEachOtherOnALine) {
    Text* t = Label({1000, 100}, "Pay <color=#FFCC00>₹10</color> <b>now</b>");
    const auto& pieces = t->Layout().pieces;
    ASSERT_EQ(pieces.size(), 4u); // "Pay ", "₹10", " ", "now"
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_NEAR(pieces[i].position.x, pieces[i - 1].position.x + pieces[i - 1].width, 0.01f);
    EXPECT_TRUE(pieces[1].hasColor);
    EXPECT_TRUE(pieces[3].bold);
    EXPECT_EQ(t->PlainText(), "Pay ₹10 now");
    t->richText = false; // shown as typed
    t->wrap = false;
    EXPECT_EQ(t->PlainText(), t->text);
    ASSERT_EQ(t->Layout().pieces.size(), 1u);
    EXPECT_EQ(t->Layout().pieces[0].text, t->text);
}
