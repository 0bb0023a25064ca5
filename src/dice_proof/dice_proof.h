// Dice that a player can check after the match. At the start the game server commits to a secret
// seed of 32 random bytes by sending the SHA-256 of it; every die of the match is then drawn from
// the seed and the roll's counter, and at the end the server reveals the seed. Anyone holding
// the commitment, the seed and the dice with their counters can redo every draw:
//
//   commitment = hex(SHA-256(seed))
//   block(n, k) = HMAC-SHA-256(key = seed, message = n as 8 bytes big-endian || k as 4 bytes
//                 big-endian), for k = 0, 1, 2, ...
//   die(n)      = 1 + (b mod 6) for the first byte b < 252 of block(n, 0), block(n, 1), ...
//
// Bytes from 252 up are skipped so that each face has exactly 42 of the 252 values kept. Seeds
// and commitments travel as lowercase hex (64 characters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dice_proof {

inline constexpr size_t SEED_BYTES = 32;

// A fresh seed from the operating system's cryptographic generator, as hex.
std::string NewSeed();
// The commitment to a seed; nothing for a seed that is not 64 hex characters.
std::optional<std::string> Commitment(std::string_view seedHex);
// The die of roll `counter`; nothing for a bad seed.
std::optional<int> Die(std::string_view seedHex, uint64_t counter);

struct Roll {
    uint64_t counter = 0;
    int value = 0;
};

// The dice of one match on the server's side: a fresh seed, its commitment for the start, the
// rolls in order with their counters, and the seed to reveal at the end.
class MatchDice {
public:
    MatchDice();                                                // a fresh seed
    explicit MatchDice(std::string seedHex, uint64_t next = 0); // a journalled match resumed
    const std::string& Commitment() const { return commitment_; }
    const std::string& Seed() const { return seed_; }
    uint64_t NextCounter() const { return next_; }
    Roll Next(); // the next roll of the match

private:
    std::string seed_, commitment_;
    uint64_t next_ = 0;
};

struct Verdict {
    bool verified = false;
    std::string reason; // why not, for the log and the saved record
};
// Whether the seed matches the commitment and gives every recorded die. A match without rolls
// verifies when the seed matches.
Verdict Verify(std::string_view commitmentHex, std::string_view seedHex, const std::vector<Roll>& rolls);

} // namespace dice_proof
