// The directory that many game server processes share: one Redis (hiredis, the C client).
// Every key starts with the prefix, so several deployments can share one Redis. Whatever must
// change together (a table taken off its queue, a room claimed) is one Lua script, which Redis
// runs atomically. Nothing needs persistence: after a Redis restart the processes' next beats
// bring presence back, and the store's journal brings back the rooms.
#pragma once

#include "directory/directory.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

struct redisContext;

namespace server::directory {

struct RedisOptions {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string prefix = "ruvi:";
    // Sent with AUTH when not empty; read from the environment by the program, never logged.
    std::string password;
    Timing timing;
    std::function<void(const std::string&)> log;
};

class RedisDirectory : public Directory {
public:
    // Connects (and loads the scripts); throws std::runtime_error when Redis does not answer.
    explicit RedisDirectory(RedisOptions options);
    ~RedisDirectory() override;
    RedisDirectory(const RedisDirectory&) = delete;
    RedisDirectory& operator=(const RedisDirectory&) = delete;

    const std::string& Process() const override { return process_; }
    void Beat(const std::string& endpoint, int64_t nowMs) override;
    void Retire(int64_t nowMs) override;

    QueuePlace Join(const std::string& slotId, const QueueEntry& entry,
                    const std::string& freshRoomId) override;
    bool Leave(const std::string& userId, const std::string& socketId) override;
    std::optional<Table> Take(const std::string& slotId, int players, const std::string& freshRoomId,
                              int64_t nowMs) override;
    std::map<std::string, int> Waiting() override;
    bool Queued(const std::string& userId) override;

    bool Claim(const std::string& roomId, const std::vector<std::string>& userIds, int64_t nowMs) override;
    void Release(const std::string& roomId, const std::vector<std::string>& userIds) override;
    std::string RoomOfUser(const std::string& userId) override;
    std::string OwnerOf(const std::string& roomId, int64_t nowMs) override;
    std::string OwnerOfUsersRoom(const std::string& userId, int64_t nowMs) override;
    bool ProcessAlive(const std::string& process, int64_t nowMs) override;

    void Connected(const std::string& userId, const std::string& socketId, int64_t nowMs) override;
    void Disconnected(const std::string& userId, const std::string& socketId, int64_t nowMs) override;
    int64_t OnlineCount(int64_t nowMs) override;
    std::string ProcessOfSocket(const std::string& socketId) override;

    void Listen(Handler handler) override;
    void StopListening() override;
    void Send(const std::string& process, const std::string& message) override;
    void Broadcast(const std::string& message) override;

    struct Reply;
    struct Script;

private:
    redisContext* Connect(); // nullptr (logged) when Redis does not answer
    // One command with its arguments passed as they are (redisCommandArgv), never formatted
    // into a command line. Reconnects once when the connection broke. Null reply on failure.
    Reply Command(const std::vector<std::string>& args);
    Reply Run(const Script& script, std::vector<std::string> args);
    void Log(const std::string& line) const;
    void ReadMessages();

    RedisOptions options_;
    std::string process_;
    std::mutex mutex_; // the command connection is used by one thread at a time
    redisContext* command_ = nullptr;

    std::mutex subscriberMutex_;
    redisContext* subscriber_ = nullptr;
    std::thread reader_;
    std::atomic<bool> listening_{false};
    Handler handler_;

    // Connections this process holds, beaten together; and where others' sockets live (socket
    // ids are never reused, so a remembered answer never turns wrong).
    std::mutex localMutex_;
    std::unordered_map<std::string, std::string> localUserOfSocket_;
    std::unordered_map<std::string, std::string> processOfSocket_;
};

} // namespace server::directory
