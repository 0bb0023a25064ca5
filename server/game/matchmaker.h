// Matchmaking per slot, networking-free: players queue at a table, a full table becomes a
// found match that every member confirms (and pays for) within a time limit, or it is aborted
// and whoever paid is refunded. Frames in, frames out; the store moves the money. The queues
// themselves live in the directory, so that players on several server processes meet at one
// table; the process that takes a full table off its queue runs its confirmation and its room.
#pragma once

#include "directory/directory.h"
#include "game/outbox.h"
#include "game/room.h"
#include "protocol/frame.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace server::game {

struct Player {
    Player(std::string socket = {}, std::string user = {}, std::string displayName = {},
           bool advanced = false, std::string homeProcess = {})
        : socketId(std::move(socket)), userId(std::move(user)), name(std::move(displayName)),
          advancedDice(advanced), home(std::move(homeProcess)) {}
    std::string socketId;
    std::string userId;
    std::string name;
    bool advancedDice = false;
    // The server process that holds the connection; empty: this one.
    std::string home;
};

// A match every member confirmed and paid for: the caller starts its room.
struct ReadyMatch {
    std::string roomId;
    store::Slot slot;
    std::vector<Member> members;
};

class Matchmaker {
public:
    // Queues in a directory of its own: a server that runs alone.
    Matchmaker(store::Store& store, std::function<std::string()> newRoomId, int64_t confirmLimitMs = 20000);
    Matchmaker(store::Store& store, directory::Directory& directory, std::function<std::string()> newRoomId,
               int64_t confirmLimitMs = 20000);

    // Called with the new counts whenever a queue changed here, so that the other processes
    // can show them to their connections too.
    std::function<void(const protocol::Json& counts)> onCountsChanged;
    // The operator's maintenance message while the game is closed for new matches, else empty.
    std::function<std::string()> maintenance;

    // Sockets that see "slot-counts-updated": every open connection.
    void Watch(const std::string& socketId, Outbox& out);
    void Unwatch(const std::string& socketId, Outbox& out);
    // Counts another process announced, for this process's watchers.
    void ShowCounts(const protocol::Json& counts, Outbox& out) const;

    void Join(const Player& p, const std::string& slotId, int64_t nowMs, Outbox& out);
    void CancelMatchmaking(const Player& p, Outbox& out);
    void Confirm(const Player& p, Outbox& out);
    void Decline(const Player& p, Outbox& out);
    // A dropped connection leaves its queue, and aborts a match it has not started.
    void Disconnected(const std::string& socketId, const std::string& userId, Outbox& out);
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
    void SendCounts(Outbox& out) const;
    void Abort(size_t pending, const std::string& message, Outbox& out);
    int FindPending(const std::string& userId) const;
    void Release(const Pending& m);

    std::unique_ptr<directory::Directory> ownDirectory_;
    store::Store& store_;
    directory::Directory& directory_;
    std::function<std::string()> newRoomId_;
    int64_t confirmLimitMs_;
    std::set<std::string> watchers_;
    std::vector<Pending> pending_;
    std::vector<ReadyMatch> ready_;
};

} // namespace server::game
