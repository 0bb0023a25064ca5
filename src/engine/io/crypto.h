// The cipher of the host app's messages: AES-128 in ECB mode with PKCS#7 padding over
// Base64, under a 16-character key from the settings. This is the host's own format, so we
// speak it as it is; ECB carries no integrity check and shows equal blocks as equal, which
// is why nothing secret should travel in it and why a wrong key may pass unnoticed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/io/result.h"

namespace engine {

class Crypto {
public:
    static constexpr size_t KEY_BYTES = 16;
    static constexpr size_t BLOCK_BYTES = 16;
    static constexpr size_t MAX_MESSAGE_BYTES = 1 << 20;

    // Base64 of the padded ciphertext. The key is the UTF-8 bytes of the setting and must be
    // exactly 16 bytes long.
    static Result<std::string> Encrypt(std::string_view plaintext, std::string_view key);
    // The inverse. Bad Base64, a length that is not whole blocks, an oversized message, bad
    // padding (most wrong keys end here) or a bad key length give a failure that says which;
    // bytes that are not UTF-8 come back with U+FFFD in their place.
    static Result<std::string> Decrypt(std::string_view base64, std::string_view key);
};

} // namespace engine
