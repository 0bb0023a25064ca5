/*
 * Supplies random numbers from one of two generators: buffered OpenSSL bytes, or xoshiro256**
 * started from a seed. Whether the secure buffer exists decides which one is used, and each draw
 * takes the object's mutex before asking Bits for 64 raw bits. The range methods then shape those
 * bits into integers or reals.
 */
#include "engine/io/random.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/rand.h>

#include "engine/io/log.h"

namespace engine {

// OpenSSL's DRBG is seeded from the kernel; pulling bytes in blocks keeps a die roll cheap.
struct Random::Secure {
    static constexpr size_t BLOCK = 4096;
    unsigned char bytes[BLOCK];
    // Starts as if used up, so the first draw fills the buffer. One fill serves 4096 / 8 = 512
    // draws.
    size_t used = BLOCK;

    uint64_t Next() {
        if (used + 8 > BLOCK) {
            if (RAND_bytes(bytes, static_cast<int>(BLOCK)) != 1) {
                // Carrying on with predictable dice would be worse than stopping.
                Log::Error("[Random] The system's random generator failed; stopping");
                std::abort();
            }
            used = 0;
        }
        uint64_t v = 0;
        std::memcpy(&v, bytes + used, 8);
        // Wipes the bytes handed out, so past draws cannot be read back from the buffer.
        OPENSSL_cleanse(bytes + used, 8);
        used += 8;
        return v;
    }
};

namespace {

// Spreads a seed over the generator's state. The steps differ and the mixing is one-to-one, so the
// four words differ, and even seed 0 avoids the all-zero state in which xoshiro would be stuck.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

Random::Random() {
    MakeSecure();
}
Random::Random(uint64_t seed) {
    Reseed(seed);
}
// Defined here because the unique_ptr needs the complete Secure type to delete it.
Random::~Random() = default;

Random& Random::Global() {
    static Random global;
    return global;
}

void Random::Seed(uint64_t seed) {
    Log::Warning("[Random] Deterministic draws from seed " + std::to_string(seed) +
                 " (--seed); never use this for real-money play");
    Global().Reseed(seed);
}

void Random::UseSecure() {
    Global().MakeSecure();
}

// Seeding again with the same number restarts the same sequence.
void Random::Reseed(uint64_t seed) {
    std::lock_guard lock(mutex);
    secure.reset();
    uint64_t x = seed;
    for (auto& word : fast.s)
        word = SplitMix(x);
}

void Random::MakeSecure() {
    std::lock_guard lock(mutex);
    if (!secure) secure = std::make_unique<Secure>();
}

bool Random::IsDeterministic() const {
    std::lock_guard lock(mutex);
    return secure == nullptr;
}

// The caller holds the mutex, which is not recursive, so this must not lock it again.
uint64_t Random::Bits() {
    if (secure) return secure->Next();
    // xoshiro256**
    uint64_t* s = fast.s;
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

uint64_t Random::NextU64() {
    std::lock_guard lock(mutex);
    return Bits();
}

int64_t Random::UniformInt64(int64_t lo, int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    // Width of the range minus one, in unsigned arithmetic so the full int64 range works.
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
    std::lock_guard lock(mutex);
    uint64_t draw = Bits();
    if (span != UINT64_MAX) {
        // For a die from 1 to 6, n is 6 and 2^64 leaves remainder 4, so the top four values are
        // drawn again. For n = 8 the remainder is 0 and nothing is rejected.
        const uint64_t n = span + 1;
        // Accept only below the largest multiple of n, so every value is equally likely.
        const uint64_t limit = UINT64_MAX - (UINT64_MAX % n + 1) % n;
        while (draw > limit)
            draw = Bits();
        draw %= n;
    }
    // Added unsigned, where wrapping is defined, so a negative lo works: lo = -3 with draw 5 gives
    // 2.
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + draw);
}

int Random::UniformInt(int lo, int hi) {
    return static_cast<int>(UniformInt64(lo, hi));
}

double Random::UniformReal(double lo, double hi) {
    // Written as a negation so that a NaN bound also returns lo.
    if (!(lo < hi)) return lo;
    uint64_t bits;
    {
        std::lock_guard lock(mutex);
        bits = Bits();
    }
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 -
    // 2^-53.
    const double unit = static_cast<double>(bits >> 11) * 0x1.0p-53; // [0, 1)
    const double v = lo + unit * (hi - lo);
    return v < hi ? v : std::nextafter(hi, lo); // rounding may land on hi
}

float Random::UniformFloat(float lo, float hi) {
    if (!(lo < hi)) return lo;
    const float v = static_cast<float>(UniformReal(lo, hi));
    // A double just below hi can round up to hi as a float, so the bound is checked again here.
    return v < hi ? v : std::nextafter(hi, lo);
}

} // namespace engine
