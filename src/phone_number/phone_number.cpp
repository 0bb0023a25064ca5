#include "phone_number/phone_number.h"

namespace phone_number {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSeparator(char c) {
    return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')';
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool IsCountryCode(std::string_view country) {
    if (country.size() < 2 || country.size() > 4 || country[0] != '+' || country[1] == '0') return false;
    for (char c : country.substr(1))
        if (!IsDigit(c)) return false;
    return true;
}

std::optional<std::string> ToE164(std::string_view typed, std::string_view defaultCountry) {
    if (!IsCountryCode(defaultCountry)) defaultCountry = DEFAULT_COUNTRY;
    const std::string_view country = defaultCountry.substr(1); // its digits
    // The digits, and whether a '+' came before the first of them.
    std::string digits;
    bool plus = false;
    for (char c : typed) {
        if (IsDigit(c)) {
            digits += c;
        } else if (c == '+' && digits.empty() && !plus) {
            plus = true;
        } else if (!IsSeparator(c)) {
            return std::nullopt;
        }
    }
    const auto national = [&](std::string_view number) -> std::optional<std::string> {
        // A national number never starts with the trunk prefix it was written without.
        if (number.size() != NATIONAL_DIGITS || number[0] == '0') return std::nullopt;
        return std::string(defaultCountry) + std::string(number);
    };
    const std::string_view d = digits;
    if (!plus) {
        if (d.size() == NATIONAL_DIGITS) return national(d);
        if (d.size() == NATIONAL_DIGITS + 1 && d[0] == '0') return national(d.substr(1));
        if (d.size() == country.size() + NATIONAL_DIGITS && StartsWith(d, country))
            return national(d.substr(country.size()));
        return std::nullopt;
    }
    // "+91 0 98765 43210": the country code and the number as written at home.
    if (d.size() == country.size() + 1 + NATIONAL_DIGITS && StartsWith(d, country) &&
        d[country.size()] == '0')
        return national(d.substr(country.size() + 1));
    // The default country's numbers all have ten digits after its code.
    if (StartsWith(d, country)) return national(d.substr(country.size()));
    if (d.size() < E164_MIN_DIGITS || d.size() > E164_MAX_DIGITS || d[0] == '0') return std::nullopt;
    return "+" + digits;
}

std::string Masked(std::string_view e164) {
    constexpr size_t SHOWN = 4;
    std::string out(e164);
    const size_t from = out.rfind('+', 0) == 0 ? 3 : 0; // the country code stays readable
    for (size_t i = from; i + SHOWN < out.size(); ++i)
        out[i] = '*';
    return out;
}

} // namespace phone_number
