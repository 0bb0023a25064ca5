#include "directory/memory_directory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <random>

namespace server::directory {

using Json = nlohmann::json;

std::string Encode(const QueueEntry& e) {
    return Json{{"socketId", e.socketId},
                {"userId", e.userId},
                {"name", e.name},
                {"advancedDice", e.advancedDice},
                {"process", e.process}}
        .dump();
}

std::optional<QueueEntry> DecodeEntry(const std::string& text) {
    const Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    try {
        return QueueEntry{j.at("socketId").get<std::string>(), j.at("userId").get<std::string>(),
                          j.at("name").get<std::string>(), j.at("advancedDice").get<bool>(),
                          j.at("process").get<std::string>()};
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

struct MemoryHub::State {
    std::mutex mutex;
    struct Queue {
        std::string roomId;
        std::deque<QueueEntry> entries;
    };
    std::map<std::string, Queue> queues;         // by slot id
    std::map<std::string, std::string> queuedAt; // user id -> slot id
    std::map<std::string, std::string> rooms;    // room id -> owning process
    std::map<std::string, std::string> roomOfUser;
    std::map<std::string, int64_t> aliveUntil;                         // process -> end of its last beat
    std::map<std::string, std::map<std::string, int64_t>> connections; // user -> socket -> alive until
    std::map<std::string, std::string> processOfSocket;
    std::map<std::string, std::string> userOfSocket;
    std::map<std::string, std::set<std::string>> socketsOfProcess;
    std::map<std::string, Directory::Handler> handlers; // by process
};

MemoryHub::MemoryHub() : state_(std::make_unique<State>()) {}
MemoryHub::~MemoryHub() = default;

namespace {

std::string NewProcessId() {
    std::random_device rd;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id = "p";
    for (int i = 0; i < 12; ++i)
        id += HEX[rd() % 16];
    return id;
}

} // namespace

MemoryDirectory::MemoryDirectory(std::shared_ptr<MemoryHub> hub, std::string process, Timing timing)
    : hub_(std::move(hub)), process_(process.empty() ? NewProcessId() : std::move(process)), timing_(timing) {
}

MemoryDirectory::~MemoryDirectory() {
    StopListening();
}

void MemoryDirectory::Beat(const std::string&, int64_t nowMs) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    const int64_t until = nowMs + timing_.aliveMs;
    s.aliveUntil[process_] = until;
    for (const std::string& socket : s.socketsOfProcess[process_])
        s.connections[s.userOfSocket[socket]][socket] = until;
}

void MemoryDirectory::Retire(int64_t nowMs) {
    auto& s = hub_->state();
    std::vector<std::pair<std::string, std::string>> held;
    {
        std::lock_guard lock(s.mutex);
        for (const std::string& socket : s.socketsOfProcess[process_])
            held.emplace_back(s.userOfSocket[socket], socket);
        s.aliveUntil.erase(process_);
    }
    for (const auto& [user, socket] : held)
        Disconnected(user, socket, nowMs);
}

QueuePlace MemoryDirectory::Join(const std::string& slotId, const QueueEntry& entry,
                                 const std::string& freshRoomId) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    if (const auto at = s.queuedAt.find(entry.userId); at != s.queuedAt.end()) {
        auto& old = s.queues[at->second].entries;
        old.erase(std::remove_if(old.begin(), old.end(),
                                 [&](const QueueEntry& e) { return e.userId == entry.userId; }),
                  old.end());
    }
    auto& q = s.queues[slotId];
    if (q.roomId.empty()) q.roomId = freshRoomId;
    q.entries.push_back(entry);
    s.queuedAt[entry.userId] = slotId;
    return {q.roomId, static_cast<int>(q.entries.size())};
}

bool MemoryDirectory::Leave(const std::string& userId, const std::string& socketId) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    const auto at = s.queuedAt.find(userId);
    if (at == s.queuedAt.end()) return false;
    auto& entries = s.queues[at->second].entries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const QueueEntry& e) {
        return e.userId == userId && (socketId.empty() || e.socketId == socketId);
    });
    if (it == entries.end()) return false;
    entries.erase(it);
    s.queuedAt.erase(at);
    return true;
}

bool MemoryDirectory::ProcessAlive(const std::string& process, int64_t nowMs) {
    if (process == process_) return true;
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    const auto it = s.aliveUntil.find(process);
    return it != s.aliveUntil.end() && it->second > nowMs;
}

