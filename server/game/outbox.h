// What the networking-free parts of the server answer with: frames addressed to socket ids,
// in the order they must go out, and log lines. The network layer delivers both.
#pragma once

#include <string>
#include <vector>

namespace server::game {

struct Outgoing {
    std::string socketId;
    std::string text;
};

struct Outbox {
    std::vector<Outgoing> frames;
    std::vector<std::string> log;
    void Send(const std::string& socketId, std::string text) {
        frames.push_back({socketId, std::move(text)});
    }
    void Log(std::string line) { log.push_back(std::move(line)); }
};

} // namespace server::game
