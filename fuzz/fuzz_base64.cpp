// Base64: decoding accepts only canonical text, so whatever decodes encodes back to the same
// characters (whitespace aside), and every byte string survives a round trip.
#include <cstdlib>

#include "engine/io/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto decoded = engine::Base64Decode(text)) {
        std::string compact;
        for (const char c : text)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v')
                compact.push_back(c);
        if (engine::Base64Encode(*decoded) != compact) std::abort();
    }
    auto again = engine::Base64Decode(engine::Base64Encode(text));
    if (!again || *again != text) std::abort();
    return 0;
}
