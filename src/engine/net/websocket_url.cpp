// Address parsing for the WebSocket client, apart from the Beast code so that it builds fast
// and can be tested and fuzzed on its own.
#include "engine/net/websocket.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engine {

const char* WebSocketStateName(WebSocketState state) {
    switch (state) {
    case WebSocketState::Connecting:
        return "Connecting";
    case WebSocketState::Open:
        return "Open";
    case WebSocketState::Closing:
        return "Closing";
    case WebSocketState::Closed:
        return "Closed";
    }
    // Only a value outside the four enumerators, such as a cast integer, gets here, so callers
    // never receive null.
    return "Closed";
}

namespace {

// Only the return value of inet_pton matters; the parsed bytes are dropped. Sixteen bytes hold an
// IPv6 address, the larger of the two forms.
bool IsAddressLiteral(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// The cast comes first because std::isalnum is undefined for a negative char. A colon is not
// accepted, which is what stops an IPv6 address written without brackets.
bool HostCharOk(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
}

} // namespace

// Cuts the address from left to right into scheme, authority and target, then splits the authority
// into host and port. The first rule broken returns a Fail with its reason, so a caller never sees
// a half-filled WebSocketUrl.
Result<WebSocketUrl> ParseWebSocketUrl(std::string_view url) {
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return Fail("the address holds a space or control character");

    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return Fail("the address has no scheme");
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    WebSocketUrl out;
    if (scheme == "ws") {
        out.secure = false;
        out.port = 80;
    } else if (scheme == "wss") {
        out.secure = true;
        out.port = 443;
    } else {
        return Fail("the scheme '" + scheme + "' is not ws or wss");
    }

    std::string_view rest = url.substr(colon + 3);
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    const size_t slash = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, slash);
    std::string_view target = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // Credentials in an address would travel in the clear in logs and headers; none are used.
    if (authority.find('@') != std::string_view::npos) return Fail("the address carries user information");

    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return Fail("an IPv6 address without its closing bracket");
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return Fail("unexpected text after the IPv6 address");
            portText = after.substr(1);
            if (portText.empty()) return Fail("an empty port");
        }
        unsigned char buf[16];
        if (inet_pton(AF_INET6, out.host.c_str(), buf) != 1) return Fail("a malformed IPv6 address");
    } else {
        // The last colon starts the port. "::1" without brackets therefore splits into host ":"
        // and port "1", and the character check below refuses it.
        const size_t portColon = authority.rfind(':');
        out.host = std::string(authority.substr(0, portColon));
        if (portColon != std::string_view::npos) {
            portText = authority.substr(portColon + 1);
            if (portText.empty()) return Fail("an empty port");
        }
        if (!std::all_of(out.host.begin(), out.host.end(), HostCharOk)) return Fail("a malformed host name");
    }
    if (out.host.empty()) return Fail("the address has no host");
    if (!portText.empty()) {
        unsigned value = 0;
        auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // from_chars stops at the first non-digit without an error, so "80x" is caught only by
        // comparing p with the end. A number too large for unsigned sets ec.
        if (ec != std::errc() || p != portText.data() + portText.size() || value == 0 || value > 65535)
            return Fail("the port '" + std::string(portText) + "' is not a number from 1 to 65535");
        out.port = static_cast<uint16_t>(value);
    }
    out.target = target.empty() ? std::string("/") : std::string(target);
    if (out.target.front() == '?') out.target.insert(out.target.begin(), '/');
    out.hostIsAddress = IsAddressLiteral(out.host);
    return out;
}

} // namespace engine
