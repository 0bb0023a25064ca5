// WebSocket client: one connection over plain TCP (ws://) or TLS (wss://, peer certificate and
// host name verified), run on an I/O thread of its own. Open, message, close and send-completion
// events wait in a bounded queue until the owner delivers them on the main thread, once per frame,
// so every callback runs where the scene objects live and the state never changes under a frame.
// A peer that floods, breaks the protocol or falls silent ends the connection with a close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/result.h"

namespace engine {

enum class WebSocketState { Connecting, Open, Closing, Closed };

// "Connecting", "Open", "Closing", "Closed".
const char* WebSocketStateName(WebSocketState state);

// The parts of a ws:// or wss:// address the connection needs.
struct WebSocketUrl {
    bool secure = false;
    std::string host;           // without brackets for an IPv6 literal
    uint16_t port = 0;          // 80 / 443 when the address names none
    std::string target;         // path and query, at least "/"
    bool hostIsAddress = false; // an IP literal: no SNI, the certificate must name the address
};

Result<WebSocketUrl> ParseWebSocketUrl(std::string_view url);

// Close codes of RFC 6455 that callers meet.
inline constexpr int CLOSE_NORMAL = 1000;
inline constexpr int CLOSE_GOING_AWAY = 1001;
inline constexpr int CLOSE_ABNORMAL = 1006; // no close frame: dropped, refused or failed
inline constexpr int CLOSE_POLICY = 1008;   // we stopped reading: the owner fell too far behind
inline constexpr int CLOSE_TOO_BIG = 1009;

struct WebSocketOptions {
    // A larger inbound message fails the connection with CLOSE_TOO_BIG instead of eating memory.
    size_t maxMessageBytes = 1u << 20;
    // What may wait for the owner's next DispatchMessageQueue. A peer that sends faster than
    // the owner delivers is closed with CLOSE_POLICY once either bound is passed; nothing past
    // the bound is kept.
    size_t maxQueuedMessages = 4096;
    size_t maxQueuedBytes = 8u << 20;
    // Resolving, connecting, the TLS handshake and the upgrade together; also bounds a close
    // handshake the peer never answers.
    double connectTimeoutSeconds = 10;
    // The WebSocket handshakes: the upgrade, and every close, including the one that follows a
    // protocol error of the peer (a masked frame, bad UTF-8, an impossible length).
    double handshakeTimeoutSeconds = 20;
    // A peer that sends nothing for half of this is pinged; nothing for all of it, and the
    // connection fails. So a dead or silent peer is noticed within this time.
    double idleTimeoutSeconds = 20;
    // Certificates trusted besides the system store: PEM text (a test server's own) and a PEM
    // file (a private deployment's CA).
    std::string extraCaPem;
    std::string extraCaFile;
    // Sent as "Authorization: Bearer <token>" on the upgrade request when not empty. Never
    // logged.
    std::string bearerToken;
};

class WebSocket {
public:
    explicit WebSocket(std::string url, WebSocketOptions options = {});
    // Closes the connection (a close frame when open, cut off after a short grace period) and
    // joins the I/O thread; undelivered events are dropped, so no callback runs afterwards.
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Callbacks, run only inside DispatchMessageQueue on the caller's thread. A callback may
    // destroy this client; the remaining events are then dropped.
    std::function<void()> OnOpen;
    std::function<void(const std::string& message)> OnMessage;
    // Every connection that was started ends with exactly one close: `code` is the peer's
    // close code, ours when we closed, or CLOSE_ABNORMAL when it failed or was never opened.
    std::function<void(int code, const std::string& reason)> OnClose;

    // Starts connecting; only once per client (a new connection is a new client).
    void Connect();
    // Queues a text frame behind the ones before it. `done` runs on the main thread once the
    // frame is written (empty error) or cannot be (the reason). Returns false, and `done` never
    // runs, when the connection is not open.
    bool Send(std::string text, std::function<void(const std::string& error)> done = {});
    // Closes after the frames already queued have gone out. Connecting: gives up the attempt.
    void Close(int code = CLOSE_NORMAL, std::string reason = {});

    // As the main thread has seen it: Connecting from Connect until the open (or close) event is
    // delivered, Closing from Close until the close event is delivered.
    WebSocketState State() const;
    const std::string& Url() const;
    // Delivers the events received since the last call, in arrival order. Returns how many.
    size_t DispatchMessageQueue();
    // Events waiting for the next DispatchMessageQueue (benchmarks and tests wait on it).
    size_t PendingEvents() const;
    // The received messages among them.
    size_t PendingMessages() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
