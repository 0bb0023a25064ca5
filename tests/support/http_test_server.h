// A real HTTP server on 127.0.0.1 that plays the backend in network tests: scripted replies per
// path, every request recorded, plain or TLS. Also a listener that never answers, a port that
// refuses connections and a frame pump that waits for network results without moving the
// virtual clock.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "engine/core/engine.h"

namespace ruvi_test {

struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;

    bool Has(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string Header(const std::string& name) const;
};

// Handlers run on the server's threads and may wait here until the test opens it.
class Gate {
public:
    void Open();
    // True when opened; false when `limitSeconds` of real time passed first, so a test that
    // fails never hangs its server.
    bool Wait(double limitSeconds = 10);

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

class TestHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit TestHttpServer(int threads = 16);
    // TLS with the given certificate and key files (PEM).
    TestHttpServer(const std::string& certFile, const std::string& keyFile, int threads = 16);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Scripted replies; each request is recorded before its handler runs.
    TestHttpServer& On(const std::string& method, const std::string& pattern, Handler handler);
    // A fixed reply.
    TestHttpServer& Reply(const std::string& method, const std::string& pattern, int status, std::string body,
                          std::string contentType = "application/json");

    // Listens on an ephemeral port of 127.0.0.1; returns once it accepts connections.
    bool Start();
    int Port() const { return port; }
    // "http://127.0.0.1:PORT" (https for TLS), without a trailing slash.
    std::string Url() const;

    std::vector<SeenRequest> Seen() const;
    size_t SeenCount() const;
    httplib::Server& Raw() { return *server; }

    // Opened when the server stops, so a waiting handler never holds up the stop.
    Gate gate;

private:
    void Configure(int threads);

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    int listenSocket = -1;
    bool tls = false;
    mutable std::mutex seenMutex;
    std::vector<SeenRequest> seen;
};

// Listens on 127.0.0.1 and never accepts: connections are made by the kernel, and no reply
// ever comes.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int Port() const { return port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    int fd = -1;
    int port = 0;
};

// A loopback port that nothing listens on (connections are refused).
int ClosedPort();

struct TlsFiles {
    std::string cert;
    std::string key;
};
// A self-signed certificate (its own CA) for 127.0.0.1 and localhost, written into `dir`.
TlsFiles WriteSelfSignedCertificate(const std::string& dir);

// Runs frames without moving the virtual clock (so no time-out can fire) until `done` holds
// or `limitSeconds` of real time pass; false in the latter case.
bool PumpUntil(engine::Engine& engine, const std::function<bool()>& done, double limitSeconds = 10);

} // namespace ruvi_test
