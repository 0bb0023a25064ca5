// Text labels: UTF-8 text with inline <color=...> and <b> tags, laid out in canvas units
// inside the object's rectangle (nine-way alignment, word wrap, optional shrink to fit) and
// drawn as one run per style and line.
#pragma once

#include "engine/render/graphic.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Where text (or a layout group's children) sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
// 0 left, 0.5 centre, 1 right; 0 bottom, 0.5 middle, 1 top.
float AnchorX(TextAnchor a);
float AnchorY(TextAnchor a);

struct TextRun {
    std::string text;
    bool hasColor = false; // otherwise the label's colour
    Color color;
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

// <b>...</b>, <color=#RRGGBB>, <color=#RRGGBBAA> or <color=name> ... </color>, nested.
// Anything else that looks like a tag (unknown, malformed, a closing tag with nothing
// open) stays in the text as written; an opening tag left unclosed lasts to the end.
std::vector<TextRun> ParseRichText(std::string_view text);
std::string StripRichText(std::string_view text);

struct TextPiece {
    std::string text;
    Vec2 position; // top-left of its line box, in the rectangle's space
    float width = 0;
    bool bold = false;
    bool hasColor = false;
    Color color;
};

struct TextLayoutOptions {
    float fontSize = 36;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    bool wrap = true;
    float lineSpacing = 1;
    bool operator==(const TextLayoutOptions&) const = default;
};

struct TextLayout {
    float fontSize = 0; // after shrinking to fit
    std::vector<TextPiece> pieces;
    int lineCount = 0;
    float width = 0; // widest line
    float height = 0;
};

TextLayout LayoutText(const std::vector<TextRun>& runs, Rect area, const TextLayoutOptions& options);
// The runs cut so that, followed by "…", they fit `width` on one line; cut only between
// letters (never inside a syllable) and without a trailing space. Runs that fit come back
// as they are.
std::vector<TextRun> EllipsizeRuns(const std::vector<TextRun>& runs, float width, float fontSize, bool bold);

class Text : public Cloneable<Text, Graphic> {
public:
    Text() { raycastTarget = false; }
    const char* TypeName() const override { return "Text"; }
    void Describe(nlohmann::json& out) const override;

    std::string text;
    float fontSize = 36;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;    // the whole label; <b> makes parts of it bold
    bool richText = true; // off: tags are shown as typed (text fields)
    bool wrap = true;     // off: lines only break at '\n' and may run past the rectangle
    bool bestFit = false; // shrink (down to minFontSize) until the text fits the rectangle
    float minFontSize = 10;
    float lineSpacing = 1;
    // A single unwrapped line still wider than the rectangle (after any shrinking) is cut
    // and ends in "…"; the text itself stays whole.
    bool ellipsis = false;

    // The text without its tags, as a player reads it.
    std::string PlainText() const;
    // The layout in the rectangle as it is now (kept until something it depends on changes).
    const TextLayout& Layout() const;
    // What the text needs: its widest line unwrapped, and its height wrapped to the width.
    float PreferredWidth() const;
    float PreferredHeight() const;

    void Draw(Renderer& r, float alpha) const override;

private:
    struct Cache {
        std::string text;
        TextLayoutOptions options;
        bool richText = true, bestFit = false, ellipsis = false;
        float minFontSize = 0;
        Rect area;
        bool valid = false;
        TextLayout layout;
    };
    mutable Cache cache_;
    struct PreferredCache {
        std::string text;
        TextLayoutOptions options;
        bool richText = true;
        float width = -1;
        float height = 0;
    };
    mutable PreferredCache preferred_;
};

} // namespace engine
