#include "backend/display_name.h"

#include "backend/utf8.h"

#include <algorithm>
#include <iterator>

namespace server::backend {

namespace {

struct Range {
    char32_t first, last;
};

// Spaces trimmed from either end (White_Space, controls aside: those are refused).
constexpr Range SPACES[] = {{0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
                            {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};

// Characters a name may not hold, by kind:
// - controls (Cc), line and paragraph separators;
// - format characters (Cf): soft hyphen, Arabic and Syriac marks, the zero-width space,
//   joiners and marks, the bidirectional embeddings, overrides and isolates, invisible
//   operators, the byte-order mark, interlinear annotation, tags and the rest of Cf;
// - other characters that draw nothing (Default_Ignorable_Code_Point outside Cf): the
//   combining grapheme joiner, Hangul fillers, Khmer inherent vowels, Mongolian selectors,
//   and the blank Braille pattern, which draws nothing either;
// - private use (Co), and noncharacters.
constexpr Range REFUSED[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x206F},   {0x2800, 0x2800},   {0x3164, 0x3164},   {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

// Variation selectors pick how the character before them looks (an emoji's colour form): fine
// after a character, nothing on their own.
constexpr Range SELECTORS[] = {{0xFE00, 0xFE0F}};

template <size_t N>
bool In(const Range (&ranges)[N], char32_t c) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

bool Noncharacter(char32_t c) {
    return (c & 0xFFFE) == 0xFFFE; // U+FFFE, U+FFFF, U+1FFFE, ... U+10FFFF
}

} // namespace

DisplayName ReadDisplayName(std::string_view typed) {
    auto decoded = DecodeUtf8(typed);
    if (!decoded) return {"", NameProblem::NotUtf8};
    std::u32string& name = *decoded;
    const auto notSpace = [](char32_t c) { return !In(SPACES, c); };
    name.erase(std::find_if(name.rbegin(), name.rend(), notSpace).base(), name.end());
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), notSpace));
    if (name.empty()) return {"", NameProblem::Empty};
    for (size_t i = 0; i < name.size(); ++i) {
        const char32_t c = name[i];
        if (In(REFUSED, c) || Noncharacter(c)) return {"", NameProblem::Unshowable};
        if (In(SELECTORS, c) && (i == 0 || In(SPACES, name[i - 1]) || In(SELECTORS, name[i - 1])))
            return {"", NameProblem::Unshowable};
    }
    if (name.size() > MAX_DISPLAY_NAME) return {"", NameProblem::TooLong};
    return {EncodeUtf8(name), NameProblem::None};
}

} // namespace server::backend