std::optional<Table> MemoryDirectory::Take(const std::string& slotId, int players,
                                           const std::string& freshRoomId, int64_t nowMs) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    auto& q = s.queues[slotId];
    // This process is alive by definition; another one only while its beats last.
    auto alive = [&](const std::string& process) {
        if (process == process_) return true;
        const auto it = s.aliveUntil.find(process);
        return it != s.aliveUntil.end() && it->second > nowMs;
    };
    for (auto it = q.entries.begin(); it != q.entries.end();) {
        if (alive(it->process)) {
            ++it;
            continue;
        }
        s.queuedAt.erase(it->userId);
        it = q.entries.erase(it);
    }
    if (players <= 0 || static_cast<int>(q.entries.size()) < players) return std::nullopt;
    Table t;
    t.roomId = q.roomId.empty() ? freshRoomId : q.roomId;
    t.players.assign(q.entries.begin(), q.entries.begin() + players);
    q.entries.erase(q.entries.begin(), q.entries.begin() + players);
    q.roomId = freshRoomId;
    s.rooms[t.roomId] = process_;
    for (const QueueEntry& e : t.players) {
        s.queuedAt.erase(e.userId);
        s.roomOfUser[e.userId] = t.roomId;
    }
    return t;
}

std::map<std::string, int> MemoryDirectory::Waiting() {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    std::map<std::string, int> counts;
    for (const auto& [slot, q] : s.queues)
        counts[slot] = static_cast<int>(q.entries.size());
    return counts;
}

bool MemoryDirectory::Queued(const std::string& userId) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    return s.queuedAt.count(userId) > 0;
}

bool MemoryDirectory::Claim(const std::string& roomId, const std::vector<std::string>& userIds,
                            int64_t nowMs) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    if (const auto it = s.rooms.find(roomId); it != s.rooms.end() && it->second != process_) {
        const auto alive = s.aliveUntil.find(it->second);
        if (alive != s.aliveUntil.end() && alive->second > nowMs) return false;
    }
    s.rooms[roomId] = process_;
    for (const std::string& u : userIds)
        s.roomOfUser[u] = roomId;
    return true;
}

void MemoryDirectory::Release(const std::string& roomId, const std::vector<std::string>& userIds) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    if (const auto it = s.rooms.find(roomId); it != s.rooms.end() && it->second == process_)
        s.rooms.erase(it);
    for (const std::string& u : userIds)
        if (const auto it = s.roomOfUser.find(u); it != s.roomOfUser.end() && it->second == roomId)
            s.roomOfUser.erase(it);
}

std::string MemoryDirectory::RoomOfUser(const std::string& userId) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    const auto it = s.roomOfUser.find(userId);
    return it == s.roomOfUser.end() ? std::string() : it->second;
}

std::string MemoryDirectory::OwnerOf(const std::string& roomId, int64_t nowMs) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    const auto it = s.rooms.find(roomId);
    if (it == s.rooms.end()) return {};
    if (it->second == process_) return process_;
    const auto alive = s.aliveUntil.find(it->second);
    return alive != s.aliveUntil.end() && alive->second > nowMs ? it->second : std::string();
}

std::string MemoryDirectory::OwnerOfUsersRoom(const std::string& userId, int64_t nowMs) {
    const std::string room = RoomOfUser(userId);
    return room.empty() ? std::string() : OwnerOf(room, nowMs);
}

void MemoryDirectory::Connected(const std::string& userId, const std::string& socketId, int64_t nowMs) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    s.connections[userId][socketId] = nowMs + timing_.aliveMs;
    s.processOfSocket[socketId] = process_;
    s.userOfSocket[socketId] = userId;
    s.socketsOfProcess[process_].insert(socketId);
}

void MemoryDirectory::Disconnected(const std::string& userId, const std::string& socketId, int64_t) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    if (const auto it = s.connections.find(userId); it != s.connections.end()) {
        it->second.erase(socketId);
        if (it->second.empty()) s.connections.erase(it);
    }
    if (const auto it = s.processOfSocket.find(socketId); it != s.processOfSocket.end()) {
        s.socketsOfProcess[it->second].erase(socketId);
        s.processOfSocket.erase(it);
    }
    s.userOfSocket.erase(socketId);
}

int64_t MemoryDirectory::OnlineCount(int64_t nowMs) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    int64_t n = 0;
    for (const auto& [user, sockets] : s.connections)
        n += std::any_of(sockets.begin(), sockets.end(), [&](const auto& c) { return c.second > nowMs; });
    return n;
}

std::string MemoryDirectory::ProcessOfSocket(const std::string& socketId) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    const auto it = s.processOfSocket.find(socketId);
    return it == s.processOfSocket.end() ? std::string() : it->second;
}

void MemoryDirectory::Listen(Handler handler) {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    s.handlers[process_] = std::move(handler);
}

void MemoryDirectory::StopListening() {
    auto& s = hub_->state();
    std::lock_guard lock(s.mutex);
    s.handlers.erase(process_);
}

void MemoryDirectory::Send(const std::string& process, const std::string& message) {
    Handler h;
    {
        auto& s = hub_->state();
        std::lock_guard lock(s.mutex);
        const auto it = s.handlers.find(process);
        if (it == s.handlers.end()) return;
        h = it->second;
    }
    h(message);
}

void MemoryDirectory::Broadcast(const std::string& message) {
    std::vector<Handler> all;
    {
        auto& s = hub_->state();
        std::lock_guard lock(s.mutex);
        for (const auto& [process, h] : s.handlers)
            all.push_back(h);
    }
    for (const Handler& h : all)
        h(message);
}

} // namespace server::directory
