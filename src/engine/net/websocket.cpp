// The WebSocket client on Boost.Beast. One session object owns the socket, the read buffer and
// the write queue, keeps exactly one write in flight, and sends every failure through Fail; it
// lives on the client's I/O thread and speaks to the owner only through the mailbox.
#include "engine/net/websocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/io/log.h"

namespace engine {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// How long a destroyed client waits for the peer to answer its close frame.
constexpr auto SHUTDOWN_GRACE = std::chrono::milliseconds(250);

struct QueuedEvent {
    enum class Kind { Open, Message, SendDone, Close } kind;
    std::string text; // the message, the send error, or the close reason
    int code = 0;
    uint64_t sendId = 0;
};

// The only thing the I/O thread and the owner share.
struct Mailbox {
    std::mutex mutex;
    std::deque<QueuedEvent> events;
    // The messages among `events` and their bytes, held within the client's bounds.
    size_t queuedMessages = 0;
    size_t queuedBytes = 0;
    // The I/O thread failed so badly that not even its close could be queued.
    bool ioFailed = false;
    void Push(QueuedEvent e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    // False, and nothing queued, when the message would pass either bound.
    bool PushMessage(std::string text, size_t maxMessages, size_t maxBytes) {
        std::lock_guard lock(mutex);
        if (queuedMessages >= maxMessages || text.size() > maxBytes - std::min(maxBytes, queuedBytes))
            return false;
        ++queuedMessages;
        queuedBytes += text.size();
        events.push_back({QueuedEvent::Kind::Message, std::move(text), 0, 0});
        return true;
    }
};

// Seconds as a Beast time limit; zero or less switches the limit off.
websocket::stream_base::duration Limit(double seconds) {
    if (seconds <= 0) return websocket::stream_base::none();
    return std::chrono::duration_cast<websocket::stream_base::duration>(
        std::chrono::duration<double>(seconds));
}

class SessionBase : public std::enable_shared_from_this<SessionBase> {
public:
    virtual ~SessionBase() = default;
    // All of these run on the I/O thread.
    virtual void Start() = 0;
    virtual void Write(uint64_t id, std::string text) = 0;
    virtual void Close(int code, std::string reason) = 0;
    virtual void Shutdown() = 0;
    // An exception escaped one of this session's handlers: the connection cannot be trusted to
    // be in any known state, so it is cut off and reported closed.
    virtual void Abort(const std::string& what) = 0;
};

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

template <class Stream>
class Session final : public SessionBase {
    static constexpr bool TLS = std::is_same_v<Stream, TlsStream>;

public:
    Session(net::io_context& ioc, std::shared_ptr<ssl::context> tls, WebSocketUrl url, std::string display,
            WebSocketOptions options, std::shared_ptr<Mailbox> mailbox)
        : tls_(std::move(tls)), resolver_(ioc), ws_(MakeStream(ioc, tls_.get())), timer_(ioc),
          url_(std::move(url)), display_(std::move(display)), options_(std::move(options)),
          mailbox_(std::move(mailbox)) {}

    void Start() override {
        ArmTimer(options_.connectTimeoutSeconds);
        resolver_.async_resolve(url_.host, std::to_string(url_.port),
                                [self = Self()](beast::error_code ec, tcp::resolver::results_type results) {
                                    self->OnResolve(ec, std::move(results));
                                });
    }

    void Write(uint64_t id, std::string text) override {
        if (phase_ != Phase::Open || closeRequested_) {
            mailbox_->Push({QueuedEvent::Kind::SendDone, "the connection is not open", 0, id});
            return;
        }
        writes_.push_back({false, id, std::move(text)});
        if (!writing_) DoWrite();
    }

    void Close(int code, std::string reason) override {
        if (phase_ == Phase::Done || closeRequested_) return;
        closeRequested_ = true;
        closeCode_ = code;
        closeReason_ = std::move(reason);
        if (phase_ == Phase::Connecting) {
            // Giving up the attempt: the pending step fails and Fail reports our close.
            CutOff();
            return;
        }
        // Behind the frames already queued, so that sends keep their order up to the close.
        writes_.push_back({true, 0, {}});
        ArmTimer(options_.connectTimeoutSeconds);
        if (!writing_) DoWrite();
    }

