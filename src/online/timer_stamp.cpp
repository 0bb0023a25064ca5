/*
 * Converts a UTC instant to one stored decimal and back, and answers countdown questions from it.
 * StartTimer writes the end time to the preferences through ToUtcBinary; IsTimerFinished and
 * GetRemainingTime read it back through FromUtcBinary on each call. The countdown therefore lives
 * only in the preferences, and a later StartTimer replaces the earlier end.
 */
#include "online/timer_stamp.h"

#include <charconv>

#include "engine/io/prefs.h"

namespace online {

namespace {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

constexpr int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000; // 1970-01-01 counted from 0001-01-01
constexpr int64_t UTC_MARK = int64_t{1} << 62;
constexpr int64_t TICKS_MASK = UTC_MARK - 1;

} // namespace

int64_t ToUtcBinary(UtcTime t) {
    const int64_t ticks = std::chrono::duration_cast<Ticks>(t.time_since_epoch()).count() + UNIX_EPOCH_TICKS;
    // Masking first keeps the low 62 bits, so the result is never negative and FromUtcBinary
    // accepts it again.
    return (ticks & TICKS_MASK) | UTC_MARK;
}

std::optional<UtcTime> FromUtcBinary(std::string_view text) {
    int64_t value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Negative values carry the local-time mark, whose offset is not written down.
    if (ec != std::errc() || p != text.data() + text.size() || value < 0) return std::nullopt;
    const int64_t ticks = (value & TICKS_MASK) - UNIX_EPOCH_TICKS; // an unmarked value counts as UTC too
    return UtcTime(std::chrono::duration_cast<UtcTime::duration>(Ticks(ticks)));
}

void StartTimer(double seconds, UtcTime now) {
    // Twenty seconds, for example, put the stored number 200,000,000 ticks beyond that of `now`.
    const auto end =
        now + std::chrono::duration_cast<UtcTime::duration>(std::chrono::duration<double>(seconds));
    engine::Prefs::SetString(TIMER_END_TIME_KEY, std::to_string(ToUtcBinary(end)));
}

bool IsTimerFinished(UtcTime now) {
    if (!engine::Prefs::HasKey(TIMER_END_TIME_KEY)) return true;
    const auto end = FromUtcBinary(engine::Prefs::GetString(TIMER_END_TIME_KEY));
    return !end || now >= *end;
}

double GetRemainingTime(UtcTime now) {
    if (!engine::Prefs::HasKey(TIMER_END_TIME_KEY)) return 0;
    const auto end = FromUtcBinary(engine::Prefs::GetString(TIMER_END_TIME_KEY));
    if (!end || now >= *end) return 0;
    return std::chrono::duration<double>(*end - now).count();
}

} // namespace online
