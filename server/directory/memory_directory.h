// The directory of a server that runs alone: everything in this process's memory. Several
// directories made on one `MemoryHub` share it the way processes share Redis, which lets a
// test run the multi-process paths in one process.
#pragma once

#include "directory/directory.h"

#include <memory>
#include <mutex>
#include <set>

namespace server::directory {

class MemoryHub {
public:
    struct State;
    MemoryHub();
    ~MemoryHub();
    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

class MemoryDirectory : public Directory {
public:
    explicit MemoryDirectory(std::shared_ptr<MemoryHub> hub = std::make_shared<MemoryHub>(),
                             std::string process = "", Timing timing = {});
    ~MemoryDirectory() override;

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

private:
    std::shared_ptr<MemoryHub> hub_;
    std::string process_;
    Timing timing_;
};

} // namespace server::directory
