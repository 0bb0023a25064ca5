/*
 * Converts between bytes and Base64 text with the + and / alphabet and = padding. The encoder
 * packs three bytes into a 24-bit number and cuts it into four sextets; the decoder goes the other
 * way. Decoding first drops white space, then checks length and padding, and only then rebuilds
 * the bytes.
 */
#include "engine/io/text_format.h"

namespace engine {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for a character outside the alphabet. That includes =, which the decoder therefore
// tests for separately.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(ALPHABET[v >> 18]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        out.push_back(ALPHABET[(v >> 6) & 63]);
        out.push_back(ALPHABET[v & 63]);
    }
    // One byte left over gives two characters and two =, two bytes give three and one. "M" is
    // 0x4D, so v is 0x4D0000, its first sextets are 19 and 16, and the result is "TQ==".
    if (const size_t rest = bytes.size() - i; rest > 0) {
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
        out.push_back(ALPHABET[v >> 18]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        out.push_back(rest == 2 ? ALPHABET[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    return Base64Encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::string> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsSpace(c)) continue;
        // The reported position counts in the text as given, white space included.
        if (SextetOf(c) < 0 && c != '=')
            return Fail("invalid Base64 character at position " + std::to_string(i));
        clean.push_back(c);
    }
    // Empty text, or nothing but white space, passes this and the padding checks and decodes to an
    // empty string.
    if (clean.size() % 4 != 0) return Fail("invalid Base64 length " + std::to_string(clean.size()));
    size_t padding = 0;
    while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=')
        ++padding;
    if (padding > 2) return Fail("invalid Base64 padding");
    // The first = must belong to the run at the end, so "A=BC" is refused. Without any =, find
    // returns npos, which is never smaller.
    if (clean.find('=') < clean.size() - padding) return Fail("invalid Base64 padding");

    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        const size_t pad = last ? padding : 0;
        uint32_t v = 0;
        // Padded places shift in zeros, so v is 24 bits wide in each case. "TQ==" gives 0x4D0000
        // and one byte, 0x4D; "TR==" gives 0x4D1000 and fails the check below.
        for (size_t k = 0; k < 4; ++k)
            v = (v << 6) | (k < 4 - pad ? SextetOf(clean[i + k]) : 0);
        // The unused low bits of a padded group must be zero, or two texts would mean one value.
        if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0))
            return Fail("invalid Base64: non-zero padding bits");
        out.push_back(static_cast<char>(v >> 16));
        if (pad < 2) out.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}

} // namespace engine
