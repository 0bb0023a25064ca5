/*
 * Checks the mixer that adds playing sounds into one output buffer. Start puts samples into one of
 * a fixed number of slots and returns a voice, or 0 when it cannot; Mix consumes samples from the
 * playing voices and frees those that run out. A slot is reused, so a voice must identify one
 * particular sound and not just its slot. The helpers use constant samples so that the expected
 * sums can be worked out by hand.
 */
#include "engine/backends/audio_mix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

Samples Constant(float value, size_t count) {
    return std::make_shared<const std::vector<float>>(count, value);
}

std::vector<float> MixOnce(VoiceTable& table, size_t count) {
    // The filler lies far outside the sample range, so a Mix that added to the buffer or left part
    // of it untouched would show.
    std::vector<float> out(count, 99.0f); // whatever the device left there
    table.Mix(out);
    return out;
}

testing::Matcher<std::vector<float>> Near(std::vector<float> expected) {
    // Pointwise also requires equal lengths, and FloatEq allows for rounding in the sums.
    return testing::Pointwise(testing::FloatEq(), expected);
}

} // namespace

TEST(VoiceTable, VoicesAddUpAtTheirVolumesAndStopAtTheirEnd) {
    VoiceTable table(4);
    const auto a = table.Start(Constant(0.5f, 6), 1.0f);
    const auto b = table.Start(Constant(0.2f, 3), 0.5f);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(a, b);

    // The first three samples are 0.5 * 1 + 0.2 * 0.5 = 0.6; then the shorter sound is over and
    // 0.5 remains.
    EXPECT_THAT(MixOnce(table, 4), Near({0.6f, 0.6f, 0.6f, 0.5f}));
    EXPECT_TRUE(table.IsPlaying(a));
    EXPECT_FALSE(table.IsPlaying(b)); // ran out in this buffer
    // Four of the six samples are used up, so two are left and the rest of the buffer is silence.
    EXPECT_THAT(MixOnce(table, 4), Near({0.5f, 0.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(table.IsPlaying(a));
    EXPECT_THAT(MixOnce(table, 2), Near({0.0f, 0.0f})); // silence, not the old buffer
}

TEST(VoiceTable, LoudSumsAreClampedAndVolumesKeptInRange) {
    VoiceTable table(4);
    table.Start(Constant(0.9f, 2), 1.0f);
    table.Start(Constant(0.9f, 2), 3.0f);   // louder than full is full
    table.Start(Constant(-0.9f, 2), -1.0f); // below silent is silent
    // The volumes become 1, 1 and 0, so the sum is 0.9 + 0.9 = 1.8, cut to 1.
    EXPECT_THAT(MixOnce(table, 2), Near({1.0f, 1.0f}));
    // The earlier sounds were two samples long and have ended, so these two mix alone: -1.6 is cut
    // to -1.
    table.Start(Constant(-0.8f, 2), 1.0f);
    table.Start(Constant(-0.8f, 2), 1.0f);
    EXPECT_THAT(MixOnce(table, 2), Near({-1.0f, -1.0f}));
}

TEST(VoiceTable, AStaleVoiceNeverStopsTheNewerSoundInItsSlot) {
    // A single slot forces the second sound into the place of the first.
    VoiceTable table(1);
    const auto first = table.Start(Constant(0.1f, 100), 1.0f);
    EXPECT_EQ(table.Start(Constant(0.1f, 100), 1.0f), 0u) << "every slot busy: the sound is dropped";
    table.Stop(first);
    EXPECT_FALSE(table.IsPlaying(first));
    const auto second = table.Start(Constant(0.3f, 100), 1.0f);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The old voice refers to a sound that is gone, so stopping it must leave the newer one
    // playing.
    table.Stop(first);
    EXPECT_TRUE(table.IsPlaying(second));
    EXPECT_FALSE(table.IsPlaying(0));
    EXPECT_FALSE(table.IsPlaying(second + 1)); // a slot that does not exist
    EXPECT_EQ(table.Start(nullptr, 1.0f), 0u);
    EXPECT_EQ(table.Start(Constant(0.1f, 0), 1.0f), 0u);
    table.StopAll();
    EXPECT_FALSE(table.IsPlaying(second));
    EXPECT_THAT(MixOnce(table, 1), Near({0.0f}));
}
