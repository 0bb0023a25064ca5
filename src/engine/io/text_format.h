// Texts the game shows or exchanges: rupee amounts, backend date-times in local time, URL
// queries and percent-encoding, Base64. Everything here is locale-independent English, so a
// phone set to another language shows and sends the same characters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/io/result.h"

namespace engine {

// ---- Money (rupee amounts are 32-bit reals) ----

inline constexpr std::string_view RUPEE_SIGN = "\u20B9"; // ₹
inline constexpr std::string_view RS_PREFIX = "Rs. ";

// The shortest text that reads back as the same float, never in exponent form:
// 10 -> "10", 9.5 -> "9.5", 0.1f -> "0.1", 1e7f -> "10000000".
std::string ShortestDecimal(float value);
// Exactly `decimals` digits after the point (0 to 3), halves rounded away from zero:
// 7.5 -> "7.50", 0.125 -> "0.13".
std::string FixedDecimals(float value, int decimals);
// Rounded to a whole number, halves away from zero: 2.5 -> "3", -0.4 -> "0".
std::string RoundedWhole(float value);
// Rounded to a whole number with a comma between groups of three digits: 4470 -> "4,470".
std::string GroupedWhole(double value);

// ---- Money held as paise (new code keeps amounts as whole paise, never as reals) ----

// The one way the app shows an amount of money: the rupee sign, the rupees grouped the Indian
// way (thousands, then lakhs and crores by two digits) and always two digits of paise:
// 125050 -> "₹1,250.50", 10000000 -> "₹1,00,000.00", -2500 -> "-₹25.00".
std::string FormatRupees(int64_t paise);
// A rupee amount as the backend sends it (a JSON number) in whole paise, rounded to the nearest
// paisa, halves away from zero: 250.5 -> 25050, 0.125 -> 13. Not finite or beyond what an
// account could hold (a thousand crore rupees): nothing.
std::optional<int64_t> PaiseFromRupees(double rupees);

// ---- Date-times from the backend ----

struct Instant {
    int64_t unixSeconds = 0; // UTC
    int milliseconds = 0;    // 0..999, fraction beyond that dropped
};

// ISO-8601 as the backend writes it: "2025-03-05", "2025-03-05T14:30", "2025-03-05T14:30:00",
// optional fraction, optional "Z" or an offset such as "+05:30", "+0530" or "+05"; a space may
// stand for the "T". A text without an offset is UTC (the backend's clock).
std::optional<Instant> ParseIsoDateTime(std::string_view text);
// In the device's local time zone (TZ): "05 Mar 2025, 02:30 PM" and "02:30 PM".
std::string FormatLocalDateTime(int64_t unixSeconds);
std::string FormatLocalTime(int64_t unixSeconds);

// ---- URLs ----

// The pairs of a query string, in order, keys and values decoded. Repeated keys are kept; Get
// answers the first one, as Android's Uri does.
class QueryParams {
public:
    std::optional<std::string> Get(std::string_view key) const;
    std::string GetOr(std::string_view key, std::string_view fallback = "") const;
    std::vector<std::string> GetAll(std::string_view key) const;
    bool Has(std::string_view key) const { return Get(key).has_value(); }
    const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs; }

    std::vector<std::pair<std::string, std::string>> pairs;
};

// Takes a whole URL ("ruvi://play?gameId=13#x") or a bare query ("gameId=13&token=a"). Parsing
// never fails: a malformed escape stays as written and broken UTF-8 becomes U+FFFD, so the
// values can always be written out as JSON.
QueryParams ParseQuery(std::string_view urlOrQuery);
// %XX and (when asked) '+' as space; same leniency as ParseQuery.
std::string UrlDecode(std::string_view text, bool plusAsSpace = true);
// Every byte outside RFC 3986's unreserved set as %XX (spaces as %20): fits path segments and
// query values alike.
std::string PercentEncode(std::string_view text);

// ---- Base64 (standard alphabet, '=' padding) ----

std::string Base64Encode(std::span<const uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);
// Rejects anything but the canonical form (ASCII whitespace aside): wrong length, stray
// characters, misplaced padding, non-zero padding bits.
Result<std::string> Base64Decode(std::string_view text);

// ---- UTF-8 ----

bool IsValidUtf8(std::string_view text);
// Invalid sequences replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

} // namespace engine
