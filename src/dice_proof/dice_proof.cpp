/*
 * Dice are computed from a seed and a counter alone, so a finished match can be recomputed.
 * MatchDice holds one match's seed and advances its counter with each roll; Verify repeats the
 * work through the same Commitment and Die functions. Changing the byte layout or the draw rule
 * therefore breaks the checking of matches already recorded. Seeds are passed as hex text and
 * decoded at each use, where a malformed one gives an empty result.
 */
#include "dice_proof/dice_proof.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace dice_proof {

namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
    static const char* DIGITS = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 0xF];
    }
    return out;
}

int Nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::array<unsigned char, SEED_BYTES>> SeedBytes(std::string_view hex) {
    // The length check comes first because the loop reads up to index 63 without further tests.
    if (hex.size() != SEED_BYTES * 2) return std::nullopt;
    std::array<unsigned char, SEED_BYTES> out{};
    for (size_t i = 0; i < SEED_BYTES; ++i) {
        const int hi = Nibble(hex[2 * i]), lo = Nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "a3" gives 10 << 4 | 3 = 163.
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return out;
}

} // namespace

std::string NewSeed() {
    std::array<unsigned char, SEED_BYTES> seed{};
    // Without the throw, a failed call could leave a predictable seed in use.
    if (RAND_bytes(seed.data(), static_cast<int>(seed.size())) != 1)
        throw std::runtime_error("the system's random generator failed");
    return Hex(seed.data(), seed.size());
}

std::optional<std::string> Commitment(std::string_view seedHex) {
    const auto seed = SeedBytes(seedHex);
    if (!seed) return std::nullopt;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // The hash covers the 32 raw bytes, not the text, so the case of the seed's digits doesn't
    // matter.
    SHA256(seed->data(), seed->size(), digest);
    return Hex(digest, sizeof digest);
}

std::optional<int> Die(std::string_view seedHex, uint64_t counter) {
    const auto seed = SeedBytes(seedHex);
    if (!seed) return std::nullopt;
    // A second block is needed only if all 32 bytes of the first are 252 or more.
    for (uint32_t k = 0;; ++k) {
        unsigned char message[12];
        // Shifting fixes the byte order whatever the machine: counter 258 ends in the bytes 1, 2.
        for (int i = 0; i < 8; ++i)
            message[i] = static_cast<unsigned char>(counter >> (56 - 8 * i));
        for (int i = 0; i < 4; ++i)
            message[8 + i] = static_cast<unsigned char>(k >> (24 - 8 * i));
        unsigned char block[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!HMAC(EVP_sha256(), seed->data(), static_cast<int>(seed->size()), message, sizeof message, block,
                  &length))
            return std::nullopt;
        // For example, 251 is kept and gives 1 + 5 = 6, while 252 is skipped.
        for (unsigned int i = 0; i < length; ++i)
            if (block[i] < 252) return 1 + block[i] % 6;
    }
}

MatchDice::MatchDice() : MatchDice(NewSeed()) {}

MatchDice::MatchDice(std::string seedHex, uint64_t next) : seed_(std::move(seedHex)), next_(next) {
    // The namespace is spelled out because the member Commitment() hides the free function here.
    auto c = dice_proof::Commitment(seed_);
    if (!c) throw std::invalid_argument("a match's dice need a seed of 64 hex digits");
    commitment_ = *c;
}

Roll MatchDice::Next() {
    const uint64_t n = next_++;
    return {n, *Die(seed_, n)};
}

Verdict Verify(std::string_view commitmentHex, std::string_view seedHex, const std::vector<Roll>& rolls) {
    const auto commitment = Commitment(seedHex);
    if (!commitment) return {false, "the revealed seed is not 64 hex digits"};
    // Hex writes lowercase, so the given commitment is lowered before comparing.
    std::string given(commitmentHex);
    for (char& c : given)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (*commitment != given) return {false, "the revealed seed does not match the commitment"};
    for (const Roll& r : rolls) {
        // Each die is drawn by its own recorded counter, so the order of the list doesn't matter.
        const auto die = Die(seedHex, r.counter);
        if (!die || *die != r.value)
            return {false, "roll " + std::to_string(r.counter) + " showed " + std::to_string(r.value) +
                               " where the seed gives " +
                               (die ? std::to_string(*die) : std::string("nothing"))};
    }
    return {true, {}};
}

} // namespace dice_proof
