/*
 * Turns backend values into forms the lobby can use directly. The functions keep no state between
 * calls, and input they cannot read gives a fallback, such as false or a partly filled offer,
 * instead of an error.
 */
#include "lobby/lobby_text.h"

#include <charconv>

#include "engine/io/log.h"
#include "engine/io/text_format.h"

namespace Ruvi::UI {

std::string MoneyText(float rupees) {
    std::string s = engine::FixedDecimals(rupees, 2);
    // Without a point the zeros belong to the number itself: trimming "100" would leave "1".
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative amount written as "-0.00" has been trimmed to "-0" by now.
    if (s == "-0") s = "0";
    return s;
}

namespace {

std::optional<std::vector<long>> VersionParts(const std::string& v) {
    std::vector<long> parts;
    size_t i = 0;
    // The `<=` lets a trailing dot produce an empty last part, so "1.2." is rejected just as
    // "1..2" and "" are.
    while (i <= v.size()) {
        const size_t dot = v.find('.', i);
        const std::string part = v.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
        long n = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        // The number must use up the whole part, so "2b" makes the version unreadable.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || n < 0)
            return std::nullopt;
        parts.push_back(n);
        if (dot == std::string::npos) break;
        i = dot + 1;
    }
    return parts;
}

} // namespace

bool VersionBelow(const std::string& version, const std::string& required) {
    const auto a = VersionParts(version);
    const auto b = VersionParts(required);
    if (!a || !b) return false;
    for (size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
        // A missing part counts as zero: "1.2" equals "1.2.0" and is below "1.2.1".
        const long x = i < a->size() ? (*a)[i] : 0;
        const long y = i < b->size() ? (*b)[i] : 0;
        if (x != y) return x < y;
    }
    return false;
}

namespace {

std::string MaskValue(const std::string& v) {
    // Up to four characters are hidden entirely; longer values keep the last two, so "abcdef"
    // becomes "****ef".
    if (v.size() <= 4) return std::string(v.size(), '*');
    return std::string(v.size() - 2, '*') + v.substr(v.size() - 2);
}

// Works in place at any depth. A listed key holding an object or array is descended into, and its
// contents are judged by their own keys.
void MaskTree(engine::Json& node) {
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if ((key == "token" || key == "phoneNumber" || key == "email" || key == "refreshToken") &&
                value.is_string())
                value = MaskValue(value.get<std::string>());
            else
                MaskTree(value);
        }
    } else if (node.is_array()) {
        for (auto& element : node)
            MaskTree(element);
    }
}

} // namespace

std::string MaskedForLog(const std::string& reply) {
    auto parsed = engine::ParseJson(reply);
    if (!parsed) return engine::Log::Mask(reply);
    MaskTree(*parsed);
    return engine::DumpJson(*parsed);
}

MatchOffer ReadMatchOffer(const engine::Json& data, const std::string& myPlayerId) {
    MatchOffer offer;
    if (!data.is_object()) return offer;
    if (auto fee = data.find("entryFee"); fee != data.end() && fee->is_number())
        offer.entryFee = fee->get<float>();
    auto players = data.find("players");
    if (players == data.end() || !players->is_array()) return offer;
    bool named = false;
    for (const auto& p : *players) {
        if (!p.is_object()) continue;
        engine::JsonRecord r(p, "MatchPlayer");
        OfferedPlayer player{r.String("userId"), r.String("name"), false};
        if (const engine::Json* dice = r.Member("isAdvancedDice"))
            player.advancedDice =
                (dice->is_boolean() && dice->get<bool>()) || (dice->is_number() && dice->get<double>() != 0);
        // The first player with another id names the opponent; later ones are still added to the
        // list.
        if (!named && player.userId != myPlayerId) {
            offer.opponentName = player.name.empty() ? "Opponent" : player.name;
            named = true;
        }
        offer.players.push_back(std::move(player));
    }
    return offer;
}

} // namespace Ruvi::UI
