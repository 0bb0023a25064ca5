/*
 * Reads query strings into decoded key and value pairs, looks them up, and percent-encodes text.
 * ParseQuery isolates the query, splits it at '&' and '=', and only then sends each half through
 * UrlDecode, so an escaped "%26" stays part of its value. UrlDecode finishes in SanitizeUtf8,
 * which makes the pairs ParseQuery stores valid UTF-8.
 */
#include "engine/io/text_format.h"

namespace engine {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

std::string UrlDecode(std::string_view text, bool plusAsSpace) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusAsSpace) {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c); // a malformed escape stays as written, as browsers do
        }
    }
    // Repair waits until all bytes are joined, because one character may span several escapes, as
    // in "%E2%82%B9".
    return SanitizeUtf8(bytes);
}

QueryParams ParseQuery(std::string_view urlOrQuery) {
    std::string_view query = urlOrQuery;
    // The fragment goes first, so a '?' inside it is not taken for the start of the query.
    if (const size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    if (const size_t mark = query.find('?'); mark != std::string_view::npos) {
        query = query.substr(mark + 1);
    } else if (query.find("://") != std::string_view::npos || query.find(':') < query.find('=')) {
        // A missing '=' is npos, the largest size_t, so "about:blank" lands here, while "a=b:c" is
        // kept as a query.
        query = {}; // a URL without a query
    }
    QueryParams params;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        // Only the first '=' separates: "a=b=c" has the value "b=c". Without one, the whole pair
        // is the key and the value is empty.
        std::string key = UrlDecode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
        params.pairs.emplace_back(std::move(key), std::move(value));
    }
    return params;
}

std::optional<std::string> QueryParams::Get(std::string_view key) const {
    for (const auto& [k, v] : pairs)
        if (k == key) return v;
    return std::nullopt;
}

std::string QueryParams::GetOr(std::string_view key, std::string_view fallback) const {
    auto v = Get(key);
    // The fallback covers an absent key only; a key present with an empty value returns the empty
    // text.
    return v ? *v : std::string(fallback);
}

std::vector<std::string> QueryParams::GetAll(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : pairs)
        if (k == key) out.push_back(v);
    return out;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // A plain char may be signed, and a negative value would index outside HEX.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

} // namespace engine
