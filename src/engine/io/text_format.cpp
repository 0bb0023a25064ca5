/*
 * Turns numbers, money, date-times and UTF-8 text into display strings, and parses date-times and
 * rupee amounts from outside input. Decimal output is rounded on the magnitude first, then cut
 * into digits by one shared helper, with point, commas and sign inserted into the string
 * afterwards. Date-times are scanned left to right into UTC seconds plus milliseconds, while
 * formatting goes back through the process's local time zone. Parsers answer bad input with an
 * empty optional; formatters fall back to zero or an empty string. Nothing is cached here between
 * calls.
 */
#include "engine/io/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {

// Integral double (as produced by std::round) to its decimal digits.
std::string IntegralDigits(double integral) {
    // The largest double has 309 digits before the point, so to_chars cannot run out of room. It
    // writes no terminator, hence the string is built from the end pointer.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, integral, std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
}

} // namespace

// Gives the fewest digits that read back as the same float, without an exponent however large or
// small the value. Negative zero equals 0.0f, so it also comes out as "0" rather than "-0".
std::string ShortestDecimal(float value) {
    // Money is never non-finite; a broken value must not reach the screen as "inf".
    if (!std::isfinite(value) || value == 0.0f) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// Works on the scaled magnitude as a whole number and puts the point back as text: 2.5f with 2
// decimals becomes 250, then "2.50".
std::string FixedDecimals(float value, int decimals) {
    static constexpr double SCALE[] = {1.0, 10.0, 100.0, 1000.0};
    // The clamp keeps the index inside SCALE; a request for more than 3 decimals gets 3.
    if (decimals < 0) decimals = 0;
    if (decimals > 3) decimals = 3;
    if (!std::isfinite(value)) value = 0.0f;
    // A float times 10^3 fits a double's mantissa exactly, so this rounds the float's true
    // value, and std::round takes halves away from zero as money displays expect.
    const double scaled = std::round(std::fabs(static_cast<double>(value)) * SCALE[decimals]);
    std::string digits = IntegralDigits(scaled);
    if (decimals > 0) {
        // At least one digit must stand before the point: 0.05f with 2 decimals scales to "5", is
        // padded to "005" and becomes "0.05".
        if (digits.size() < static_cast<size_t>(decimals) + 1)
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
    }
    // The sign depends on the rounded result too, so -0.004f with 2 decimals reads "0.00" and not
    // "-0.00".
    if (value < 0 && scaled != 0.0) digits.insert(0, 1, '-');
    return digits;
}

std::string RoundedWhole(float value) {
    return FixedDecimals(value, 0);
}

// Commas fall wherever the count of digits still to write is a multiple of three, so 1234567
// becomes "1,234,567". The sign is written apart from the digits so that it never counts towards a
// group.
std::string GroupedWhole(double value) {
    if (!std::isfinite(value)) value = 0.0;
    const double whole = std::round(std::fabs(value));
    const std::string digits = IntegralDigits(whole);
    std::string out;
    if (value < 0 && whole != 0.0) out.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// ---- Money held as paise ----

std::string FormatRupees(int64_t paise) {
    const bool negative = paise < 0;
    // The magnitude as unsigned, so that the most negative value has one too.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(paise) : static_cast<uint64_t>(paise);
    const std::string rupees = std::to_string(magnitude / 100);
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    std::string grouped;
    const size_t n = rupees.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t left = n - i; // digits from here to the end
        // Indian grouping: the last three digits form one group and those before them go in pairs.
        // For "123456" commas fall with 5 and 3 digits left, giving "1,23,456".
        if (i > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0))) grouped.push_back(',');
        grouped.push_back(rupees[i]);
    }
    std::string out = negative ? "-" : "";
    out += RUPEE_SIGN;
    out += grouped;
    out.push_back('.');
    out.push_back(static_cast<char>('0' + fraction / 10));
    out.push_back(static_cast<char>('0' + fraction % 10));
    return out;
}

std::optional<int64_t> PaiseFromRupees(double rupees) {
    constexpr double LIMIT = 1e12; // a thousand crore rupees, in paise
    if (!std::isfinite(rupees)) return std::nullopt;
    // The backend writes whole paise, so the product lies a hair from a whole number (1250.55
    // reads as 125054.99999...); one rounding recovers the paisa that was sent.
    const double paise = std::round(rupees * 100.0);
    // Checked before the cast, because converting a double outside int64_t's range is undefined. A
    // product that overflowed to infinity is turned away here as well.
    if (std::fabs(paise) > LIMIT) return std::nullopt;
    return static_cast<int64_t>(paise);
}

// ---- Date-times ----

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4
    // * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : DAYS[m - 1];
}

