// Encryption of short texts exchanged with a host app, under a 16-character key from the
// settings. AES-128 in GCM mode: each message carries its own random nonce and an
// authentication tag, so a wrong key or an altered message is always detected.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace engine {

class Crypto {
public:
    static constexpr size_t KEY_BYTES = 16;
    static constexpr size_t NONCE_BYTES = 12;
    static constexpr size_t TAG_BYTES = 16;
    static constexpr size_t MAX_MESSAGE_BYTES = 1 << 20;

    // Base64 of nonce (12 bytes) + ciphertext + tag (16 bytes). The key is the UTF-8 bytes of
    // the setting and must be exactly 16 bytes long.
    static Result<std::string> Encrypt(std::string_view plaintext, std::string_view key);
    // The inverse; bad Base64, a short or oversized message, a wrong key, an altered message or
    // a plaintext that is not UTF-8 give a failure that says which.
    static Result<std::string> Decrypt(std::string_view base64, std::string_view key);
};

} // namespace engine
