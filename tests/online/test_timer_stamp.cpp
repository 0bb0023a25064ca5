// The countdown end in "TimerEndTime": .NET's binary form of a UTC instant, which the host app
// reads and writes too.
#include "online/timer_stamp.h"

#include "engine/io/prefs.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// Each instant goes out to its exact binary value and back through the decimal string, so a change
// to either direction alone fails here.
TEST(TimerStamp, WritesTicksSinceYearOneWithTheUtcMark) {
    struct Case {
        online::UtcTime at;
        // A tick is 100 ns: 1704067200.5 s past 1970 would add 17040672005000000 ticks to the 1970
        // count.
        int64_t binary;
    };
    const Case cases[] = {
        // 1970-01-01: 621355968000000000 ticks, plus bit 62.
        {online::UtcTime{}, 5233041986427387904},
        // 2024-01-01 00:00:00 UTC plus 1.5 s.
        {online::UtcTime{seconds(1704067200) + milliseconds(1500)}, 4611686018427387904 + 638396640015000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(online::ToUtcBinary(c.at), c.binary);
        EXPECT_EQ(online::FromUtcBinary(std::to_string(c.binary)), c.at);
    }
    EXPECT_FALSE(online::FromUtcBinary("").has_value());
    EXPECT_FALSE(online::FromUtcBinary("12ab").has_value());
    // A negative value has bit 63 set, which .NET uses for local times, so it is refused though it
    // parses as a number.
    EXPECT_FALSE(online::FromUtcBinary("-8589934592").has_value()) << "local-time form";
}

TEST(TimerStamp, FinishesAtTheEndTimeAndWhenTheKeyIsMissingOrUnreadable) {
    engine::Prefs::OpenInMemory();
    const online::UtcTime now{seconds(1704067200)};
    // Relies on the fresh in-memory store, where the key does not exist yet.
    EXPECT_TRUE(online::IsTimerFinished(now));
    online::StartTimer(20, now);
    EXPECT_EQ(engine::Prefs::GetString(online::TIMER_END_TIME_KEY),
              std::to_string(online::ToUtcBinary(now + seconds(20))));
    EXPECT_FALSE(online::IsTimerFinished(now + seconds(19)));
    EXPECT_DOUBLE_EQ(online::GetRemainingTime(now + seconds(5)), 15.0);
    // The end instant itself counts as finished, one second after the last unfinished check.
    EXPECT_TRUE(online::IsTimerFinished(now + seconds(20)));
    // Five seconds past the end gives 0, not -5.
    EXPECT_DOUBLE_EQ(online::GetRemainingTime(now + seconds(25)), 0.0);
    engine::Prefs::SetString(online::TIMER_END_TIME_KEY, "soon");
    EXPECT_TRUE(online::IsTimerFinished(now));
}

} // namespace
