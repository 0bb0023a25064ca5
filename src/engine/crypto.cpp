/*
 * Seals short texts with AES-128-GCM through OpenSSL's EVP interface and carries them as Base64.
 * Encrypt fills one buffer with nonce, ciphertext and tag and encodes it; Decrypt checks sizes,
 * decodes, cuts the same three parts apart and returns text only once the tag has matched. No
 * state is kept between calls: each call makes its own cipher context, which its smart pointer
 * frees on every return path.
 */
#include "engine/crypto.h"

#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "engine/text_format.h"

namespace engine {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx NewCtx() {
    return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// EVP takes the key as a bare pointer and reads sixteen bytes from it, so a shorter key would be
// read past its end.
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
    // GCM ciphertext is as long as its plaintext, so a 5-byte text takes 12 + 5 + 16 = 33 bytes,
    // or 44 characters of Base64.
    std::vector<unsigned char> out(NONCE_BYTES + plaintext.size() + TAG_BYTES);
    // Two messages under the same key and nonce would give away the XOR of their plaintexts, so a
    // failing generator ends the call instead of leaving the zeros the vector started with.
    if (RAND_bytes(out.data(), static_cast<int>(NONCE_BYTES)) != 1) return Fail("no random nonce available");

    CipherCtx ctx = NewCtx();
    int len = 0;
    // EVP needs this order: cipher, nonce length, then key and nonce, and the tag only after the
    // final step.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), out.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data() + NONCE_BYTES, &len, Bytes(plaintext),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + NONCE_BYTES + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_BYTES),
                            out.data() + NONCE_BYTES + plaintext.size()) != 1)
        return Fail("encryption failed");
    return Base64Encode(std::span<const uint8_t>(out.data(), out.size()));
}

Result<std::string> Crypto::Decrypt(std::string_view base64, std::string_view key) {
    if (auto k = CheckKey(key); !k) return Fail(k.error());
    // The longest message encodes to 1398140 characters and this limit is 1398144; the added 8
    // makes up for the division rounding down.
    if (base64.size() > (MAX_MESSAGE_BYTES + NONCE_BYTES + TAG_BYTES) / 3 * 4 + 8)
        return Fail("message too long");
    auto decoded = Base64Decode(base64);
    if (!decoded) return Fail(decoded.error());
    const std::string& data = *decoded;
    // An empty plaintext gives exactly 28 bytes and passes. Anything shorter would make the
    // subtraction below wrap around.
    if (data.size() < NONCE_BYTES + TAG_BYTES) return Fail("message too short");

    const size_t cipherBytes = data.size() - NONCE_BYTES - TAG_BYTES;
    std::string plain(cipherBytes, '\0');
    // The tag is handed over as a writable buffer, as the EVP interface wants.
    std::string tag = data.substr(NONCE_BYTES + cipherBytes);
    CipherCtx ctx = NewCtx();
    int len = 0, last = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(data)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                          Bytes(data) + NONCE_BYTES, static_cast<int>(cipherBytes)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_BYTES), tag.data()) != 1)
        return Fail("decryption failed");
    // This step compares the tag. Until it succeeds, plain holds unverified bytes that must not
    // leave the function.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &last) != 1)
        return Fail("authentication failed (wrong key or altered message)");
    if (!IsValidUtf8(plain)) return Fail("decrypted text is not UTF-8");
    return plain;
}

} // namespace engine
