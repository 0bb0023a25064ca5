// The one source of every draw in the app (dice, bot choices, shuffles). Dice decide money, so
// by default the bits come from a cryptographically strong generator seeded by the operating
// system; a seed switches to a fast deterministic generator for tests, benchmarks and replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace engine {

class Random {
public:
    // Secure unless `seed` is given.
    Random();
    explicit Random(uint64_t seed);
    ~Random();
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    // The process-wide source the game code draws from.
    static Random& Global();
    // Make the global source deterministic (logs a warning: not for real-money play), or secure.
    static void Seed(uint64_t seed);
    static void UseSecure();

    bool IsDeterministic() const;
    uint64_t NextU64();
    // Uniform in [lo, hi], both ends included, without modulo bias; lo > hi draws from [hi, lo].
    int UniformInt(int lo, int hi);
    int64_t UniformInt64(int64_t lo, int64_t hi);
    // Uniform in [lo, hi); lo when the range is empty.
    double UniformReal(double lo, double hi);
    float UniformFloat(float lo, float hi);

private:
    struct Secure;
    struct Xoshiro {
        uint64_t s[4];
    };
    uint64_t Bits(); // under the lock
    void Reseed(uint64_t seed);
    void MakeSecure();

    mutable std::mutex mutex;
    std::unique_ptr<Secure> secure; // null when deterministic
    Xoshiro fast{};
};

} // namespace engine
