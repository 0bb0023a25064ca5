/*
 * Reads command lines and checks their values before the driver uses them. ReadCommandLine bounds
 * the line and ParseCommand admits only JSON objects. NumberIn and RangeError handle numeric
 * members, and Clip shortens echoed text.
 */
#include "app/automation_input.h"

#include <cmath>
#include <cstdio>

namespace app {

bool ReadCommandLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    std::streambuf* buf = in.rdbuf();
    if (buf == nullptr) return false;
    bool readAny = false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // Reading the buffer directly sets no stream state, so it is set here; a last line
            // without '\n' still counts.
            in.setstate(std::ios::eofbit);
            return readAny;
        }
        readAny = true;
        if (c == '\n') return true;
        if (line.size() < MAX_LINE_BYTES) {
            line.push_back(static_cast<char>(c));
        } else {
            // Reading goes on to the newline, so the excess is not taken for another command.
            tooLong = true;
        }
    }
}

engine::Result<engine::Json> ParseCommand(std::string_view line) {
    auto parsed = engine::ParseJson(line);
    if (!parsed) return engine::Fail("bad JSON: " + Clip(parsed.error()));
    if (!parsed->is_object()) return engine::Fail("a command must be a JSON object");
    return std::move(parsed).value();
}

std::string Clip(std::string_view text) {
    if (text.size() <= MAX_ECHO_BYTES) return std::string(text);
    size_t cut = MAX_ECHO_BYTES;
    // Steps back over UTF-8 continuation bytes: a three-byte character starting at 255 moves the
    // cut from 256 to 255.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "\u2026";
}

NumberField NumberIn(const engine::Json& cmd, const char* key, double lo, double hi, double& out) {
    const auto it = cmd.find(key);
    if (it == cmd.end()) return NumberField::Absent;
    if (!it->is_number()) return NumberField::Bad;
    const double v = it->get<double>();
    if (!std::isfinite(v) || v < lo || v > hi) return NumberField::Bad;
    // Written only on success, so a caller's default survives.
    out = v;
    return NumberField::Ok;
}

std::string RangeError(const char* key, double lo, double hi) {
    char text[160];
    std::snprintf(text, sizeof text, "'%s' must be a number from %.17g to %.17g", key, lo, hi);
    return text;
}

} // namespace app
