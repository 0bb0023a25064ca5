// The checkable dice: the draw is pinned to values computed independently of this code (Python's
// hashlib and hmac over the same bytes), so that a server and a client built apart agree.
#include "dice_proof/dice_proof.h"

#include <gtest/gtest.h>

#include <array>

namespace {

const std::string ZERO_SEED(64, '0');
const std::string SEED = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";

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

} // namespace
