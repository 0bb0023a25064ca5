/*
 * Checks and normalises the sign-in fields' text without side effects; callers trim first, because
 * the phone and OTP checks do no trimming themselves.
 */
#include "signin/login_input.h"

#include "phone_number/phone_number.h"

#include <algorithm>

namespace Ruvi::UI {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string TrimText(std::string_view text) {
    size_t from = 0, to = text.size();
    while (from < to && IsSpace(text[from]))
        ++from;
    // Stopping at from makes an all-space text come out empty; "  98 " ends with from 2, to 4.
    while (to > from && IsSpace(text[to - 1]))
        --to;
    return std::string(text.substr(from, to - from));
}

std::optional<std::string> PhoneToSend(std::string_view trimmed) {
    return phone_number::ToE164(trimmed);
}

bool IsValidOtp(std::string_view trimmed) {
    // The minimum length matters for empty text, which AllDigits alone would accept.
    return trimmed.size() >= OTP_MIN_DIGITS && trimmed.size() <= OTP_MAX_DIGITS && AllDigits(trimmed);
}

} // namespace Ruvi::UI
