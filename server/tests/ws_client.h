// A plain WebSocket client for the server's network tests: blocking calls on a real socket to
// 127.0.0.1, with a receive deadline so that a missing frame fails instead of hanging. Beast
// stays in ws_client.cpp, so the tests that use the client do not compile it.
#pragma once

#include "protocol/frame.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server::testing {

using protocol::Json;

// The HTTP status the server answers a WebSocket upgrade request with (101 when it upgrades).
int UpgradeStatus(uint16_t port, const std::string& token, const std::string& path);

class WsClient {
public:
    WsClient();
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // The HTTP status of a refused upgrade (0 when the upgrade went through).
    int Connect(uint16_t port, const std::string& token, const std::string& path = "/ludo-velmor-game");
    void Send(const std::string& text);
    // The next frame, or nothing when the connection closed or stayed silent for 5 s.
    std::optional<Json> Next();
    // The first frame of `event` not taken yet, read on when none has come; the frames read
    // on the way wait for their own WaitFor.
    Json WaitFor(const std::string& event);
    // The close code the server sent, after the connection ended.
    int CloseCode() const;
    bool Open() const { return open_; }

    std::vector<Json> seen;

private:
    struct Link;
    std::unique_ptr<Link> link_;
    std::vector<Json> pending_;
    bool open_ = false;
};

} // namespace server::testing
