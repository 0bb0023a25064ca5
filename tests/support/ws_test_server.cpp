/*
 * Runs a WebSocket and HTTP server on a loopback port for tests. One thread runs the io_context:
 * Accept hands each socket to Serve, which reads a request and either lets AnswerHttp reply to it
 * or turns the connection into a Conn. A Conn has a read loop that records messages and calls the
 * hooks, and a queue of writes. Test threads pass their actions to the server thread and wait
 * until they are queued; settings and records are shared under a mutex instead.
 */
#include "ws_test_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace ruvi_test {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

bool WsUpgrade::Has(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (beast::iequals(n, name)) return true;
    return false;
}

namespace {

struct Action {
    enum class Kind { Text, Fragmented, Binary, Close, Drop, Stall } kind;
    std::string payload;
    size_t piece = 0;
    int code = 0;
};

// Lets one list hold plain and TLS connections, which are different instances of the Conn
// template.
class ConnBase {
public:
    virtual ~ConnBase() = default;
    virtual void Queue(Action a) = 0;
    virtual void Kill() = 0;
    // Not closed yet: open, or its upgrade still being answered.
    virtual bool IsLive() const = 0;
    virtual int Id() const = 0;
};

} // namespace

// Handlers hold this object by plain pointer: it outlives its io_context, which destroys the
// handlers still pending when the server goes.
struct WsTestServer::Impl {
    std::optional<ssl::context> tls; // before the streams that use it, gone after them
    // Run by the one thread below, so handlers never overlap and the connections need no lock of
    // their own.
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    Options options;
    int port = 0;

    // Guards the fields down to openCount. It is held only to copy or change them, never while a
    // hook runs: a hook may drop a connection, and MarkClosed takes this mutex again.
    mutable std::mutex mutex;
    std::vector<std::string> greeting;
    bool echo = false;
    std::function<std::vector<std::string>(const std::string&)> responder;
    std::function<std::vector<std::string>(const WsUpgrade&)> greeter;
    std::function<void(int, const std::string&)> listener;
    std::function<WsHttpReply(const WsHttpRequest&)> httpResponder;
    std::vector<WsReceived> received;
    std::vector<WsUpgrade> upgrades;
    std::vector<int> closes;
    int upgradesCount = 0;
    int openCount = 0;

    // Server thread only.
    std::vector<std::shared_ptr<ConnBase>> connections;
    void Accept();
    // A connection's next request; `kept` is the buffer of one that was answered over HTTP.
    template <class Stream>
    void Serve(std::shared_ptr<Stream> ws, std::shared_ptr<beast::flat_buffer> kept = nullptr);
    template <class Stream>
    void AnswerHttp(std::shared_ptr<Stream> ws, std::shared_ptr<beast::flat_buffer> buffer,
                    const http::request<http::string_body>& req,
                    const std::function<WsHttpReply(const WsHttpRequest&)>& responder);