    void Shutdown() override {
        if (phase_ == Phase::Done) return;
        if (phase_ == Phase::Open && !closeRequested_) {
            // Frames not yet started are dropped with the owner; only the close goes out.
            if (writing_)
                writes_.resize(1);
            else
                writes_.clear();
            closeRequested_ = true;
            closeCode_ = CLOSE_GOING_AWAY;
            writes_.push_back({true, 0, {}});
            if (!writing_) DoWrite();
        }
        if (phase_ == Phase::Connecting) {
            CutOff();
            return;
        }
        timer_.expires_after(SHUTDOWN_GRACE);
        timer_.async_wait([self = Self()](beast::error_code ec) {
            if (!ec) self->CutOff();
        });
    }

    void Abort(const std::string& what) override {
        CutOff();
        if (phase_ == Phase::Done) return;
        Log::Error("[WebSocket] I/O failed: " + what + "; connection closed (" + display_ + ")");
        Finish(CLOSE_ABNORMAL, "io: " + what);
    }

private:
    enum class Phase { Connecting, Open, Done };
    struct Outgoing {
        bool isClose = false;
        uint64_t id = 0;
        std::string text;
    };

    static Stream MakeStream(net::io_context& ioc, ssl::context* tls) {
        if constexpr (TLS)
            return Stream(ioc, *tls);
        else
            return Stream(ioc);
    }

    std::shared_ptr<Session> Self() { return std::static_pointer_cast<Session>(shared_from_this()); }
    tcp::socket& Socket() { return beast::get_lowest_layer(ws_).socket(); }

    // A deadline for connecting or for a close handshake: when it passes, the socket is cut
    // off and the pending operation fails with "timed out".
    void ArmTimer(double seconds) {
        timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
        timer_.async_wait([self = Self()](beast::error_code ec) {
            if (ec) return;
            self->timedOut_ = true;
            self->CutOff();
        });
    }

    void CutOff() {
        beast::error_code ignored;
        resolver_.cancel();
        Socket().shutdown(tcp::socket::shutdown_both, ignored);
        Socket().close(ignored);
    }

