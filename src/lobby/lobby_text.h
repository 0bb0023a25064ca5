// Small readings and writings the lobby screens share: rupee amounts as a player reads them,
// the app's version against a required one, a profile reply made fit for the log, and what a
// "match-found" tells about the table and the players.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace Ruvi::UI {

// The shortest decimal with at most two decimals: 10 -> "10", 10.5 -> "10.5", 9.999 -> "10".
std::string MoneyText(float rupees);

// Dotted numbers compared part by part; false when either cannot be read (counted up to date).
bool VersionBelow(const std::string& version, const std::string& required);

// The reply with its token, phone number and e-mail masked; text that is not JSON is masked
// by the log's own rules.
std::string MaskedForLog(const std::string& reply);

struct OfferedPlayer {
    std::string userId;
    std::string name;
    bool advancedDice = false; // this player's account chooses its dice numbers
};

// A "match-found" read for the confirmation round.
struct MatchOffer {
    std::string opponentName = "Opponent";
    std::optional<float> entryFee; // absent or not a number: the caller falls back
    std::vector<OfferedPlayer> players;
};

MatchOffer ReadMatchOffer(const engine::Json& data, const std::string& myPlayerId);

} // namespace Ruvi::UI