    // Runs `fn` on the server thread and waits for it.
    void Run(std::function<void()> fn) {
        // Capturing by reference works because Run does not return before the posted function is
        // done. On the server thread it would wait for itself for ever; OnServerThread is the way
        // in from there.
        std::promise<void> done;
        net::post(ioc, [&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }
    // On the server thread at once, from elsewhere through it.
    void OnServerThread(std::function<void()> fn) {
        if (ioc.get_executor().running_in_this_thread())
            fn();
        else
            Run(std::move(fn));
    }
    // An id that is unknown or closed is passed over in silence, unlike in ToNewest, which fails
    // the test.
    void ToConnection(int id, Action a) {
        OnServerThread([this, id, a] {
            for (auto& c : connections)
                if (c->Id() == id && c->IsLive()) c->Queue(a);
        });
    }
    // Takes the latest connection not yet closed, even one whose upgrade is still being answered.
    // It uses Run directly, so a hook must not call what is built on it, such as Send or Stall.
    void ToNewest(Action a) {
        Run([this, a] {
            for (auto it = connections.rbegin(); it != connections.rend(); ++it)
                if ((*it)->IsLive()) {
                    (*it)->Queue(a);
                    return;
                }
            ADD_FAILURE() << "WsTestServer: no open connection for the action";
        });
    }
};

namespace {

// One accepted connection: the recorded read loop and a queue of scripted writes, one in
// flight at a time.
template <class Stream>
class Conn final : public ConnBase, public std::enable_shared_from_this<Conn<Stream>> {
public:
    Conn(std::shared_ptr<Stream> ws, int id, WsTestServer::Impl* server)
        : ws_(std::move(ws)), id_(id), server_(server) {}

    // The upgrade is answered: the greeting goes out before anything queued meanwhile.
    void Begin(std::vector<std::string> greeting) {
        state_ = State::Open;
        // One text action is then one frame on the wire; only Fragmented sends pieces.
        ws_->auto_fragment(false);
        // Pushing to the front from the last to the first keeps the order: greeting A, B before a
        // queued X gives A, B, X.
        for (auto it = greeting.rbegin(); it != greeting.rend(); ++it)
            actions_.push_front({Action::Kind::Text, std::move(*it), 0, 0});
        Read();
        if (!writing_) Next();
    }
    bool IsLive() const override { return state_ != State::Closed; }
    int Id() const override { return id_; }

    // An action for a closed connection is dropped, one for a pending upgrade waits for Begin, and
    // one that meets a write in flight is taken up when that write ends.
    void Queue(Action a) override {
        if (state_ == State::Closed) return;
        actions_.push_back(std::move(a));
        if (state_ == State::Open && !writing_) Next();
    }

    // Closes the TCP socket without a close frame. Operations in flight then end with an error and
    // may call MarkClosed again, which does nothing the second time.
    void Kill() override {
        beast::error_code ignored;
        beast::get_lowest_layer(*ws_).socket().close(ignored);
        MarkClosed();
    }

private:
    void Read() {
        if (stalled_) return;
        ws_->async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            // Tested first because a stall cancels this read: the error it brings must not mark
            // the connection closed.
            if (ec && self->stalled_) return; // the socket stays open and silent
            if (ec) {
                // Only a WebSocket close adds a code; a cut TCP connection ends with another
                // error. The lock ends with this block, before MarkClosed takes the same mutex.
                if (ec == websocket::error::closed) {
                    std::lock_guard lock(self->server_->mutex);
                    self->server_->closes.push_back(self->ws_->reason().code);
                }
                self->MarkClosed();
                return;
            }
            std::string text = beast::buffers_to_string(self->buffer_.data());
            // async_read appends to the buffer, so the message is removed before the next read.
            self->buffer_.consume(self->buffer_.size());
            const bool binary = !self->ws_->got_text();
            std::function<std::vector<std::string>(const std::string&)> responder;
            std::function<void(int, const std::string&)> listener;
            bool echo = false;
            {
                // The message is recorded before the hooks see it, so a test that gets an answer
                // also finds the text in Received(). The hooks are copied here and called after
                // the lock is released.
                std::lock_guard lock(self->server_->mutex);
                self->server_->received.push_back({self->id_, text, binary});
                responder = self->server_->responder;
                listener = self->server_->listener;
                echo = self->server_->echo;
            }
            // Binary messages are only recorded. For text the listener runs first, so frames it
            // sends to this connection go out ahead of the echo and the responder's frames.
            if (!binary) {
                if (listener) listener(self->id_, text);
                if (echo) self->Queue({Action::Kind::Text, text, 0, 0});
                if (responder)
                    for (auto& r : responder(text))
                        self->Queue({Action::Kind::Text, std::move(r), 0, 0});
            }
            // The next read starts only now, so the hooks see one connection's messages one by one
            // and in order.
            self->Read();
        });
    }

    // The stream takes one write at a time: writing_ stays true from the moment an action is taken
    // until the queue is found empty, and each completed write calls Next again.
    void Next() {
        if (actions_.empty() || state_ != State::Open) {
            writing_ = false;
            return;
        }
        writing_ = true;
        Action a = std::move(actions_.front());
        actions_.pop_front();
        auto self = this->shared_from_this();
        auto after = [self](beast::error_code ec, size_t = 0) {
            if (ec) {
                self->MarkClosed();
                return;
            }
            self->Next();
        };
        switch (a.kind) {
        case Action::Kind::Text:
        case Action::Kind::Binary:
            // net::buffer only points at the bytes, so they live in a member until the write is
            // done.
            payload_ = std::move(a.payload);
            ws_->text(a.kind == Action::Kind::Text);
            ws_->async_write(net::buffer(payload_), after);
            break;
        case Action::Kind::Fragmented:
            payload_ = std::move(a.payload);
            ws_->text(true);
            // A piece size of 0 would send empty pieces for ever, hence at least 1.
            WritePiece(0, std::max<size_t>(1, a.piece));
            break;
        case Action::Kind::Close:
            // No Next follows a close: what is queued behind it is cleared by MarkClosed and never
            // sent.
            ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(a.code), a.payload),
                             [self](beast::error_code) { self->MarkClosed(); });
            break;
        case Action::Kind::Drop:
            // Earlier frames in the queue have been written by now, so a drop cuts the connection
            // after them.
            Kill();
            break;
        case Action::Kind::Stall: {
            // Cancelling aborts the read in flight (nothing is being written now), so a close
            // from the client finds nobody to answer it; the socket itself stays open.
            stalled_ = true;
            beast::error_code ignored;
            beast::get_lowest_layer(*ws_).socket().cancel(ignored);
            // A stall has no completion handler to go on with the queue, so it does so itself.
            writing_ = false;
            Next();
            break;
        }
        }
    }

    void WritePiece(size_t offset, size_t piece) {
        // Ten bytes in pieces of 4 go out as 4, 4 and 2, the last with FIN set. An empty text has
        // n 0 and last true at once, so it is one empty frame.
        const size_t n = std::min(piece, payload_.size() - offset);
        const bool last = offset + n >= payload_.size();
        ws_->async_write_some(
            last, net::buffer(payload_.data() + offset, n),
            [self = this->shared_from_this(), offset, n, piece, last](beast::error_code ec, size_t) {
                if (ec) return self->MarkClosed();
                if (last) return self->Next();
                self->WritePiece(offset + n, piece);
            });
    }

