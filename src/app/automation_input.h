// The automation driver's input, read defensively: a line holds at most MAX_LINE_BYTES, it is
// parsed with the engine's depth-guarded JSON, texts echoed in an answer are clipped, and a
// number is taken only within the range its command gives it (so no conversion to an integer
// or a float can overflow). Apart from the driver so that it can be fuzzed without an engine.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "engine/io/json.h"
#include "engine/io/result.h"

namespace app {

inline constexpr size_t MAX_LINE_BYTES = 1u << 20;
inline constexpr size_t MAX_ECHO_BYTES = 256;

// The next line without its '\n'. A longer line than MAX_LINE_BYTES is read to its end but
// only its first MAX_LINE_BYTES bytes are kept, and `tooLong` says so. False at the end of
// the input when nothing was read.
bool ReadCommandLine(std::istream& in, std::string& line, bool& tooLong);

// One command: a JSON object, nested no deeper than the engine's JSON allows.
engine::Result<engine::Json> ParseCommand(std::string_view line);

// At most MAX_ECHO_BYTES of `text`, cut at a character boundary, with "…" when cut.
std::string Clip(std::string_view text);

enum class NumberField { Absent, Ok, Bad };
// The member `key` as a finite number within [lo, hi]. Bad for any other value.
NumberField NumberIn(const engine::Json& cmd, const char* key, double lo, double hi, double& out);
// "'x' must be a number from -1000000 to 1000000"
std::string RangeError(const char* key, double lo, double hi);

} // namespace app
