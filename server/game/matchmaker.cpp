/*
 * Moves a player from a directory queue to pending_ and then to ready_. Join queues the player and
 * takes the table when it is full, Confirm collects the fees, and TakeReady hands complete matches
 * to the caller. Abort is the other way out of pending_, shared by cancelling, declining,
 * disconnecting, failed payment, closing for maintenance and timing out. The queues may be shared
 * with other processes, but pending_, ready_ and watchers_ belong to this object, which takes no
 * lock around them.
 */
#include "game/matchmaker.h"

#include "directory/memory_directory.h"
#include "game/crash_point.h"
#include "protocol/frame.h"
#include "store/play_limits.h"

#include <algorithm>

namespace server::game {

using protocol::Json;
using protocol::ServerFrame;

// directory_ is a reference to what ownDirectory_ holds, so ownDirectory_ must stay declared
// before it in the class: members are initialised in declaration order.
Matchmaker::Matchmaker(store::Store& store, std::function<std::string()> newRoomId, int64_t confirmLimitMs)
    : ownDirectory_(std::make_unique<directory::MemoryDirectory>()), store_(store),
      directory_(*ownDirectory_), newRoomId_(std::move(newRoomId)), confirmLimitMs_(confirmLimitMs) {}

Matchmaker::Matchmaker(store::Store& store, directory::Directory& directory,
                       std::function<std::string()> newRoomId, int64_t confirmLimitMs)
    : store_(store), directory_(directory), newRoomId_(std::move(newRoomId)),
      confirmLimitMs_(confirmLimitMs) {}

void Matchmaker::Watch(const std::string& socketId, Outbox& out) {
    watchers_.insert(socketId);
    out.Send(socketId, ServerFrame("slot-counts-updated", Json{{"counts", Counts()}}));
}

Json Matchmaker::Counts() const {
    Json counts = Json::object();
    for (const auto& [slot, waiting] : directory_.Waiting())
        counts[slot] = waiting;
    return counts;
}

void Matchmaker::Unwatch(const std::string& socketId, Outbox&) {
    watchers_.erase(socketId);
}

// The counts are read once, so local watchers and other processes get the same snapshot. Counts
// announced by another process go through ShowCounts alone, which does not call onCountsChanged
// and so does not send them round again.
void Matchmaker::SendCounts(Outbox& out) const {
    const Json counts = Counts();
    ShowCounts(counts, out);
    if (onCountsChanged) onCountsChanged(counts);
}

void Matchmaker::ShowCounts(const Json& counts, Outbox& out) const {
    const std::string text = ServerFrame("slot-counts-updated", Json{{"counts", counts}});
    for (const std::string& s : watchers_)
        out.Send(s, text);
}

void Matchmaker::Release(const Pending& m) {
    std::vector<std::string> users;
    for (const Player& p : m.players)
        users.push_back(p.userId);
    directory_.Release(m.roomId, users);
}

// Returns the position of the user's match in pending_, or -1. The position holds only until
// pending_ changes, so use it before any Abort or erase.
int Matchmaker::FindPending(const std::string& userId) const {
    for (size_t i = 0; i < pending_.size(); ++i)
        for (const Player& p : pending_[i].players)
            if (p.userId == userId) return static_cast<int>(i);
    return -1;
}

// A taken table has left its queue while its players still confirm, so both places have to be
// asked.
bool Matchmaker::Waiting(const std::string& userId) const {
    return FindPending(userId) >= 0 || directory_.Queued(userId);
}

// Every refusal comes before the directory is touched, so a refused player is not queued by this
// call. The balance check reserves nothing: the fee is taken in Confirm, which has to handle a
// balance that has fallen since.
void Matchmaker::Join(const Player& p, const std::string& slotId, int64_t nowMs, Outbox& out) {
    const auto slot = store_.SlotById(slotId);
    const double balance = static_cast<double>(store_.Balance(p.userId).value_or(0)) / 100.0;
    if (!slot) {
        out.Log("[Matchmaking] " + p.userId + " asked for unknown slot " + slotId);
        out.Send(p.socketId, ServerFrame("matchmaking-cancelled", Json{{"message", "Unknown table " + slotId},
                                                                       {"newBalance", balance}}));
        return;
    }
    if (FindPending(p.userId) >= 0) return; // a retry while the match is being confirmed
    if (const std::string closed = maintenance ? maintenance() : std::string(); !closed.empty()) {
        out.Send(p.socketId,
                 ServerFrame("matchmaking-cancelled", Json{{"message", closed}, {"newBalance", balance}}));
        return;
    }
    if (const auto until = slot->entryFee > 0 ? store_.SelfExcludedUntil(p.userId) : std::nullopt) {
        out.Send(p.socketId,
                 ServerFrame("matchmaking-cancelled", Json{{"message", store::SelfExclusionMessage(*until)},
                                                           {"newBalance", balance}}));
        return;
    }
    if (store_.Balance(p.userId).value_or(0) < slot->entryFee) {
        out.Send(p.socketId, ServerFrame("matchmaking-cancelled",
                                         Json{{"message", "Insufficient balance"}, {"newBalance", balance}}));
        return;
    }
    // A retry, or a change of table: the player queues once, at the table asked for last.
    const directory::QueueEntry entry{p.socketId, p.userId, p.name, p.advancedDice,
                                      p.home.empty() ? directory_.Process() : p.home};
    // A new room id is offered with each join, but the player is told the id the directory answers
    // with.
    const directory::QueuePlace place = directory_.Join(slotId, entry, newRoomId_());
    out.Log("[Matchmaking] " + p.userId + " waits at " + slotId + " (" + std::to_string(place.waiting) + "/" +
            std::to_string(slot->players) + ")");
    out.Send(p.socketId, ServerFrame("waiting-for-player", Json{{"roomId", place.roomId}}));
    // Whoever completes a table takes it, atomically: on another process the same table may
    // be complete at the same moment, and only one of them gets it.
    std::optional<directory::Table> table;
    if (place.waiting >= slot->players) table = directory_.Take(slotId, slot->players, newRoomId_(), nowMs);
    if (table) {
        Pending m;
        m.roomId = table->roomId;
        m.slot = *slot;
        // Undoes what Join did to the home process: an entry queued from here carries this
        // process's name, and it becomes empty again, which is how Player marks a local
        // connection.
        for (const directory::QueueEntry& e : table->players)
            m.players.push_back(Player{e.socketId, e.userId, e.name, e.advancedDice,
                                       e.process == directory_.Process() ? std::string() : e.process});
        // With the default limit of 20000, a match found at 5000 is aborted by the first Tick at
        // 25000 or later.
        m.deadlineMs = nowMs + confirmLimitMs_;
        Json players = Json::array();
        for (const Player& mp : m.players)
            players.push_back(
                {{"userId", mp.userId}, {"name", mp.name}, {"isAdvancedDice", mp.advancedDice ? 1 : 0}});
        Json j = Json::object();
        j["players"] = players;
        j["entryFee"] = static_cast<double>(slot->entryFee) / 100.0;
        j["slotId"] = slot->id;
        j["roomId"] = m.roomId;
        j["gameMode"] = slot->gameMode;
        const std::string text = ServerFrame("match-found", j);
        for (const Player& mp : m.players)
            out.Send(mp.socketId, text);
        out.Log("[Matchmaking] match found at " + slotId + ": room " + m.roomId);
        pending_.push_back(std::move(m));
    }
    // Sent even when no table was taken, because the join itself changed the queue.
    SendCounts(out);
}

// Takes the match out of pending_ before anything else, so indexes and references into pending_
// held by a caller are no longer valid afterwards. Callers return at once or stop using them.
void Matchmaker::Abort(size_t index, const std::string& message, Outbox& out) {
    Pending m = std::move(pending_[index]);
    pending_.erase(pending_.begin() + static_cast<long>(index));
    Release(m);
    // Every fee of the round back, once, with the round closed: a fee still being taken for it
    // on another thread is refused.
    if (m.slot.entryFee > 0) store_.RefundRound(m.roomId, false);
    for (const Player& p : m.players)
        out.Send(p.socketId, ServerFrame("match-aborted", Json{{"message", message}}));
    out.Log("[Matchmaking] room " + m.roomId + " aborted: " + message);
}

void Matchmaker::CancelMatchmaking(const Player& p, Outbox& out) {
    const int pending = FindPending(p.userId);
    // Does not return here: the queue is still left and the player still gets the answer below.
    if (pending >= 0) Abort(static_cast<size_t>(pending), "A player cancelled the match", out);
    const bool queued = directory_.Leave(p.userId, "");
    // Read after a possible Abort, so a refunded fee is already in the balance shown.
    const double balance = static_cast<double>(store_.Balance(p.userId).value_or(0)) / 100.0;
    out.Send(p.socketId, ServerFrame("matchmaking-cancelled",
                                     Json{{"message", "Matchmaking cancelled"}, {"newBalance", balance}}));
    if (queued || pending >= 0) SendCounts(out);
}

// A repeated confirmation charges nothing, because the user is already in confirmed; it only sends
// the current count again. The call that completes the set moves the match to ready_.
void Matchmaker::Confirm(const Player& p, Outbox& out) {
    const int index = FindPending(p.userId);
    if (index < 0) {
        out.Send(p.socketId, ServerFrame("error", Json{{"message", "no match to confirm"}}));
        return;
    }
    // A reference into pending_: it must not be used after Abort or after the erase at the end.
    Pending& m = pending_[static_cast<size_t>(index)];
    if (!m.confirmed.count(p.userId)) {
        if (const std::string closed = maintenance ? maintenance() : std::string(); !closed.empty())
            return Abort(static_cast<size_t>(index), closed, out);
        if (m.slot.entryFee > 0) {
            // The fee and its round in one transaction: a crash from here on leaves a round that
            // the next start (or another process) refunds unless its room started.
            const auto r =
                store_.ChargeRoundFee({m.roomId, m.slot.id, directory_.Process()}, p.userId, m.slot.entryFee);
            // AlreadyApplied means that the store has this fee for the round, so the player counts
            // as paid and is not charged again.
            if (r != store::TransferResult::Applied && r != store::TransferResult::AlreadyApplied)
                return Abort(static_cast<size_t>(index), "A player could not pay the entry fee", out);
            CrashPoint("confirm:after-fee");
        }
        // Reached only with the fee paid or none due, so a full set means that every fee is in.
        m.confirmed.insert(p.userId);
    }
    Json j = Json::object();
    j["confirmedCount"] = static_cast<int>(m.confirmed.size());
    j["totalCount"] = static_cast<int>(m.players.size());
    const std::string text = ServerFrame("player-confirmed", j);
    for (const Player& mp : m.players)
        out.Send(mp.socketId, text);
    if (m.confirmed.size() < m.players.size()) return;
    ReadyMatch r;
    r.roomId = m.roomId;
    r.slot = m.slot;
    for (const Player& mp : m.players)
        r.members.push_back(Member{mp.userId, mp.name, mp.socketId, mp.advancedDice});
    // The ready match is a copy of the fields, complete before the erase destroys the entry that m
    // refers to.
    ready_.push_back(std::move(r));
    pending_.erase(pending_.begin() + index);
}

void Matchmaker::Decline(const Player& p, Outbox& out) {
    const int index = FindPending(p.userId);
    if (index >= 0) Abort(static_cast<size_t>(index), "A player declined the match", out);
}

void Matchmaker::Disconnected(const std::string& socketId, const std::string& userId, Outbox& out) {
    watchers_.erase(socketId);
    // Matched by socket and not by user: if a player joined again on a new connection, the late
    // drop of the old one does not abort the new match. Abort changes pending_, so the loop is
    // left at once.
    for (size_t i = 0; i < pending_.size(); ++i)
        for (const Player& p : pending_[i].players)
            if (p.socketId == socketId) return Abort(i, "A player left before the match started", out);
    if (directory_.Leave(userId, socketId)) SendCounts(out);
}

void Matchmaker::Tick(int64_t nowMs, Outbox& out) {
    // Runs backwards because Abort erases. With three matches, erasing index 1 moves index 2 into
    // its place, and that one has already been looked at.
    for (size_t i = pending_.size(); i-- > 0;)
        if (nowMs >= pending_[i].deadlineMs) Abort(i, "Match confirmation timed out", out);
}

std::vector<ReadyMatch> Matchmaker::TakeReady() {
    // Leaves ready_ empty, so each match is handed out once.
    return std::exchange(ready_, {});
}

} // namespace server::game
