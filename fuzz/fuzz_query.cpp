// URL query parsing, decoding and percent-encoding: every value must come out as valid UTF-8
// (it is written into JSON next) and encoding must be undone by decoding.
#include <cstdlib>

#include "engine/io/json.h"
#include "engine/io/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::QueryParams q = engine::ParseQuery(text);
    engine::Json record = engine::Json::object();
    for (const auto& [key, value] : q.Pairs()) {
        if (!engine::IsValidUtf8(key) || !engine::IsValidUtf8(value)) std::abort();
        record[key] = value;
    }
    (void)record.dump(); // throws (and fails the run) on invalid UTF-8
    if (engine::UrlDecode(engine::PercentEncode(text), false) != engine::SanitizeUtf8(text)) std::abort();
    return 0;
}
