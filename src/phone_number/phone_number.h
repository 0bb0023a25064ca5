// Phone numbers in one form, E.164 ("+" and 8 to 15 digits, the country code first), shared by
// the app's sign-in screen and the backend so that a number typed in any usual way is one
// account. A mobile number of the default country (10 digits) may be typed with or without its
// trunk "0", its country code or "+" and the country code, and with spaces, dashes, dots or
// brackets between the digits (and with its country code it must have those ten digits); any
// other number needs its "+" and country code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phone_number {

inline constexpr std::string_view DEFAULT_COUNTRY = "+91";
inline constexpr size_t NATIONAL_DIGITS = 10;
inline constexpr size_t E164_MIN_DIGITS = 8;
inline constexpr size_t E164_MAX_DIGITS = 15;

// Whether `country` is a country code as the setting holds it: "+" and 1 to 3 digits, not 0 first.
bool IsCountryCode(std::string_view country);

// The number in E.164, or nothing when `typed` is not a phone number in one of the forms above.
// A `defaultCountry` that is not a country code is taken as DEFAULT_COUNTRY.
std::optional<std::string> ToE164(std::string_view typed, std::string_view defaultCountry = DEFAULT_COUNTRY);

// The number with all but its last four digits hidden ("+91******3210"), for log lines.
std::string Masked(std::string_view e164);

} // namespace phone_number
