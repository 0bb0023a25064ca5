// A real WebSocket server on 127.0.0.1 that plays the game server in network tests: it accepts
// upgrades (plain or TLS), records every frame and close it receives, sends scripted frames
// (whole, fragmented or binary), drops or closes connections, and can stop answering. With an
// HTTP responder it also answers the requests that are not upgrades, on the same port, as one
// listener serves the backend and the game server in a deployment.
#pragma once

#include "test_certificate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvi_test {

struct WsReceived {
    int connection = 0; // 1-based, in the order the upgrades were accepted
    std::string text;
    bool binary = false;
};

struct WsUpgrade {
    int connection = 0;
    std::string target; // path and query of the upgrade request
    std::vector<std::pair<std::string, std::string>> headers;
    bool Has(const std::string& name) const;
};

// A request on the port that asks for no upgrade.
struct WsHttpRequest {
    std::string method; // "GET", "POST", ...
    std::string target; // path and query
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct WsHttpReply {
    int status = 404;
    std::string body;
    std::string contentType = "application/json";
};

class WsTestServer {
public:
    struct Options {
        bool tls = false;
        PemCertificate certificate; // TLS; the loopback certificate when empty
    };

    WsTestServer();
    explicit WsTestServer(Options options);
    // Drops every connection and stops the server thread.
    ~WsTestServer();
    WsTestServer(const WsTestServer&) = delete;
    WsTestServer& operator=(const WsTestServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:PORT" ("https" with TLS): what the backend-url setting takes.
    std::string BaseUrl() const;
    // "ws://127.0.0.1:PORT" + path ("wss" with TLS).
    std::string WsUrl(const std::string& path = "/ludo-velmor-game") const;
    // The certificate a client must trust (TLS).
    const std::string& CertificatePem() const;

    // Frames sent to every connection right after its upgrade, before anything else.
    void SetGreeting(std::vector<std::string> frames);
    // Every text frame received is answered with the same text.
    void SetEcho(bool on);
    // Called on the server thread for each text frame received; returned frames are sent back.
    void SetResponder(std::function<std::vector<std::string>(const std::string&)> responder);
    // In place of the greeting: the frames for a connection, chosen from its upgrade request
    // (called on the server thread).
    void SetGreeter(std::function<std::vector<std::string>(const WsUpgrade&)> greeter);
    // Answers the requests that are not upgrades (called on the server thread; connections are
    // kept alive as the client asks). Without one such a request is refused as a failed upgrade.
    void SetHttpResponder(std::function<WsHttpReply(const WsHttpRequest&)> responder);
    // Called on the server thread for each text frame, with the connection it came on.
    void SetConnectionListener(std::function<void(int connection, const std::string& text)> listener);
    // Actions on one connection (1-based, as in the records); from any thread, the server's own
    // included. Nothing happens when that connection is closed.
    void SendTo(int connection, const std::string& text);
    void DropConnection(int connection);
    bool IsConnectionOpen(int connection) const;

    // Actions on the newest open connection; they are queued on the server thread in order.
    void Send(const std::string& text);
    void SendFragmented(const std::string& text, size_t pieceBytes);
    void SendBinary(const std::string& bytes);
    void CloseWith(int code, const std::string& reason = "");
    // Cuts the TCP connection without a close frame.
    void Drop();
    // Stops reading the newest connection: frames and a close from the client go unanswered.
    void Stall();

    // Thread-safe records.
    int Upgrades() const;
    int OpenConnections() const;
    std::vector<WsReceived> Received() const;
    std::vector<std::string> Texts() const; // text frames only, in arrival order
    size_t ReceivedCount() const;
    std::vector<WsUpgrade> UpgradeRequests() const;
    // Close codes the server received from clients, in order.
    std::vector<int> ClosesReceived() const;

    struct Impl; // the server thread's state, shared with its connections

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace ruvi_test
