#include "game/bot_matches.h"

#include "game/room.h"
#include "match/rules/match_state.h"

#include <algorithm>

namespace server::game {

using protocol::Json;
using protocol::ServerFrame;
namespace rules = match_rules;

namespace {

double Rupees(store::Minor minor) {
    return static_cast<double>(minor) / 100.0;
}

std::string RupeeText(store::Minor minor) {
    const store::Minor paise = minor % 100;
    return std::to_string(minor / 100) + (paise < 10 ? ".0" : ".") + std::to_string(paise);
}

} // namespace

BotMatches::BotMatches(store::Store& store, std::function<std::string()> newMatchId, BotTiming timing)
    : store_(store), newMatchId_(std::move(newMatchId)), timing_(timing) {}

int64_t BotMatches::ShortestWinMs(const store::Slot& slot, BotTiming timing) {
    const rules::Mode mode = ModeOf(slot.gameMode);
    // A player's pawn leaves home with any number and walks die + 1 squares, so its first move
    // takes it at most 7 squares and every later one at most 6: ten rolls to the win square.
    constexpr int FIRST_MOVE = 7, MOVE = 6;
    constexpr int ROLLS_PER_PAWN = 1 + (rules::WIN_STEPS - FIRST_MOVE + MOVE - 1) / MOVE;
    const int64_t pawns = mode.onePawn ? 1 : rules::PAWNS;
    int64_t shortest = pawns * (ROLLS_PER_PAWN * timing.rollMs + rules::WIN_STEPS * timing.squareMs);
    // Mania ends by score once the counted moves are used, each at least one square long.
    if (mode.mania)
        shortest = std::min<int64_t>(shortest, rules::MANIA_MOVES * (timing.rollMs + timing.squareMs));
    // A timer match ends by score when its clock runs out.
    if (mode.timer) {
        const double seconds = slot.durationSeconds > 0 ? slot.durationSeconds : rules::MATCH_SECONDS;
        shortest = std::min(shortest, static_cast<int64_t>(seconds * 1000));
    }
    return shortest;
}

void BotMatches::OnFrame(const Player& p, const protocol::ClientFrame& f, int64_t nowMs, Outbox& out) {
    const std::string slotId = f.String("slotId").value_or("");
    if (f.event == "start-bot-game") return Start(p, slotId, nowMs, out);
    if (f.event == "bot-game-end") return End(p, slotId, f.String("result").value_or(""), nowMs, out);
}

void BotMatches::Refuse(const Player& p, const std::string& why, Outbox& out) {
    out.Log("[BotMatch] " + p.userId + " (" + p.socketId + "): " + why);
    out.Send(p.socketId, ServerFrame("bot-game-error", Json{{"message", why}}));
}

void BotMatches::Start(const Player& p, const std::string& slotId, int64_t nowMs, Outbox& out) {
    const auto slot = store_.SlotById(slotId);
    if (!slot) return Refuse(p, "Unknown table " + slotId, out);
    Match m;
    m.id = "bot-" + newMatchId_();
    m.slot = *slot;
    m.startedAtMs = nowMs;
    if (slot->entryFee > 0) {
        const auto r = store_.Apply({m.id, p.userId, "fee", -slot->entryFee});
        if (r == store::TransferResult::InsufficientBalance) return Refuse(p, "Insufficient balance", out);
        if (r != store::TransferResult::Applied) return Refuse(p, "The entry fee could not be charged", out);
    }
    const auto before = byUser_.find(p.userId);
    if (before != byUser_.end() && !before->second.settled)
        out.Log("[BotMatch] " + p.userId + " gave up bot match " + before->second.id + " unsettled");
    out.Log("[BotMatch] " + p.userId + " started bot match " + m.id + " at " + slotId + ", fee " +
            RupeeText(slot->entryFee));
    byUser_[p.userId] = m;
    out.Send(p.socketId, ServerFrame("bot-game-started",
                                     Json{{"slotId", slotId},
                                          {"newBalance", Rupees(store_.Balance(p.userId).value_or(0))}}));
}

void BotMatches::End(const Player& p, const std::string& slotId, const std::string& result, int64_t nowMs,
                     Outbox& out) {
    const auto it = byUser_.find(p.userId);
    if (it == byUser_.end()) return Refuse(p, "No bot match to end", out);
    Match& m = it->second;
    if (slotId != m.slot.id) return Refuse(p, "No bot match at table " + slotId, out);
    if (m.settled) {
        // A retry: the same answer, and nothing paid again.
        out.Log("[BotMatch] " + p.userId + ": bot match " + m.id + " already settled");
        out.Send(p.socketId, m.resultFrame);
        return;
    }
    if (result != "win" && result != "lose") return Refuse(p, "A result is win or lose, not " + result, out);
    store::Minor prize = 0;
    if (result == "win") {
        const int64_t lasted = nowMs - m.startedAtMs, shortest = ShortestWinMs(m.slot, timing_);
        if (lasted < shortest)
            return Refuse(p,
                          "A win after " + std::to_string(lasted) + " ms is not possible at " + m.slot.id +
                              " (at least " + std::to_string(shortest) + " ms)",
                          out);
        prize = m.slot.prizes.empty() ? 0 : m.slot.prizes.front();
        if (prize > 0) {
            const auto r = store_.Apply({m.id, p.userId, "prize", prize});
            if (r != store::TransferResult::Applied && r != store::TransferResult::AlreadyApplied)
                return Refuse(p, "The prize could not be paid", out);
        }
    }
    m.settled = true;
    Json j = Json::object();
    j["result"] = result;
    j["message"] = result == "win" ? "You won " + RupeeText(prize) : "No prize this time";
    j["prize"] = Rupees(prize);
    j["newBalance"] = Rupees(store_.Balance(p.userId).value_or(0));
    m.resultFrame = ServerFrame("bot-game-result", j);
    out.Log("[BotMatch] " + p.userId + " settled bot match " + m.id + ": " + result + ", prize " +
            RupeeText(prize));
    out.Send(p.socketId, m.resultFrame);
}

} // namespace server::game
