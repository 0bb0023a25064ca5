#include "store/default_name.h"

#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>

namespace server::store {

std::string DefaultPlayerName() {
    // Draws at or above the largest multiple of 10,000 below 2^16 are drawn again, so that every
    // four digits are equally likely.
    constexpr uint16_t LIMIT = 60'000;
    for (;;) {
        uint16_t v = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
            throw std::runtime_error("the system's random generator failed");
        if (v >= LIMIT) continue;
        const std::string digits = std::to_string(v % 10'000);
        return "Player" + std::string(4 - digits.size(), '0') + digits;
    }
}

} // namespace server::store