// A cursor over text it does not own. At the end Peek yields '\0', which is no digit, so Digits
// fails there without reading past the text. A failed Digits keeps what it already consumed; there
// is no way back, and callers give up.
class Scanner {
public:
    explicit Scanner(std::string_view t) : text(t) {}
    bool AtEnd() const { return pos >= text.size(); }
    char Peek() const { return AtEnd() ? '\0' : text[pos]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++pos;
        return true;
    }
    // Exactly n digits.
    bool Digits(int n, int& out) {
        out = 0;
        for (int i = 0; i < n; ++i) {
            const char c = Peek();
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
            ++pos;
        }
        return true;
    }

private:
    std::string_view text;
    size_t pos = 0;
};

std::string_view Trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool LocalParts(int64_t unixSeconds, std::tm& out) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    tzset(); // localtime_r does not notice a changed TZ by itself
    return localtime_r(&t, &out) != nullptr;
}

std::string Clock12(const std::tm& tm) {
    // Hours 0 and 12 both show as 12: 00:05 is "12:05 AM" and 13:05 is "01:05 PM".
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d %s", hour12, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

} // namespace

// Accepts a date alone, meaning midnight UTC, or a date with hours and minutes and optional
// seconds, fraction and zone. A time without a zone is taken as UTC.
std::optional<Instant> ParseIsoDateTime(std::string_view text) {
    Scanner s(Trim(text));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    if (!s.Digits(4, year) || !s.Take('-') || !s.Digits(2, month) || !s.Take('-') || !s.Digits(2, day))
        return std::nullopt;
    // The month is tested before the day, since DaysInMonth may only be called with a valid one.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    int offsetMinutes = 0;
    if (!s.AtEnd()) {
        if (!s.Take('T') && !s.Take('t') && !s.Take(' ')) return std::nullopt;
        if (!s.Digits(2, hour) || !s.Take(':') || !s.Digits(2, minute)) return std::nullopt;
        if (s.Take(':')) {
            if (!s.Digits(2, second)) return std::nullopt;
            if (s.Take('.') || s.Take(',')) {
                int digits = 0;
                while (s.Peek() >= '0' && s.Peek() <= '9') {
                    // Digits past the third are consumed but dropped, so ".123456" gives 123
                    // without rounding and a long fraction cannot overflow. Short ones are scaled
                    // up below: ".5" gives 500.
                    if (digits < 3) millis = millis * 10 + (s.Peek() - '0');
                    ++digits;
                    s.Take(s.Peek());
                }
                if (digits == 0) return std::nullopt;
                for (int i = digits; i < 3; ++i)
                    millis *= 10;
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        // Z leaves the offset at zero. Otherwise "+05:30", "+0530" and "+05" are all accepted.
        if (s.Take('Z') || s.Take('z')) {
        } else if (s.Peek() == '+' || s.Peek() == '-') {
            const int sign = s.Peek() == '-' ? -1 : 1;
            s.Take(s.Peek());
            int oh = 0, om = 0;
            if (!s.Digits(2, oh)) return std::nullopt;
            if (s.Take(':')) {
                if (!s.Digits(2, om)) return std::nullopt;
            } else if (!s.AtEnd() && !s.Digits(2, om)) {
                return std::nullopt;
            }
            if (oh > 23 || om > 59) return std::nullopt;
            offsetMinutes = sign * (oh * 60 + om);
        }
        if (!s.AtEnd()) return std::nullopt;
    }
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    Instant at;
    // The offset is how far the written clock is ahead of UTC, so it is subtracted:
    // 1970-01-01T05:30+05:30 gives 0. Milliseconds count forward from this second, also before
    // 1970.
    at.unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    at.milliseconds = millis;
    return at;
}

// Reads like "05 Jan 2024, 03:07 PM"; empty when the system cannot convert the time.
std::string FormatLocalDateTime(int64_t unixSeconds) {
    std::tm tm{};
    if (!LocalParts(unixSeconds, tm)) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %s %04d, ", tm.tm_mday, MONTHS[tm.tm_mon], tm.tm_year + 1900);
    return buf + Clock12(tm);
}

std::string FormatLocalTime(int64_t unixSeconds) {
    std::tm tm{};
    if (!LocalParts(unixSeconds, tm)) return "";
    return Clock12(tm);
}

// ---- UTF-8 ----

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not valid.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0; // overlong
        if (c == 0xED) hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90; // overlong
        if (c == 0xF4) hi = 0x8F; // above U+10FFFF
    } else {
        // A stray continuation byte, C0, C1 or anything above F4 cannot start a sequence.
        return 0;
    }
    // Must come before the continuation bytes are read; a sequence cut off by the end of the text
    // counts as invalid.
    if (i + n > text.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so valid text right after a broken lead byte survives.
            // Each rejected byte gets its own U+FFFD: a trailing E2 82 yields two, and the result
            // can be longer than the input.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

} // namespace engine
