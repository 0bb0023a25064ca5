/*
 * Converts colours to and from hex text with eight bits per channel. Text that ParseHex accepts
 * comes back from Hex as the same colour, in upper case and without an alpha of FF.
 */
#include "engine/core/math.h"

#include <cstdio>

namespace engine {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
int Byte(float v) {
    // Clamping keeps the result within two hex digits and the added half rounds to nearest: 0.5
    // gives 128, written 80.
    return static_cast<int>(Clamp01(v) * 255.0f + 0.5f);
}
} // namespace

std::string Color::Hex() const {
    char buf[10];
    if (Byte(a) == 255)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", Byte(r), Byte(g), Byte(b));
    else
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", Byte(r), Byte(g), Byte(b), Byte(a));
    return buf;
}

bool Color::ParseHex(std::string_view text, Color& out) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
    // Alpha keeps this 1 when the text has only six digits.
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        ch[k] = (hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

} // namespace engine
