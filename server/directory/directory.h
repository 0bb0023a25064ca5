// What the game server processes share: the matchmaking queues per slot, the room directory
// (which process owns a room, which room a user plays in), presence (who is connected, with an
// expiry so that a crashed process's users drop out) and messages between the processes.
// One process alone uses the in-memory directory; many behind a load balancer share Redis.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server::directory {

// A player waiting at a table, and the process that holds the player's connection.
struct QueueEntry {
    std::string socketId;
    std::string userId;
    std::string name;
    bool advancedDice = false;
    std::string process;
};

std::string Encode(const QueueEntry& entry);
std::optional<QueueEntry> DecodeEntry(const std::string& text);

struct QueuePlace {
    std::string roomId; // the room the next match at this slot will have
    int waiting = 0;    // players queued there, this one included
};

// A full table taken off its queue: its players, in queue order, now belong to `roomId`,
// which the taking process owns.
struct Table {
    std::string roomId;
    std::vector<QueueEntry> players;
};

struct Timing {
    // A process, and each of its connections, counts as alive this long after its last beat.
    int64_t aliveMs = 30000;
    // How often the server beats; a few beats fit in `aliveMs`, so one late beat costs nothing.
    int64_t beatMs = 10000;
};

class Directory {
public:
    // A message from another process (or a broadcast, the sender's own included).
    using Handler = std::function<void(const std::string& message)>;

    virtual ~Directory() = default;

    // This process's id: unique per run, so a restarted process never inherits a dead one's rooms.
    virtual const std::string& Process() const = 0;

    // This process is alive until `nowMs` + aliveMs, and so is every connection it holds.
    // `endpoint` (host:port) is where the load balancer and operators find it.
    virtual void Beat(const std::string& endpoint, int64_t nowMs) = 0;
    // A clean stop: the process and its connections are gone at once.
    virtual void Retire(int64_t nowMs) = 0;

    // ---- matchmaking queues
    // Queues the player at the slot, once: a player queued elsewhere moves here.
    // `freshRoomId` becomes the slot's next room id when it has none.
    virtual QueuePlace Join(const std::string& slotId, const QueueEntry& entry,
                            const std::string& freshRoomId) = 0;
    // Takes the user off its queue; with a socket id, only the place that socket queued for.
    virtual bool Leave(const std::string& userId, const std::string& socketId) = 0;
    // Atomically takes the first `players` live entries off the slot's queue, when there are
    // that many: they are registered in the slot's room, owned by this process, and
    // `freshRoomId` becomes the slot's next room id. Entries of dead processes are dropped.
    virtual std::optional<Table> Take(const std::string& slotId, int players, const std::string& freshRoomId,
                                      int64_t nowMs) = 0;
    // Players waiting per slot (every slot that ever had a queue).
    virtual std::map<std::string, int> Waiting() = 0;
    virtual bool Queued(const std::string& userId) = 0;

    // ---- room directory
    // This process owns the room and the users play in it; false when a live process owns it.
    virtual bool Claim(const std::string& roomId, const std::vector<std::string>& userIds, int64_t nowMs) = 0;
    // The room is gone: its entry and its users' entries that still name it.
    virtual void Release(const std::string& roomId, const std::vector<std::string>& userIds) = 0;
    // The room the user plays in (or waits to confirm), empty when none.
    virtual std::string RoomOfUser(const std::string& userId) = 0;
    // The live process that owns the room, empty when none does.
    virtual std::string OwnerOf(const std::string& roomId, int64_t nowMs) = 0;
    // OwnerOf(RoomOfUser(userId)) at once: where a player's frames go.
    virtual std::string OwnerOfUsersRoom(const std::string& userId, int64_t nowMs) = 0;
    // The process is still beating (this one always is).
    virtual bool ProcessAlive(const std::string& process, int64_t nowMs) = 0;

    // ---- presence
    virtual void Connected(const std::string& userId, const std::string& socketId, int64_t nowMs) = 0;
    virtual void Disconnected(const std::string& userId, const std::string& socketId, int64_t nowMs) = 0;
    // Users with at least one live connection on any process.
    virtual int64_t OnlineCount(int64_t nowMs) = 0;
    // The process that holds the connection, empty when it is unknown or closed.
    virtual std::string ProcessOfSocket(const std::string& socketId) = 0;

    // ---- messages between processes
    // Starts delivering this process's messages to `handler` (on a thread of the directory's).
    virtual void Listen(Handler handler) = 0;
    virtual void StopListening() = 0;
    virtual void Send(const std::string& process, const std::string& message) = 0;
    virtual void Broadcast(const std::string& message) = 0;
};

} // namespace server::directory
