// The checkable dice: the draw is pinned to values computed independently of this code (Python's
// hashlib and hmac over the same bytes), so that a server and a client built apart agree.
#include "dice_proof/dice_proof.h"

#include <gtest/gtest.h>

#include <array>

namespace {

const std::string ZERO_SEED(64, '0');
const std::string SEED = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";
const std::string ONES_SEED(64, 'f');
// SHA-256 of the text "ruvi dice".
const std::string NAMED_SEED = "8daf786b7bf57cb6b67aa5745104a5742a24ecc9e8ab7ffda64b68bf92387f3f";

TEST(DiceProof, CommitmentsAndDiceAreTheSchemesOwn) {
    EXPECT_EQ(dice_proof::Commitment(ZERO_SEED),
              "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925");
    EXPECT_EQ(dice_proof::Commitment(SEED),
              "ae216c2ef5247a3782c135efa279a3e4cdc61094270f5d2be58c6204b7a612c9");
    const std::array<int, 12> zero = {4, 1, 3, 3, 6, 6, 4, 2, 3, 2, 4, 1};
    const std::array<int, 16> other = {6, 1, 6, 5, 4, 3, 6, 1, 6, 3, 4, 3, 1, 5, 2, 5};
    // Each index serves as the roll number, so these loops also pin the numbering to start at 0.
    // Comparing the unopened result with an int means an empty result fails here as well as a
    // wrong face.
    for (uint64_t n = 0; n < zero.size(); ++n)
        EXPECT_EQ(dice_proof::Die(ZERO_SEED, n), zero[n]) << "roll " << n;
    for (uint64_t n = 0; n < other.size(); ++n)
        EXPECT_EQ(dice_proof::Die(SEED, n), other[n]) << "roll " << n;
    // The three inputs are no digits, too few digits, and the right length with two characters
    // that are not hex. Both functions answer a malformed seed with an empty result instead of
    // throwing.
    for (const char* bad : {"", "0102", "zz02030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20"}) {
        EXPECT_FALSE(dice_proof::Commitment(bad)) << bad;
        EXPECT_FALSE(dice_proof::Die(bad, 0)) << bad;
    }
}

TEST(DiceProof, EveryFaceComesAsOftenFromAFreshSeed) {
    const std::string seed = dice_proof::NewSeed();
    ASSERT_EQ(seed.size(), 64u);
    EXPECT_NE(seed, dice_proof::NewSeed());
    // Seven slots let a face index its own counter directly: face 6 goes to slot 6, and slot 0
    // stays spare.
    std::array<int, 7> counts{};
    // With 60000 rolls at one chance in six, the standard deviation is sqrt(60000 * 1/6 * 5/6),
    // about 91, which is where the tolerance below comes from.
    constexpr int ROLLS = 60000;
    for (uint64_t n = 0; n < ROLLS; ++n)
        ++counts[static_cast<size_t>(*dice_proof::Die(seed, n))];
    // 10,000 expected per face; 600 is over six standard deviations.
    for (int face = 1; face <= 6; ++face)
        EXPECT_NEAR(counts[static_cast<size_t>(face)], ROLLS / 6, 600) << "face " << face;
}

TEST(DiceProof, AMatchsDiceVerifyWithTheirSeedAndResumeWhereTheyStopped) {
    dice_proof::MatchDice dice;
    std::vector<dice_proof::Roll> rolls;
    for (int i = 0; i < 20; ++i)
        rolls.push_back(dice.Next());
    // Counters start at 0, so the twentieth roll carries 19.
    EXPECT_EQ(rolls.back().counter, 19u);
    EXPECT_TRUE(dice_proof::Verify(dice.Commitment(), dice.Seed(), rolls).verified);
    // The seed and the next counter are all it takes to resume. The counter is read here, before
    // the original rolls again, so both objects draw roll 20 next.
    dice_proof::MatchDice resumed(dice.Seed(), dice.NextCounter());
    EXPECT_EQ(resumed.Commitment(), dice.Commitment());
    const dice_proof::Roll a = dice.Next(), b = resumed.Next();
    EXPECT_EQ(a.counter, b.counter);
    EXPECT_EQ(a.value, b.value);
    // The constructor has no empty result to return, so a malformed seed throws here, unlike in
    // Commitment and Die.
    EXPECT_THROW(dice_proof::MatchDice("nope"), std::invalid_argument);
}

TEST(DiceProof, AVerdictNamesWhatDoesNotHold) {
    const std::string commitment = *dice_proof::Commitment(SEED);
    struct Case {
        const char* name;
        std::string commitment, seed;
        std::vector<dice_proof::Roll> rolls;
        bool verified;
        const char* reason;
    };
    // A roll is a counter and the face shown, and the list may skip counters: 0, 1, 3 and 15 give
    // 6, 1, 5 and 5 in the table for SEED above. An empty list leaves just the seed and commitment
    // to check. In NoSeed the reason is about the digits, so the seed's form is judged before it
    // is compared with the commitment.
    const Case cases[] = {
        {"AllRollsMatch", commitment, SEED, {{0, 6}, {1, 1}, {3, 5}, {15, 5}}, true, ""},
        {"UpperCaseCommitment",
         "AE216C2EF5247A3782C135EFA279A3E4CDC61094270F5D2BE58C6204B7A612C9",
         SEED,
         {},
         true,
         ""},
        {"ATamperedRoll",
         commitment,
         SEED,
         {{0, 6}, {1, 2}},
         false,
         "roll 1 showed 2 where the seed gives 1"},
        {"AnotherSeed", commitment, ZERO_SEED, {}, false, "the revealed seed does not match the commitment"},
        {"NoSeed", commitment, "", {}, false, "the revealed seed is not 64 hex digits"},
    };
    for (const Case& c : cases) {
        const auto v = dice_proof::Verify(c.commitment, c.seed, c.rolls);
        EXPECT_EQ(v.verified, c.verified) << c.name;
        EXPECT_EQ(v.reason, c.reason) << c.name;
    }
}

// ---------------------------------------------------------------- known answers
// Every value below comes from tests/dice_proof/dice_vectors.py, an implementation of the scheme
// in Python's hashlib and hmac that shares nothing with ours; run it to regenerate them. A
// change of the threshold, the modulus or the counter's byte order fails these tables.

TEST(DiceProofKnownAnswers, TheCommitmentIsTheSeedsSha256) {
    struct Case {
        std::string seed;
        const char* commitment;
    };
    const Case cases[] = {
        {ZERO_SEED, "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925"},
        {SEED, "ae216c2ef5247a3782c135efa279a3e4cdc61094270f5d2be58c6204b7a612c9"},
        {ONES_SEED, "af9613760f72635fbdb44a5a0a63c39f12af30f950a6ee5c971be188e89c4051"},
        {NAMED_SEED, "9ecccfa6dbbde8e8d137f48107b862d7035b169f3718cbe905edc83d344972c6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dice_proof::Commitment(c.seed), c.commitment) << c.seed;
}

// Counters that differ in every one of their eight bytes, small and past 32 bits: a counter
// written little-endian, or cut to four bytes, draws other dice.
TEST(DiceProofKnownAnswers, DiceAtCountersOverAllEightBytes) {
    struct Case {
        std::string seed;
        uint64_t counter;
        int die;
    };
    const Case cases[] = {
        {SEED, 0u, 6},
        {SEED, 1u, 1},
        {SEED, 2u, 6},
        {SEED, 5u, 3},
        {SEED, 255u, 3},
        {SEED, 256u, 4},
        {SEED, 65537u, 2},
        {SEED, 4294967295u, 6},
        {SEED, 4294967296u, 6},
        {SEED, 4294967303u, 1},
        {SEED, 1099511627779u, 4},
        {SEED, 9223372036854775809u, 5},
        {SEED, 18446744073709551615u, 4},
        {ONES_SEED, 0u, 5},
        {ONES_SEED, 1u, 5},
        {ONES_SEED, 2u, 1},
        {ONES_SEED, 5u, 6},
        {ONES_SEED, 255u, 6},
        {ONES_SEED, 256u, 3},
        {ONES_SEED, 65537u, 5},
        {ONES_SEED, 4294967295u, 6},
        {ONES_SEED, 4294967296u, 4},
        {ONES_SEED, 4294967303u, 1},
        {ONES_SEED, 1099511627779u, 5},
        {ONES_SEED, 9223372036854775809u, 1},
        {ONES_SEED, 18446744073709551615u, 1},
        {NAMED_SEED, 0u, 2},
        {NAMED_SEED, 1u, 6},
        {NAMED_SEED, 2u, 3},
        {NAMED_SEED, 5u, 4},
        {NAMED_SEED, 255u, 6},
        {NAMED_SEED, 256u, 5},
        {NAMED_SEED, 65537u, 4},
        {NAMED_SEED, 4294967295u, 6},
        {NAMED_SEED, 4294967296u, 1},
        {NAMED_SEED, 4294967303u, 3},
        {NAMED_SEED, 1099511627779u, 1},
        {NAMED_SEED, 9223372036854775809u, 6},
        {NAMED_SEED, 18446744073709551615u, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dice_proof::Die(c.seed, c.counter), c.die) << c.seed << " roll " << c.counter;
}

// Counters of SEED whose block opens with a byte at the threshold or above it: 250 and 251 are
// kept, 252 to 255 are skipped for the next byte, and two bytes over it are both skipped. A
// threshold moved either way, or a skip that stops early, draws another die at one of them.
TEST(DiceProofKnownAnswers, BytesFrom252UpAreSkipped) {
    struct Case {
        uint64_t counter;
        int firstByte, secondByte; // of the counter's block 0
        int die;
    };
    const Case cases[] = {
        {110u, 250, 8, 5},    // the die is byte 0's
        {216u, 251, 205, 6},  // the die is byte 0's
        {19u, 252, 248, 3},   // the die is byte 1's
        {49u, 253, 216, 1},   // the die is byte 1's
        {302u, 254, 4, 5},    // the die is byte 1's
        {209u, 255, 100, 5},  // the die is byte 1's
        {4562u, 254, 253, 1}, // the die is byte 2's
    };
    for (const Case& c : cases)
        EXPECT_EQ(dice_proof::Die(SEED, c.counter), c.die)
            << "roll " << c.counter << ", whose block opens with " << c.firstByte << ", " << c.secondByte;
}

} // namespace
