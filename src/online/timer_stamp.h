// The countdown end kept in the stored setting "TimerEndTime": a UTC instant written as a signed
// 64-bit decimal, the count of 100-nanosecond ticks since 0001-01-01 00:00 UTC with bit 62 set
// to mark it as UTC (the host app reads and writes the same form).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace online {

inline constexpr const char* TIMER_END_TIME_KEY = "TimerEndTime";

using UtcTime = std::chrono::system_clock::time_point;

// Ticks since 0001-01-01 00:00 UTC with the UTC mark (bit 62).
int64_t ToUtcBinary(UtcTime t);
// The instant of a stored value; none when the text is not a whole number or not marked UTC.
std::optional<UtcTime> FromUtcBinary(std::string_view text);

// "TimerEndTime" := now + seconds.
void StartTimer(double seconds, UtcTime now = std::chrono::system_clock::now());
// True when the key is missing (or unreadable) or `now` has reached the end time.
bool IsTimerFinished(UtcTime now = std::chrono::system_clock::now());
// Seconds left, never below 0; 0 when the key is missing or unreadable.
double GetRemainingTime(UtcTime now = std::chrono::system_clock::now());

} // namespace online
