/*
 * Checks the random source in both of its forms, seeded and repeatable or secure and
 * unpredictable. Seeded tests compare exact sequences or fixed counts. Checks that also run on the
 * secure source use bounds wide enough that chance practically cannot break them. The last test
 * covers the process-wide source, which has to be put back to secure after seeding.
 */
#include "engine/io/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>

using namespace engine;

TEST(Random, TheSameSeedGivesTheSameDraws) {
    Random a(2024), b(2024), c(2025);
    std::vector<int> da, db, dc;
    for (int i = 0; i < 50; ++i) {
        da.push_back(a.UniformInt(1, 6));
        db.push_back(b.UniformInt(1, 6));
        dc.push_back(c.UniformInt(1, 6));
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
    EXPECT_TRUE(a.IsDeterministic());
    EXPECT_FALSE(Random().IsDeterministic());
}

TEST(Random, IntegersCoverTheWholeClosedRange) {
    struct Case {
        int lo, hi, expectLo, expectHi;
    };
    // Includes a range of one value and a reversed pair: {6, 1} must behave as 1 to 6.
    const Case cases[] = {{1, 6, 1, 6}, {-5, 5, -5, 5}, {7, 7, 7, 7}, {6, 1, 1, 6}, {0, 1, 0, 1}};
    for (bool secure : {false, true}) {
        Random seeded(99);
        Random strong;
        Random& r = secure ? strong : seeded;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) +
                         (secure ? " secure" : " seeded"));
            std::set<int> seen;
            // The widest case has 11 values, so 2000 draws miss one with a chance of about 11 *
            // (10/11)^2000, which is practically zero even for the secure source.
            for (int i = 0; i < 2000; ++i) {
                const int v = r.UniformInt(c.lo, c.hi);
                ASSERT_GE(v, c.expectLo);
                ASSERT_LE(v, c.expectHi);
                seen.insert(v);
            }
            EXPECT_EQ(seen.size(), static_cast<size_t>(c.expectHi - c.expectLo + 1));
        }
        // The full width must neither overflow nor lean to one side.
        int negative64 = 0, negative32 = 0;
        // About half of the 1000 draws should be negative. The standard deviation is near 16, so
        // the limits 400 and 600 lie some six deviations from 500.
        for (int i = 0; i < 1000; ++i) {
            negative64 += r.UniformInt64(INT64_MIN, INT64_MAX) < 0;
            negative32 += r.UniformInt(INT_MIN, INT_MAX) < 0;
        }
        EXPECT_GT(negative64, 400);
        EXPECT_LT(negative64, 600);
        EXPECT_GT(negative32, 400);
        EXPECT_LT(negative32, 600);
    }
}

TEST(Random, DiceFacesAreEquallyLikely) {
    // Seeded, so the counts are fixed and the bound cannot flake; a modulo-biased or broken
    // generator would still miss it by far.
    Random r(7);
    std::map<int, int> counts;
    const int rolls = 600000;
    for (int i = 0; i < rolls; ++i)
        ++counts[r.UniformInt(1, 6)];
    double chiSquare = 0;
    for (int face = 1; face <= 6; ++face) {
        // The expected count is 100000 per face. A face that came up 100300 times would add 300 *
        // 300 / 100000 = 0.9 to the sum.
        const double d = counts[face] - rolls / 6.0;
        chiSquare += d * d / (rolls / 6.0);
    }
    EXPECT_LT(chiSquare, 20.5); // p = 0.001 for 5 degrees of freedom
}

TEST(Random, RealsStayInTheHalfOpenRange) {
    Random r(3);
    double lowest = 1, highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const double v = r.UniformReal(0.25, 0.75);
        ASSERT_GE(v, 0.25);
        ASSERT_LT(v, 0.75);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        const float f = r.UniformFloat(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The lowest 0.01 of a range 0.5 wide should receive about 200 of the 10000 draws, so both
    // ends are really reached.
    EXPECT_LT(lowest, 0.26);
    EXPECT_GT(highest, 0.74);
    // An empty range gives its lower bound instead of failing, although the upper end is normally
    // excluded.
    EXPECT_EQ(r.UniformReal(2.0, 2.0), 2.0);
}

TEST(Random, TheGlobalSourceIsSecureUnlessSeeded) {
    Random::UseSecure();
    EXPECT_FALSE(Random::Global().IsDeterministic());
    Random::Seed(11);
    const int first = Random::Global().UniformInt(1, 1000000);
    // Seeding again with the same number restarts the sequence from its first draw.
    Random::Seed(11);
    EXPECT_EQ(Random::Global().UniformInt(1, 1000000), first);
    // The source is shared by the process, so the seed must not stay behind for later tests.
    Random::UseSecure();
    EXPECT_FALSE(Random::Global().IsDeterministic());
}
