// What the sign-in screen accepts from its fields before anything is sent: texts trimmed of
// surrounding spaces, a phone number of 10 to 13 digits (a leading "+" allowed) and a
// one-time password of 4 to 8 digits.
#pragma once

#include <string>
#include <string_view>

namespace Ruvi::UI {

inline constexpr size_t PHONE_MIN_DIGITS = 10;
inline constexpr size_t PHONE_MAX_DIGITS = 13;
inline constexpr size_t OTP_MIN_DIGITS = 4;
inline constexpr size_t OTP_MAX_DIGITS = 8;

std::string TrimText(std::string_view text);
bool IsValidPhone(std::string_view trimmed);
bool IsValidOtp(std::string_view trimmed);

} // namespace Ruvi::UI
