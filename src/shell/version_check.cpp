/*
 * Reads dotted version texts into numbers and compares them part by part, so 1.10 ranks above 1.9.
 * The two yes-or-no checks share CompareVersions and differ when a text cannot be read:
 * IsVersionBelow answers no, IsUpdateRequired compares the raw texts.
 */
#include "shell/version_check.h"

#include <algorithm>
#include <charconv>

namespace Ruvi::UI {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "v1.2" becomes "1.2"; a text without digits becomes empty, which ReadVersion rejects.
std::string_view StripPrefix(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !IsDigit(text[i]))
        ++i;
    return text.substr(i);
}

} // namespace

std::optional<std::vector<long long>> ReadVersion(std::string_view text) {
    text = StripPrefix(text);
    std::vector<long long> parts;
    size_t from = 0;
    while (true) {
        // Without a further dot, find gives npos, and min turns it into the end of the text.
        const size_t dot = std::min(text.find('.', from), text.size());
        const std::string_view part = text.substr(from, dot - from);
        // Rejects "1..2", "1.2." and "1.2-beta".
        if (part.empty() || !std::all_of(part.begin(), part.end(), IsDigit)) return std::nullopt;
        long long n = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        // Digits too large for long long end here.
        if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
        parts.push_back(n);
        if (parts.size() > 4) return std::nullopt;
        if (dot == text.size()) break;
        from = dot + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    return parts;
}

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
    const auto va = ReadVersion(a), vb = ReadVersion(b);
    if (!va || !vb) return std::nullopt;
    const size_t common = std::min(va->size(), vb->size());
    for (size_t i = 0; i < common; ++i)
        if ((*va)[i] != (*vb)[i]) return (*va)[i] < (*vb)[i] ? -1 : 1;
    if (va->size() == vb->size()) return 0;
    // With equal leading parts the shorter version ranks lower: "1.2" is below "1.2.0".
    return va->size() < vb->size() ? -1 : 1;
}

bool IsVersionBelow(std::string_view current, std::string_view minimum) {
    const auto order = CompareVersions(current, minimum);
    return order && *order < 0;
}

bool IsUpdateRequired(std::string_view current, std::string_view minimum) {
    if (minimum.empty()) return false;
    const auto order = CompareVersions(current, minimum);
    if (!order) return current != minimum;
    return *order < 0;
}

} // namespace Ruvi::UI
