// Matchmaking per slot, networking-free: players queue at a table, a full table becomes a
// found match that every member confirms (and pays for) within a time limit, or it is aborted
// and whoever paid is refunded. Frames in, frames out; the store moves the money.
#pragma once

#include "game/outbox.h"
#include "game/room.h"
#include "protocol/frame.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace server::game {

struct Player {
    std::string socketId;
    std::string userId;
    std::string name;
    bool advancedDice = false;
};

// A match every member confirmed and paid for: the caller starts its room.
struct ReadyMatch {
    std::string roomId;
    store::Slot slot;
    std::vector<Member> members;
};

class Matchmaker {
public:
    Matchmaker(store::Store& store, std::function<std::string()> newRoomId, int64_t confirmLimitMs = 20000);

    // Sockets that see "slot-counts-updated": every open connection.
    void Watch(const std::string& socketId, Outbox& out);
    void Unwatch(const std::string& socketId, Outbox& out);

    void Join(const Player& p, const std::string& slotId, int64_t nowMs, Outbox& out);
    void CancelMatchmaking(const Player& p, Outbox& out);
    void Confirm(const Player& p, Outbox& out);
    void Decline(const Player& p, Outbox& out);
    // A dropped connection leaves its queue, and aborts a match it has not started.
    void Disconnected(const std::string& socketId, Outbox& out);
    void Tick(int64_t nowMs, Outbox& out);

    std::vector<ReadyMatch> TakeReady();
    bool Waiting(const std::string& userId) const;
    protocol::Json Counts() const; // players waiting per slot

private:
    struct Pending {
        std::string roomId;
        store::Slot slot;
        std::vector<Player> players;
        std::set<std::string> confirmed; // user ids that paid
        int64_t deadlineMs = 0;
    };
    struct Queue {
        std::string roomId; // the room the next match at this slot will have
        std::vector<Player> players;
    };

    void SendCounts(Outbox& out) const;
    void Abort(size_t pending, const std::string& message, Outbox& out);
    int FindPending(const std::string& userId) const;
    bool LeaveQueue(const std::string& userId);

    store::Store& store_;
    std::function<std::string()> newRoomId_;
    int64_t confirmLimitMs_;
    std::set<std::string> watchers_;
    std::map<std::string, Queue> queues_; // by slot id
    std::vector<Pending> pending_;
    std::vector<ReadyMatch> ready_;
};

} // namespace server::game
