// What the sign-in screen accepts from its fields before anything is sent: texts trimmed of
// surrounding spaces, a phone number in any form phone_number::ToE164 reads (sent, and shown,
// in E.164, as the backend keeps it) and a one-time password of 4 to 8 digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Ruvi::UI {

inline constexpr size_t PHONE_MAX_DIGITS = 15;
inline constexpr size_t OTP_MIN_DIGITS = 4;
inline constexpr size_t OTP_MAX_DIGITS = 8;

std::string TrimText(std::string_view text);
// The number in E.164 (the default country is India's), or nothing when it is none.
std::optional<std::string> PhoneToSend(std::string_view trimmed);
bool IsValidOtp(std::string_view trimmed);

} // namespace Ruvi::UI
