// Checking a Google ID token without asking Google: its RS256 signature against the public keys
// the operator keeps in a file (Google's JWKS document as published, or PEM public keys or
// certificates), its issuer, its audience (the app's OAuth client id) and its expiry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace server::backend {

struct GoogleIdentity {
    std::string subject; // Google's stable account id ("sub")
    std::string email;   // only when Google says it is verified
    std::string name;
};

// The identity, or why the token is refused (a text for the log and the client).
std::variant<GoogleIdentity, std::string> VerifyGoogleIdToken(const std::string& idToken,
                                                              const std::string& keys,
                                                              const std::string& audience,
                                                              int64_t nowSeconds);

// Base64url without padding, as JWTs write it; nothing when the text is not that.
std::optional<std::string> Base64UrlDecode(const std::string& text);

} // namespace server::backend
