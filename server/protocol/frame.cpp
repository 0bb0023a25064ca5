/*
 * Turns the text of a client frame into an event name plus a JSON object, and builds the JSON text
 * of the server's answers. ParseClientFrame splits at the first comma and lets the next character
 * choose between the object and pairs forms. Pair values stay strings, so String and Int convert
 * on reading and give nothing for a missing key or an unsuitable type.
 */
#include "protocol/frame.h"

#include <charconv>

namespace server::protocol {

std::optional<std::string> ClientFrame::String(std::string_view key) const {
    const auto it = payload.find(key);
    if (it == payload.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return std::nullopt;
}

std::optional<long long> ClientFrame::Int(std::string_view key) const {
    const auto it = payload.find(key);
    if (it == payload.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (d == static_cast<double>(static_cast<long long>(d))) return static_cast<long long>(d);
        return std::nullopt;
    }
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        long long v = 0;
        // The whole string must be consumed: "12a" stops at 'a' and gives nothing, as does a
        // number too large for long long.
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) return v;
    }
    return std::nullopt;
}

std::optional<ClientFrame> ParseClientFrame(std::string_view text) {
    ClientFrame f;
    const size_t comma = text.find(',');
    // Without a comma, substr takes the whole text as the name.
    f.event = std::string(text.substr(0, comma));
    if (f.event.empty() || f.event.find_first_of(" {}:\"") != std::string::npos) return std::nullopt;
    if (comma == std::string_view::npos) return f;
    const std::string_view rest = text.substr(comma + 1);
    // The event-based client ends a bare frame with a comma.
    if (rest.empty()) return f;
    if (rest.front() == '{') {
        // With exceptions off, malformed JSON comes back as a discarded value instead of throwing.
        Json j = Json::parse(rest.begin(), rest.end(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) return std::nullopt;
        f.payload = std::move(j);
        f.form = ClientFrame::Form::Object;
        return f;
    }
    f.form = ClientFrame::Form::Pairs;
    size_t at = 0;
    // With `<=`, a trailing comma is still examined: "a:1," has size 4, so at = 4 yields an empty
    // pair and the frame is refused.
    while (at <= rest.size()) {
        const size_t end = std::min(rest.find(',', at), rest.size());
        const std::string_view pair = rest.substr(at, end - at);
        // Only the first colon separates, so "t:12:30" gives key "t" and value "12:30".
        const size_t colon = pair.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        const std::string key(pair.substr(0, colon));
        if (f.payload.contains(key)) return std::nullopt; // a repeated key would pick a winner silently
        f.payload[key] = std::string(pair.substr(colon + 1));
        at = end + 1;
    }
    return f;
}

std::string ServerFrame(std::string_view event, const Json& payload) {
    Json j = Json::object();
    j["event"] = std::string(event);
    for (auto it = payload.begin(); it != payload.end(); ++it)
        j[it.key()] = it.value();
    // Invalid UTF-8 becomes the replacement character; the default handler would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace server::protocol