public:
    // May be called more than once. Only a connection that got as far as Open was counted in
    // openCount, so only such a one is taken off; a failed upgrade is not.
    void MarkClosed() {
        if (state_ == State::Closed) return;
        const bool wasOpen = state_ == State::Open;
        state_ = State::Closed;
        actions_.clear();
        std::lock_guard lock(server_->mutex);
        if (wasOpen) server_->openCount -= 1;
    }

private:
    std::shared_ptr<Stream> ws_;
    int id_;
    WsTestServer::Impl* server_;
    beast::flat_buffer buffer_;
    std::deque<Action> actions_;
    std::string payload_;
    bool writing_ = false;
    enum class State { Pending, Open, Closed } state_ = State::Pending;
    bool stalled_ = false;
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

} // namespace

// A request that asks for no upgrade, answered by the responder; a kept-alive connection then
// waits for its next request, which may still be an upgrade.
template <class Stream>
void WsTestServer::Impl::AnswerHttp(std::shared_ptr<Stream> ws, std::shared_ptr<beast::flat_buffer> buffer,
                                    const http::request<http::string_body>& req,
                                    const std::function<WsHttpReply(const WsHttpRequest&)>& responder) {
    WsHttpRequest in{std::string(req.method_string()), std::string(req.target()), req.body(), {}};
    for (const auto& f : req)
        in.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    const WsHttpReply reply = responder(in);
    // Shared because async_write refers to the response until its handler has run, and the
    // handler's copy keeps it alive.
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status),
                                                                   req.version());
    res->set(http::field::content_type, reply.contentType);
    res->keep_alive(req.keep_alive());
    res->body() = reply.body;
    res->prepare_payload();
    http::async_write(ws->next_layer(), *res, [self = this, ws, buffer, res](beast::error_code ec, size_t) {
        if (ec) return;
        // The same buffer goes along, as it may already hold the start of the next request.
        if (res->keep_alive()) return self->Serve(ws, buffer);
        beast::error_code ignored;
        beast::get_lowest_layer(*ws).socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
}

template <class Stream>
void WsTestServer::Impl::Serve(std::shared_ptr<Stream> ws, std::shared_ptr<beast::flat_buffer> kept) {
    auto req = std::make_shared<http::request<http::string_body>>();
    auto buffer = kept ? kept : std::make_shared<beast::flat_buffer>();
    Impl* self = this;
    auto upgrade = [self, ws, req, buffer] {
        http::async_read(
            ws->next_layer(), *buffer, *req, [self, ws, req, buffer](beast::error_code ec, size_t) {
                if (ec) return;
                // Without a responder a plain request goes on as an upgrade: it gets a number and
                // counts in Upgrades(), and async_accept then ends with an error.
                if (!websocket::is_upgrade(*req)) {
                    std::function<WsHttpReply(const WsHttpRequest&)> responder;
                    {
                        std::lock_guard lock(self->mutex);
                        responder = self->httpResponder;
                    }
                    if (responder) return self->AnswerHttp(ws, buffer, *req, responder);
                }
                // Recorded before the answer goes out, so a client that sees itself open finds
                // the server already counting it and taking actions for it.
                WsUpgrade up;
                int id = 0;
                std::function<std::vector<std::string>(const WsUpgrade&)> greeter;
                {
                    std::lock_guard lock(self->mutex);
                    id = ++self->upgradesCount;
                    up.connection = id;
                    up.target = std::string(req->target());
                    for (const auto& f : *req)
                        up.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
                    self->upgrades.push_back(up);
                    greeter = self->greeter;
                }
                auto conn = std::make_shared<Conn<Stream>>(ws, id, self);
                // Stays in the list after closing until the server goes; IsLive tells the closed
                // ones apart.
                self->connections.push_back(conn);
                ws->async_accept(*req, [self, conn, req, greeter, up](beast::error_code e) {
                    if (e) return conn->MarkClosed();
                    std::vector<std::string> greeting;
                    {
                        std::lock_guard lock(self->mutex);
                        self->openCount += 1;
                        greeting = self->greeting;
                    }
                    // A greeter's frames replace the fixed greeting rather than add to it. It runs
                    // without the lock, like the other hooks.
                    if (greeter) greeting = greeter(up);
                    conn->Begin(std::move(greeting));
                });
            });
    };
    if constexpr (std::is_same_v<Stream, TlsWs>) {
        if (kept) return upgrade(); // the handshake was made before the first request
        ws->next_layer().async_handshake(ssl::stream_base::server, [upgrade](beast::error_code ec) {
            // A failed handshake is let go without a record, so it does not show in Upgrades().
            if (!ec) upgrade();
        });
    } else {
        upgrade();
    }
}

void WsTestServer::Impl::Accept() {
    acceptor.async_accept([self = this](beast::error_code ec, tcp::socket socket) {
        // Closing the acceptor in the destructor ends the loop through this error.
        if (ec) return;
        if (self->tls) {
            auto ws = std::make_shared<TlsWs>(beast::tcp_stream(std::move(socket)), *self->tls);
            self->Serve(ws);
        } else {
            auto ws = std::make_shared<PlainWs>(beast::tcp_stream(std::move(socket)));
            self->Serve(ws);
        }
        self->Accept();
    });
}

WsTestServer::WsTestServer() : WsTestServer(Options{}) {}

WsTestServer::WsTestServer(Options options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = std::move(options);
    if (m.options.tls) {
        if (m.options.certificate.certPem.empty())
            m.options.certificate = MakeSelfSignedCertificate("IP:127.0.0.1,DNS:localhost");
        m.tls.emplace(ssl::context::tls_server);
        m.tls->use_certificate_chain(net::buffer(m.options.certificate.certPem));
        m.tls->use_private_key(net::buffer(m.options.certificate.keyPem), ssl::context::pem);
    }
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    m.acceptor.open(endpoint.protocol());
    m.acceptor.bind(endpoint);
    m.acceptor.listen();
    m.port = m.acceptor.local_endpoint().port();
    // An accept must be waiting before the thread starts: run() returns as soon as there is no
    // work left.
    m.Accept();
    m.thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

WsTestServer::~WsTestServer() {
    // The cleanup has to come before stop(), after which the posted function might not run and Run
    // would wait for ever. It is done on the server thread because the connections belong to that
    // thread.
    impl_->Run([m = impl_.get()] {
        beast::error_code ignored;
        m->acceptor.close(ignored);
        for (auto& c : m->connections)
            c->Kill();
        m->connections.clear();
    });
    impl_->ioc.stop();
    impl_->thread.join();
}

int WsTestServer::Port() const {
    return impl_->port;
}

std::string WsTestServer::BaseUrl() const {
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string WsTestServer::WsUrl(const std::string& path) const {
    return std::string(impl_->options.tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(impl_->port) +
           path;
}

const std::string& WsTestServer::CertificatePem() const {
    return impl_->options.certificate.certPem;
}

// Read when an upgrade completes, so it counts for later connections only.
void WsTestServer::SetGreeting(std::vector<std::string> frames) {
    std::lock_guard lock(impl_->mutex);
    impl_->greeting = std::move(frames);
}

// Looked up for each message, so a change also reaches connections already open.
void WsTestServer::SetEcho(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->echo = on;
}

void WsTestServer::SetResponder(std::function<std::vector<std::string>(const std::string&)> responder) {
    std::lock_guard lock(impl_->mutex);
    impl_->responder = std::move(responder);
}

void WsTestServer::SetGreeter(std::function<std::vector<std::string>(const WsUpgrade&)> greeter) {
    std::lock_guard lock(impl_->mutex);
    impl_->greeter = std::move(greeter);
}

void WsTestServer::SetHttpResponder(std::function<WsHttpReply(const WsHttpRequest&)> responder) {
    std::lock_guard lock(impl_->mutex);
    impl_->httpResponder = std::move(responder);
}

// The listener is called on the server thread. It may use SendTo, DropConnection and
// IsConnectionOpen, which run in place there, but not the actions for the newest connection.
void WsTestServer::SetConnectionListener(std::function<void(int, const std::string&)> listener) {
    std::lock_guard lock(impl_->mutex);
    impl_->listener = std::move(listener);
}

void WsTestServer::SendTo(int connection, const std::string& text) {
    impl_->ToConnection(connection, {Action::Kind::Text, text, 0, 0});
}

void WsTestServer::DropConnection(int connection) {
    impl_->ToConnection(connection, {Action::Kind::Drop, {}, 0, 0});
}

// A connection still being upgraded counts as open here, but not in OpenConnections().
bool WsTestServer::IsConnectionOpen(int connection) const {
    bool open = false;
    impl_->OnServerThread([&] {
        for (auto& c : impl_->connections)
            if (c->Id() == connection && c->IsLive()) open = true;
    });
    return open;
}

// Returns once the frame is queued, which may be before it is written.
void WsTestServer::Send(const std::string& text) {
    impl_->ToNewest({Action::Kind::Text, text, 0, 0});
}
void WsTestServer::SendFragmented(const std::string& text, size_t pieceBytes) {
    impl_->ToNewest({Action::Kind::Fragmented, text, pieceBytes, 0});
}
void WsTestServer::SendBinary(const std::string& bytes) {
    impl_->ToNewest({Action::Kind::Binary, bytes, 0, 0});
}
void WsTestServer::CloseWith(int code, const std::string& reason) {
    impl_->ToNewest({Action::Kind::Close, reason, 0, code});
}
void WsTestServer::Drop() {
    impl_->ToNewest({Action::Kind::Drop, {}, 0, 0});
}
void WsTestServer::Stall() {
    impl_->ToNewest({Action::Kind::Stall, {}, 0, 0});
}

int WsTestServer::Upgrades() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->upgradesCount;
}
int WsTestServer::OpenConnections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->openCount;
}
std::vector<WsReceived> WsTestServer::Received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}
std::vector<std::string> WsTestServer::Texts() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> out;
    for (const auto& r : impl_->received)
        if (!r.binary) out.push_back(r.text);
    return out;
}
size_t WsTestServer::ReceivedCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received.size();
}
std::vector<WsUpgrade> WsTestServer::UpgradeRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->upgrades;
}
std::vector<int> WsTestServer::ClosesReceived() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->closes;
}

} // namespace ruvi_test
