// The game server's side of the text protocol: a client frame is the event name, then either
// nothing, a comma and a compact JSON object, or a comma and key:value pairs; the server answers
// with JSON objects whose "event" member names the event and whose payload stands beside it.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace server::protocol {

using Json = nlohmann::ordered_json;

struct ClientFrame {
    std::string event;
    // The payload as an object whatever its form: pairs become string members (the client
    // writes integers as digits; Int() reads both), a bare frame is an empty object.
    Json payload = Json::object();
    enum class Form { Bare, Object, Pairs } form = Form::Bare;

    std::optional<std::string> String(std::string_view key) const;
    std::optional<long long> Int(std::string_view key) const;
};

// Nothing when the text is not one of the three forms (an empty name, JSON that is not an
// object, a pair without its colon).
std::optional<ClientFrame> ParseClientFrame(std::string_view text);

// {"event":name, ...members}: the members of `payload` follow the name in their order.
std::string ServerFrame(std::string_view event, const Json& payload = Json::object());

} // namespace server::protocol
