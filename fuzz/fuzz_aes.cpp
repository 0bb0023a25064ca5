// Decryption of host messages: any input is a failure or a UTF-8 text, never a crash; and a
// message we encrypt always comes back as it was.
#include <cstdlib>

#include "engine/io/crypto.h"
#include "engine/io/text_format.h"

namespace {
constexpr std::string_view KEY = "TablaRoseBin0869";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto opened = engine::Crypto::Decrypt(text, KEY); opened && !engine::IsValidUtf8(*opened))
        std::abort();
    // The raw bytes as a message too, so the fuzzer reaches the cipher past the Base64 layer.
    if (auto opened = engine::Crypto::Decrypt(engine::Base64Encode(text), KEY);
        opened && !engine::IsValidUtf8(*opened))
        std::abort();
    if (engine::IsValidUtf8(text)) {
        auto sealed = engine::Crypto::Encrypt(text, KEY);
        if (!sealed) std::abort();
        auto opened = engine::Crypto::Decrypt(*sealed, KEY);
        if (!opened || *opened != text) std::abort();
    }
    return 0;
}
