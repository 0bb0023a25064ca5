// The game server on Boost.Beast: one io_context run by a pool of threads, a strand per
// connection, one for matchmaking and one per room, so that a room's frames are handled one
// at a time in arrival order while other rooms run beside it. The same listener answers the
// REST backend: a connection reads HTTP requests, and one to the game path becomes WebSocket.
//
// Several processes can serve together when they share a directory (Redis): each room is
// owned by one process, and a frame from a player connected elsewhere is relayed to the owner
// through the directory, as the owner's frames are relayed back to the player's process.
#pragma once

#include "backend/router.h"
#include "directory/directory.h"
#include "game/room.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace server::net {

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0; // 0: a free port, reported by Start
    int threads = 2;
    std::string path = "/ludo-velmor-game";
    // False: the game path answers 404 (a process that serves only the REST backend).
    bool serveGame = true;
    // The REST routes served on this listener; without one every other path is 404.
    const backend::Router* router = nullptr;
    // TLS with this certificate chain and private key (PEM files); both empty: plain TCP.
    std::string tlsCertFile;
    std::string tlsKeyFile;
    // One HTTP request's headers; its body may be as big as the router's limit.
    size_t maxHeaderBytes = 8 * 1024;
    // A request must arrive whole within this time; a kept-alive connection may idle as long.
    int requestTimeoutSeconds = 15;
    size_t maxFrameBytes = 16 * 1024;
    // A connection may send `burstFrames` at once and `framesPerSecond` after that; frames
    // over the limit are dropped with an error, and a connection that keeps on is closed.
    double framesPerSecond = 20;
    double burstFrames = 40;
    int droppedFramesBeforeClose = 40;
    game::RoomTiming timing;
    int64_t confirmLimitMs = 20000;
    // Milliseconds since 1970; the rooms and matchmaking read time only from here.
    std::function<int64_t()> clock;
    // How often rooms and matchmaking look at their timers; 0: only when Tick() is called.
    int tickMs = 250;
    // How long Stop waits for the clients to answer the close before it cuts them off.
    int closeWaitMs = 2000;
    // Where log lines go (one line each, no newline); standard error when empty.
    std::function<void(const std::string&)> log;
    // The queues, rooms and presence shared with other server processes; when null the
    // server keeps its own in memory and serves alone.
    directory::Directory* directory = nullptr;
    // How often the server tells the directory it is alive (on the clock above). Every beat
    // also refunds the open rounds of processes that stopped and resumes their rooms.
    int64_t beatMs = 10000;
    // The operator's maintenance message while new matches and fees are refused, else empty.
    std::function<std::string()> maintenance;
    // How often the store is asked for accounts barred since the last look (their
    // connections are closed and their seats left).
    int64_t barCheckMs = 1000;
};

class GameServer {
public:
    GameServer(store::Store& store, ServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Resumes the journalled matches, binds, logs "listening on HOST:PORT" and starts the
    // threads. Returns the port (the real one when 0 was asked for). Throws when it cannot bind.
    uint16_t Start();
    // Stops accepting, journals the running matches, closes every connection with 1001 and
    // joins the threads.
    void Stop();
    // Runs every timer now (the periodic tick does the same).
    void Tick();
    // Rooms still running (for tests and the log).
    size_t RoomCount() const;
    // Users with a live game connection on any of the processes that share the directory.
    int OnlinePlayers() const;
    // Players queued per slot id, as of the last change of matchmaking (here or elsewhere).
    std::map<std::string, int> WaitingPerSlot() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace server::net