    void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (ec) return Fail(ec, "resolve");
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = Self()](beast::error_code e, const tcp::endpoint&) { self->OnConnect(e); });
    }

    void OnConnect(beast::error_code ec) {
        if (ec) return Fail(ec, "connect");
        // A move and its capture report go out back to back: without this the second waits for
        // the server's delayed acknowledgement, up to 40 ms.
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
        if constexpr (TLS) {
            SSL* native = ws_.next_layer().native_handle();
            // SNI carries names only; an address literal is checked against the certificate's IPs.
            if (!url_.hostIsAddress && !SSL_set_tlsext_host_name(native, url_.host.c_str()))
                return Fail(
                    beast::error_code(static_cast<int>(::ERR_get_error()), net::error::get_ssl_category()),
                    "tls");
            ws_.next_layer().set_verify_mode(ssl::verify_peer);
            ws_.next_layer().set_verify_callback(ssl::host_name_verification(url_.host));
            ws_.next_layer().async_handshake(ssl::stream_base::client,
                                             [self = Self()](beast::error_code e) { self->OnTls(e); });
        } else {
            Upgrade();
        }
    }

    void OnTls(beast::error_code ec) {
        if (ec) return Fail(ec, "tls");
        Upgrade();
    }

    void Upgrade() {
        ws_.read_message_max(options_.maxMessageBytes);
        ws_.auto_fragment(false);
        // Beast's own limits notice what the connect deadline cannot: a peer that goes silent
        // once open, and one that never answers the close Beast sends after its protocol error.
        websocket::stream_base::timeout limits;
        limits.handshake_timeout = Limit(options_.handshakeTimeoutSeconds);
        limits.idle_timeout = Limit(options_.idleTimeoutSeconds);
        limits.keep_alive_pings = true;
        ws_.set_option(limits);
        if (!options_.bearerToken.empty())
            ws_.set_option(websocket::stream_base::decorator(
                [token = options_.bearerToken](websocket::request_type& request) {
                    request.set(beast::http::field::authorization, "Bearer " + token);
                }));
        std::string host = url_.host.find(':') != std::string::npos ? "[" + url_.host + "]" : url_.host;
        const uint16_t defaultPort = url_.secure ? 443 : 80;
        if (url_.port != defaultPort) host += ":" + std::to_string(url_.port);
        ws_.async_handshake(host, url_.target,
                            [self = Self()](beast::error_code ec) { self->OnUpgrade(ec); });
    }

    void OnUpgrade(beast::error_code ec) {
        if (ec) return Fail(ec, "handshake");
        timer_.cancel();
        if (closeRequested_) return Finish(closeCode_, closeReason_);
        phase_ = Phase::Open;
        mailbox_->Push({QueuedEvent::Kind::Open, {}, 0, 0});
        DoRead();
    }

    void DoRead() {
        ws_.async_read(buffer_, [self = Self()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec == websocket::error::closed) {
            // The close handshake is complete: the peer's close, or the answer to ours.
            if (closeRequested_) return Finish(closeCode_, closeReason_);
            return Finish(ws_.reason().code, std::string(ws_.reason().reason.c_str()));
        }
        if (ec == websocket::error::message_too_big) {
            // Beast has already sent the peer a close with 1009 and dropped the connection.
            Log::Warning("[WebSocket] read: a message larger than " +
                         std::to_string(options_.maxMessageBytes) + " bytes; connection closed (" + display_ +
                         ")");
            return Finish(CLOSE_TOO_BIG, "message too big");
        }
        if (ec) return Fail(ec, "read");
        std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        if (!mailbox_->PushMessage(std::move(text), options_.maxQueuedMessages, options_.maxQueuedBytes)) {
            // The owner is not keeping up (or the peer floods): stop reading rather than grow.
            Log::Warning("[WebSocket] read: more than " + std::to_string(options_.maxQueuedMessages) +
                         " messages or " + std::to_string(options_.maxQueuedBytes) +
                         " bytes waiting for delivery; connection closed (" + display_ + ")");
            return Close(CLOSE_POLICY, "inbound queue full");
        }
        DoRead();
    }

    void DoWrite() {
        writing_ = true;
        Outgoing& next = writes_.front();
        if (next.isClose) {
            ws_.async_close(
                websocket::close_reason(static_cast<websocket::close_code>(closeCode_), closeReason_),
                [self = Self()](beast::error_code ec) { self->OnClosed(ec); });
            return;
        }
        ws_.text(true);
        ws_.async_write(net::buffer(next.text),
                        [self = Self()](beast::error_code ec, size_t) { self->OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        writing_ = false;
        if (writes_.empty()) return; // finished meanwhile
        Outgoing done = std::move(writes_.front());
        writes_.pop_front();
        if (ec) {
            mailbox_->Push({QueuedEvent::Kind::SendDone, ec.message(), 0, done.id});
            return Fail(ec, "write");
        }
        mailbox_->Push({QueuedEvent::Kind::SendDone, {}, 0, done.id});
        if (!writes_.empty() && phase_ != Phase::Done) DoWrite();
    }

    void OnClosed(beast::error_code ec) {
        writing_ = false;
        if (ec) return Fail(ec, "close");
        Finish(closeCode_, closeReason_);
    }

    // The one failure path: log what failed (unless we asked for the end) and close.
    void Fail(beast::error_code ec, const char* what) {
        if (phase_ == Phase::Done) return;
        const bool timedOut = timedOut_ || ec == beast::error::timeout;
        if (closeRequested_ && !timedOut) return Finish(closeCode_, closeReason_);
        const std::string why = timedOut ? std::string("timed out") : ec.message();
        Log::Warning(std::string("[WebSocket] ") + what + " failed: " + why + " (" + display_ + ")");
        Finish(CLOSE_ABNORMAL, std::string(what) + ": " + why);
    }

    void Finish(int code, std::string reason) {
        if (phase_ == Phase::Done) return;
        phase_ = Phase::Done;
        timer_.cancel();
        for (const Outgoing& w : writes_)
            if (!w.isClose) mailbox_->Push({QueuedEvent::Kind::SendDone, "the connection closed", 0, w.id});
        // The frame in flight (if any) still completes and must find its entry gone.
        writes_.clear();
        mailbox_->Push({QueuedEvent::Kind::Close, std::move(reason), code, 0});
        beast::error_code ignored;
        resolver_.cancel();
        Socket().close(ignored);
    }

    std::shared_ptr<ssl::context> tls_; // outlives the stream that uses it
    tcp::resolver resolver_;
    Stream ws_;
    net::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::deque<Outgoing> writes_;
    bool writing_ = false;
    Phase phase_ = Phase::Connecting;
    bool closeRequested_ = false;
    bool timedOut_ = false;
    int closeCode_ = CLOSE_NORMAL;
    std::string closeReason_;
    WebSocketUrl url_;
    std::string display_; // the address for log lines
    WebSocketOptions options_;
    std::shared_ptr<Mailbox> mailbox_;
};

// Visible ASCII only: what a bearer token is made of.
bool IsHeaderToken(std::string_view token) {
    return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

void FailLink(const std::weak_ptr<SessionBase>& weak, const std::shared_ptr<Mailbox>& mailbox,
              const char* what) noexcept {
    try {
        if (auto session = weak.lock()) session->Abort(what);
    } catch (...) {
        // Out of memory even for the close: the owner learns of it without an allocation here.
        std::lock_guard lock(mailbox->mutex);
        mailbox->ioFailed = true;
    }
}

} // namespace

struct WebSocket::Impl {
    // Declared first so that it goes last: sessions and their sockets are bound to it.
    net::io_context ioc{1};
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    std::thread thread;
    std::shared_ptr<SessionBase> session;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();

    std::string url;
    WebSocketOptions options;
    // Main-thread side.
    WebSocketState state = WebSocketState::Closed;
    bool started = false;
    uint64_t nextSendId = 1;
    std::map<uint64_t, std::function<void(const std::string&)>> sendCallbacks;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

WebSocket::WebSocket(std::string url, WebSocketOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->url = std::move(url);
    impl_->options = std::move(options);
}

WebSocket::~WebSocket() {
    *impl_->alive = false;
    if (impl_->thread.joinable()) {
        // The session goes with its last handler, and Beast's idle timer with it, so the
        // I/O thread runs out of work as soon as the close is done.
        net::post(impl_->ioc, [session = std::move(impl_->session)] { session->Shutdown(); });
        impl_->work.reset();
        impl_->thread.join();
    }
    impl_->session.reset();
}

void WebSocket::Connect() {
    Impl& m = *impl_;
    if (m.started) {
        Log::Warning("[WebSocket] Connect called twice on one client (" + m.url + ")");
        return;
    }
    m.started = true;
    m.state = WebSocketState::Connecting;

    auto parsed = ParseWebSocketUrl(m.url);
    if (!parsed) {
        Log::Warning("[WebSocket] connect failed: " + parsed.error() + " (" + m.url + ")");
        m.mailbox->Push({QueuedEvent::Kind::Close, "address: " + parsed.error(), CLOSE_ABNORMAL, 0});
        return;
    }
    if (!IsHeaderToken(m.options.bearerToken)) {
        // A line break in it would let the token write headers of its own.
        Log::Warning("[WebSocket] the credential holds characters a header cannot carry; the upgrade goes "
                     "without it (" +
                     m.url + ")");
        m.options.bearerToken.clear();
    }
    std::shared_ptr<ssl::context> tls;
    if (parsed->secure) {
        tls = std::make_shared<ssl::context>(ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(tls->native_handle(), TLS1_2_VERSION);
        beast::error_code ec;
        tls->set_default_verify_paths(ec);
        if (ec) Log::Warning("[WebSocket] the system's certificate store could not be read: " + ec.message());
        if (!m.options.extraCaPem.empty()) {
            tls->add_certificate_authority(net::buffer(m.options.extraCaPem), ec);
            if (ec) {
                Log::Warning("[WebSocket] connect failed: the extra certificate is unusable: " +
                             ec.message());
                m.mailbox->Push({QueuedEvent::Kind::Close, "tls: " + ec.message(), CLOSE_ABNORMAL, 0});
                return;
            }
        }
        if (!m.options.extraCaFile.empty()) {
            // Added to the store beside the system's certificates, as the HTTP client does.
            tls->load_verify_file(m.options.extraCaFile, ec);
            if (ec) {
                Log::Warning("[WebSocket] connect failed: the CA file " + m.options.extraCaFile +
                             " is unusable: " + ec.message());
                m.mailbox->Push({QueuedEvent::Kind::Close, "tls: " + ec.message(), CLOSE_ABNORMAL, 0});
                return;
            }
        }
        tls->set_verify_mode(ssl::verify_peer);
        m.session = std::make_shared<Session<TlsStream>>(m.ioc, tls, *parsed, m.url, m.options, m.mailbox);
    } else {
        m.session =
            std::make_shared<Session<PlainStream>>(m.ioc, nullptr, *parsed, m.url, m.options, m.mailbox);
    }
    m.work.emplace(m.ioc.get_executor());
    auto session = m.session;
    net::post(m.ioc, [session] { session->Start(); });
    m.thread = std::thread([&ioc = m.ioc, weak = std::weak_ptr<SessionBase>(session), mailbox = m.mailbox] {
        // A handler that throws (memory ran out, or a bug of ours) leaves its operation chain
        // broken: the connection fails then and there, and the thread only goes on to let the
        // remaining handlers finish on the closed socket.
        for (;;) {
            try {
                ioc.run();
                return;
            } catch (const std::exception& e) {
                FailLink(weak, mailbox, e.what());
            } catch (...) {
                FailLink(weak, mailbox, "unknown exception");
            }
        }
    });
}

bool WebSocket::Send(std::string text, std::function<void(const std::string&)> done) {
    Impl& m = *impl_;
    if (m.state != WebSocketState::Open || !m.session) return false;
    const uint64_t id = m.nextSendId++;
    if (done) m.sendCallbacks.emplace(id, std::move(done));
    net::post(m.ioc, [session = m.session, id, text = std::move(text)]() mutable {
        session->Write(id, std::move(text));
    });
    return true;
}

void WebSocket::Close(int code, std::string reason) {
    Impl& m = *impl_;
    if (m.state != WebSocketState::Connecting && m.state != WebSocketState::Open) return;
    m.state = WebSocketState::Closing;
    if (!m.session) return; // a bad address: its close is already in the mailbox
    // Only codes an endpoint may send; anything else goes out as a normal close.
    if (code < 1000 || code > 4999 || code == 1004 || code == 1005 || code == 1006 || code == 1015)
        code = CLOSE_NORMAL;
    if (reason.size() > 123) reason.resize(123); // a close frame's payload is at most 125 bytes
    net::post(m.ioc, [session = m.session, code, reason = std::move(reason)]() mutable {
        session->Close(code, std::move(reason));
    });
}

WebSocketState WebSocket::State() const {
    return impl_->state;
}

const std::string& WebSocket::Url() const {
    return impl_->url;
}

size_t WebSocket::PendingEvents() const {
    std::lock_guard lock(impl_->mailbox->mutex);
    return impl_->mailbox->events.size();
}

size_t WebSocket::PendingMessages() const {
    std::lock_guard lock(impl_->mailbox->mutex);
    return impl_->mailbox->queuedMessages;
}

size_t WebSocket::DispatchMessageQueue() {
    std::deque<QueuedEvent> batch;
    bool ioFailed = false;
    {
        std::lock_guard lock(impl_->mailbox->mutex);
        batch.swap(impl_->mailbox->events);
        impl_->mailbox->queuedMessages = 0;
        impl_->mailbox->queuedBytes = 0;
        ioFailed = std::exchange(impl_->mailbox->ioFailed, false);
    }
    if (ioFailed && impl_->state != WebSocketState::Closed &&
        (batch.empty() || batch.back().kind != QueuedEvent::Kind::Close))
        batch.push_back({QueuedEvent::Kind::Close, "io: failed", CLOSE_ABNORMAL, 0});
    // A callback may destroy this client: the rest of the batch then dies with this frame.
    const std::shared_ptr<bool> alive = impl_->alive;
    size_t delivered = 0;
    for (QueuedEvent& e : batch) {
        if (!*alive) break;
        Impl& m = *impl_;
        ++delivered;
        switch (e.kind) {
        case QueuedEvent::Kind::Open:
            if (m.state != WebSocketState::Connecting) break; // Close was called meanwhile
            m.state = WebSocketState::Open;
            if (OnOpen) {
                auto cb = OnOpen;
                cb();
            }
            break;
        case QueuedEvent::Kind::Message:
            if (m.state == WebSocketState::Closed) break;
            if (OnMessage) {
                auto cb = OnMessage;
                cb(e.text);
            }
            break;
        case QueuedEvent::Kind::SendDone: {
            auto it = m.sendCallbacks.find(e.sendId);
            if (it == m.sendCallbacks.end()) break;
            auto cb = std::move(it->second);
            m.sendCallbacks.erase(it);
            cb(e.text);
            break;
        }
        case QueuedEvent::Kind::Close:
            m.state = WebSocketState::Closed;
            if (OnClose) {
                auto cb = OnClose;
                cb(e.code, e.text);
            }
            break;
        }
    }
    return delivered;
}

} // namespace engine
