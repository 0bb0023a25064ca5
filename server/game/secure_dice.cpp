#include "game/secure_dice.h"

#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>

namespace server::game {

int SecureSource::UniformInt(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // The largest multiple of span that fits: draws at or above it would favour low values.
    const uint64_t limit = UINT32_MAX + uint64_t{1} - (UINT32_MAX + uint64_t{1}) % span;
    for (;;) {
        uint32_t r = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
            throw std::runtime_error("the system's random generator failed");
        if (r < limit) return lo + static_cast<int>(r % span);
    }
}

} // namespace server::game
