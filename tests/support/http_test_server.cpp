#include "http_test_server.h"

#include "test_certificate.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ruvi_test {

std::string SeenRequest::Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

void Gate::Open() {
    {
        // The flag changes under the lock so that a waiter cannot test it, miss the notification
        // and then sleep until its limit.
        std::lock_guard lock(mutex);
        open = true;
    }
    opened.notify_all();
}

bool Gate::Wait(double limitSeconds) {
    std::unique_lock lock(mutex);
    // The flag is never cleared, so a wait that begins after Open returns at once, and a spurious
    // wake-up goes back to sleep.
    return opened.wait_for(lock, std::chrono::duration<double>(limitSeconds), [this] { return open; });
}

TestHttpServer::TestHttpServer(int threads) : server(std::make_unique<httplib::Server>()) {
    Configure(threads);
}

TestHttpServer::TestHttpServer(const std::string& certFile, const std::string& keyFile, int threads)
    : server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), tls(true) {
    Configure(threads);
}

void TestHttpServer::Configure(int threads) {
    // Enough workers for every connection a test keeps open. One request per connection: a
    // worker that waits on an idle keep-alive connection would hold up the server's stop.
    server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server->set_keep_alive_max_count(1);
    // The library listens with a backlog of 5; a burst of connections beyond that would wait
    // for SYN retransmits. Keep the socket so Start can widen the backlog.
    server->set_socket_options([this](socket_t sock) {
        // This runs while Start binds, so listenSocket is set by the time Start checks it. Setting
        // a callback replaces the library's default options, so address reuse is asked for here.
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket = sock;
    });
}

TestHttpServer::~TestHttpServer() {
    gate.Open();
    server->stop();
    if (thread.joinable()) thread.join();
}

TestHttpServer& TestHttpServer::On(const std::string& method, const std::string& pattern, Handler handler) {
    // The wrapper records the request and releases the lock before it calls the handler, so a
    // handler that waits on the gate does not block Seen, and the test can already find its
    // request there.
    auto recorded = [this, method, handler = std::move(handler)](const httplib::Request& req,
                                                                 httplib::Response& res) {
        {
            std::lock_guard lock(seenMutex);
            seen.push_back({method, req.path, req.body, req.headers});
        }
        handler(req, res);
    };
    if (method == "GET") {
        server->Get(pattern, recorded);
    } else if (method == "POST") {
        server->Post(pattern, recorded);
    } else if (method == "PUT") {
        server->Put(pattern, recorded);
    } else if (method == "DELETE") {
        server->Delete(pattern, recorded);
    } else {
        ADD_FAILURE() << "TestHttpServer: no route for method " << method;
    }
    return *this;
}

TestHttpServer& TestHttpServer::Reply(const std::string& method, const std::string& pattern, int status,
                                      std::string body, std::string contentType) {
    return On(method, pattern,
              [status, body = std::move(body), contentType](const httplib::Request&, httplib::Response& res) {
                  res.status = status;
                  res.set_content(body, contentType.c_str());
              });
}

bool TestHttpServer::Start() {
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;
    if (listenSocket >= 0) ::listen(listenSocket, 1024); // a second listen only changes the backlog
    thread = std::thread([this] { server->listen_after_bind(); });
    // The port is bound already, but serving begins on the new thread; on a time-out that thread
    // is left for the destructor to join.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server->is_running()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

std::string TestHttpServer::Url() const {
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
}

std::vector<SeenRequest> TestHttpServer::Seen() const {
    std::lock_guard lock(seenMutex);
    return seen;
}

size_t TestHttpServer::SeenCount() const {
    std::lock_guard lock(seenMutex);
    return seen.size();
}

namespace {

int BindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reports the choice, in network
    // byte order.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

SilentServer::SilentServer() {
    fd = BindLoopback(port);
    if (fd < 0 || ::listen(fd, 64) != 0) ADD_FAILURE() << "SilentServer: cannot listen";
}

SilentServer::~SilentServer() {
    if (fd >= 0) ::close(fd);
}

int ClosedPort() {
    // Bound but never listening: the kernel refuses connections to it for as long as the
    // socket is open, and nothing else can take the port meanwhile.
    static int port = 0;
    // Initialised once, which also fills in port, so port has to be declared first. Later calls
    // return the same number, and the descriptor is kept open for the rest of the process.
    static const int fd = BindLoopback(port);
    if (fd < 0) ADD_FAILURE() << "ClosedPort: cannot bind";
    return port;
}

TlsFiles WriteSelfSignedCertificate(const std::string& dir) {
    TlsFiles files{dir + "/cert.pem", dir + "/key.pem"};
    const PemCertificate pem = MakeSelfSignedCertificate("IP:127.0.0.1,DNS:localhost");
    for (const auto& [path, text] :
         {std::pair{&files.cert, &pem.certPem}, std::pair{&files.key, &pem.keyPem}})
        if (FILE* f = std::fopen(path->c_str(), "w")) {
            std::fwrite(text->data(), 1, text->size(), f);
            std::fclose(f);
        }
    return files;
}

bool PumpUntil(engine::Engine& engine, const std::function<bool()>& done, double limitSeconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        // The condition is tested before the limit, so a result that is already there counts even
        // with a limit of 0.
        if (std::chrono::steady_clock::now() > limit) return false;
        engine.Tick();
        std::this_thread::yield();
    }
    return true;
}

} // namespace ruvi_test
