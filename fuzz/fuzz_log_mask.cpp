// The log mask: whatever the line, a registered secret never comes out whole.
#include <cstdlib>

#include "engine/io/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::vector<std::string> secrets = {"TablaRoseBin0869", "eyJhbGciOiJIUzI1NiJ9.e30.sig",
                                                     "4321"};
    const std::string masked = engine::MaskSecrets(text, secrets);
    for (const auto& s : secrets)
        if (masked.find(s) != std::string::npos) std::abort();
    if (masked.size() > text.size() * 3 + 16) std::abort(); // masking never blows a line up
    return 0;
}
