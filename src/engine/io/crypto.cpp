/*
 * Runs short texts through AES-128 in ECB mode with OpenSSL's EVP interface and carries them as
 * Base64. Encrypt pads, encrypts and encodes; Decrypt undoes this in reverse and repairs the text
 * to UTF-8 instead of refusing it. Both check key length and message size before they touch the
 * cipher. Nothing is kept between calls, and the same text under the same key gives the same
 * output.
 */
#include "engine/io/crypto.h"

#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "engine/io/text_format.h"

namespace engine {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx NewCtx() {
    return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The cipher is handed only a pointer and reads sixteen bytes from it, so the length has to be
// settled here.
Result<void> CheckKey(std::string_view key) {
    if (key.size() != Crypto::KEY_BYTES)
        return Fail("key must be " + std::to_string(Crypto::KEY_BYTES) + " bytes, not " +
                    std::to_string(key.size()));
    return {};
}

} // namespace

Result<std::string> Crypto::Encrypt(std::string_view plaintext, std::string_view key) {
    if (auto k = CheckKey(key); !k) return Fail(k.error());
    if (plaintext.size() > MAX_MESSAGE_BYTES) return Fail("message too long");
    // Padding adds 1 to 16 bytes, so one more block is always enough: 5 bytes become 16, and 16
    // become 32.
    std::vector<unsigned char> out(plaintext.size() + BLOCK_BYTES);
    CipherCtx ctx = NewCtx();
    int len = 0, last = 0;
    // PKCS#7 padding is EVP's default; ECB takes no initialisation vector.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, Bytes(key), nullptr) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &len, Bytes(plaintext),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + len, &last) != 1)
        return Fail("encryption failed");
    // Only the bytes written are encoded. For a 20-byte text the buffer has 36 bytes, while the
    // update writes 16 and the final step 16, so 32 are used.
    return Base64Encode(std::span<const uint8_t>(out.data(), static_cast<size_t>(len + last)));
}

Result<std::string> Crypto::Decrypt(std::string_view base64, std::string_view key) {
    if (auto k = CheckKey(key); !k) return Fail(k.error());
    if (base64.size() > (MAX_MESSAGE_BYTES + BLOCK_BYTES) / 3 * 4 + 8) return Fail("message too long");
    auto decoded = Base64Decode(base64);
    if (!decoded) return Fail(decoded.error());
    const std::string& data = *decoded;
    // Padding turns even an empty text into a full block, so no valid message decodes to zero
    // bytes.
    if (data.empty() || data.size() % BLOCK_BYTES != 0)
        return Fail("wrong length: " + std::to_string(data.size()) +
                    " bytes is not a whole number of blocks");

    // The extra block is the room EVP may ask for while decrypting; the string is cut to its true
    // length after the padding is gone.
    std::string plain(data.size() + BLOCK_BYTES, '\0');
    CipherCtx ctx = NewCtx();
    int len = 0, last = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, Bytes(key), nullptr) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, Bytes(data),
                          static_cast<int>(data.size())) != 1)
        return Fail("decryption failed");
    // The final step checks and removes the padding. Success does not prove the key right: about
    // one random block in 256 ends in the byte 0x01, which is valid padding.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &last) != 1)
        return Fail("bad padding (wrong key or damaged message)");
    plain.resize(static_cast<size_t>(len + last));
    return SanitizeUtf8(plain);
}

} // namespace engine
