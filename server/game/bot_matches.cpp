/*
 * Each request is checked before money moves: table, seat count and self-exclusion come first,
 * then the room id is drawn, because the fee is charged to that room's round. The seats are filled
 * only after the charge succeeds. Nothing is kept between calls, so the returned ReadyMatch
 * carries everything the caller needs to start the room.
 */
#include "game/bot_matches.h"

#include "game/crash_point.h"
#include "game/room.h"
#include "store/play_limits.h"

namespace server::game {

using protocol::Json;
using protocol::ServerFrame;

namespace {

// Only for showing amounts in frames: 1250 minor units become 12.5. Charges stay in whole minor
// units.
double Rupees(store::Minor minor) {
    return static_cast<double>(minor) / 100.0;
}

} // namespace

BotMatches::BotMatches(store::Store& store, std::function<std::string()> newRoomId)
    : store_(store), newRoomId_(std::move(newRoomId)) {}

void BotMatches::Refuse(const Player& p, const std::string& why, Outbox& out) {
    out.Log("[BotMatch] " + p.userId + " (" + p.socketId + "): " + why);
    out.Send(p.socketId, ServerFrame("bot-game-error", Json{{"message", why}}));
}

std::optional<ReadyMatch> BotMatches::Start(const Player& p, const std::string& slotId,
                                            const std::string& process, match_rules::RandomSource& names,
                                            Outbox& out) {
    const auto slot = store_.SlotById(slotId);
    if (!slot) {
        Refuse(p, "Unknown table " + slotId, out);
        return std::nullopt;
    }
    if (slot->players < 2 || slot->players > 4) {
        Refuse(p, "This table cannot be played against bots", out);
        return std::nullopt;
    }
    // A table with no fee skips the lookup, so a self-excluded player may still play there for
    // nothing.
    if (const auto until = slot->entryFee > 0 ? store_.SelfExcludedUntil(p.userId) : std::nullopt) {
        Refuse(p, store::SelfExclusionMessage(*until), out);
        return std::nullopt;
    }
    ReadyMatch m;
    m.roomId = newRoomId_();
    m.slot = *slot;
    if (slot->entryFee > 0) {
        // The room id was drawn just above, so only Applied counts as success. Any other result,
        // AlreadyApplied included, refuses the start.
        switch (store_.ChargeRoundFee({m.roomId, slot->id, process}, p.userId, slot->entryFee)) {
        case store::TransferResult::Applied:
            break;
        case store::TransferResult::InsufficientBalance:
            Refuse(p, "Insufficient balance", out);
            return std::nullopt;
        default:
            Refuse(p, "The entry fee could not be taken", out);
            return std::nullopt;
        }
    }
    CrashPoint("bot:after-fee");
    Member player{p.userId, p.name, p.socketId, p.advancedDice};
    m.members = WithBots(std::move(player), slot->players, m.roomId, names);
    // Read after the charge, so newBalance already has the fee taken off.
    const double balance = Rupees(store_.Balance(p.userId).value_or(0));
    out.Log("[BotMatch] " + p.userId + " plays bots at " + slot->id + " in room " + m.roomId + ", fee " +
            std::to_string(slot->entryFee));
    out.Send(p.socketId,
             ServerFrame("bot-game-started",
                         Json{{"slotId", slot->id}, {"roomId", m.roomId}, {"newBalance", balance}}));
    return m;
}

void BotMatches::End(const Player& p, Outbox& out) {
    Refuse(p, "A match against bots is settled by the server when it ends", out);
}

} // namespace server::game
