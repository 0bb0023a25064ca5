/*
 * Turns values into text by type and puts them into numbered holes; the Format template calls the
 * Text overloads first and then passes the strings to Fill.
 */
#include "match/match_log.h"

#include "engine/io/text_format.h"

#include <cstdio>

namespace match_log {

std::string Text(bool v) {
    return v ? "True" : "False";
}
std::string Text(int v) {
    return std::to_string(v);
}
std::string Text(float v) {
    return engine::ShortestDecimal(v);
}

std::string Text(engine::Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

std::string Text(engine::Vec2 v) {
    return Text(engine::Vec3(v));
}

std::string Fill(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(pattern.size() + 32);
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A hole is exactly one digit in braces, so "{10}" stays as written, as does "{1}" when
        // only one value is given. Inserted text is not scanned again for holes.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
            pattern[i + 1] <= '9') {
            const size_t k = static_cast<size_t>(pattern[i + 1] - '0');
            if (k < values.size()) {
                out += values[k];
                i += 2;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

} // namespace match_log
