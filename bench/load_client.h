// The load benchmark's clients: one WebSocket connection per scripted player over real
// loopback sockets, a few client threads each running its own share of the connections, until
// every player's match is over or the time limit passes.
#pragma once

#include "load_bot.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace load {

struct Account {
    std::string userId;
    std::string token;
};

struct ClientOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    std::string path;
    int threads = 4;
    std::chrono::seconds timeout{300};
    bool quickAck = true; // acknowledge every frame at once (see load_client.cpp)
};

struct ClientRun {
    BotStats stats;         // every thread's, merged
    double cpuSeconds = 0;  // user + system time of the client threads
    double wallSeconds = 0; // from the first connection to the last player done
    int unfinished = 0;     // players still playing when the time limit passed
};

ClientRun RunPlayers(const std::vector<Account>& accounts, const Table& table, const ClientOptions& options);

} // namespace load
