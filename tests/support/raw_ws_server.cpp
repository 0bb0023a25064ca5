/*
 * Speaks just enough WebSocket over plain sockets to send a client exact bytes and record what it
 * sends back. One background thread runs the io_context: it accepts a connection, reads the
 * request head, writes the upgrade reply followed at once by the scripted bytes, and then a
 * listener decodes incoming frames until a read fails. Upgrades and frames are shared with the
 * test under a mutex; sockets and acceptor belong to the server thread once it runs. The options
 * and port are set before that thread starts and are only read afterwards.
 */
#include "raw_ws_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <future>
#include <mutex>
#include <thread>

namespace ruvi_test {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// The shortest of the three length forms is chosen. 125 fits in one byte; 300 becomes 126, 0x01,
// 0x2c; 70000 becomes 127 and eight bytes ending 0x01, 0x11, 0x70, high byte first. The mask bit
// shares the first byte.
std::string LengthBytes(uint64_t length, bool masked) {
    const char maskBit = masked ? '\x80' : '\0';
    std::string out;
    if (length < 126) {
        out += static_cast<char>(maskBit | static_cast<char>(length));
    } else if (length <= 0xffff) {
        out += static_cast<char>(maskBit | 126);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xff);
    } else {
        out += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out += static_cast<char>((length >> shift) & 0xff);
    }
    return out;
}

// The Sec-WebSocket-Accept value for a client's key.
std::string AcceptKey(const std::string& key) {
    const std::string input = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(input.data(), input.size(), digest, &digestLength, EVP_sha1(), nullptr);
    unsigned char encoded[64];
    const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(digestLength));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(n));
}

// The value of header `name` in a request head, "" when absent.
std::string HeaderValue(const std::string& head, const std::string& name) {
    // The search starts at the first line break, which skips the request line. Field names are
    // lowered before comparison, so `name` must be given in lower case; a value of spaces alone
    // comes back empty.
    size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        const size_t colon = head.find(':', pos);
        const size_t end = head.find("\r\n", pos);
        if (colon == std::string::npos || end == std::string::npos || colon > end) continue;
        std::string field = head.substr(pos, colon - pos);
        for (char& c : field)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (field != name) continue;
        std::string value = head.substr(colon + 1, end - colon - 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        return value;
    }
    return {};
}

} // namespace

std::string RawFrame(uint8_t opcode, std::string_view payload, bool masked) {
    // 0x80 marks the final fragment, so the frame is complete in itself: opcode 1 with "Hi" gives
    // 81 02 48 69, and masked 81 82 00 00 00 00 48 69.
    std::string out(1, static_cast<char>(0x80 | opcode));
    out += LengthBytes(payload.size(), masked);
    if (masked) out += std::string(4, '\0'); // a zero key leaves the payload as it is
    out += payload;
    return out;
}

std::string RawLengthHeader(uint8_t opcode, uint64_t length) {
    return std::string(1, static_cast<char>(0x80 | opcode)) + LengthBytes(length, false);
}

int RawClientFrame::CloseCode() const {
    if (opcode != 0x8 || payload.size() < 2) return 0;
    // The code is big-endian: 0x03 0xe8 gives 1000. The casts stop a byte of 0x80 or more from
    // being sign-extended.
    return (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
}

struct RawWsServer::Impl {
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    Options options;
    int port = 0;

    mutable std::mutex mutex;
    int upgrades = 0;
    std::vector<RawClientFrame> frames;

    // Server thread only: every accepted socket stays open until the server goes.
    std::vector<std::shared_ptr<tcp::socket>> sockets;

    void Accept();
    void Serve(std::shared_ptr<tcp::socket> socket);
};

namespace {

// One connection after the upgrade: reads, unmasks and records the client's frames.
struct Listener : std::enable_shared_from_this<Listener> {
    std::shared_ptr<tcp::socket> socket;
    RawWsServer::Impl* server = nullptr;
    int id = 0;
    std::string pending;
    std::array<char, 4096> chunk{};
    // Kept as a member because the asynchronous write reads it after Decode has returned.
    std::string answer; // a close frame being echoed

    void Read() {
        // The handler's shared pointer keeps the listener alive while a read is pending; when a
        // read fails no new one starts and that reference goes.
        socket->async_read_some(net::buffer(chunk), [self = shared_from_this()](error_code ec, size_t n) {
            // On an error (the client hung up) the socket stays open and silent.
            if (ec) return;
            self->pending.append(self->chunk.data(), n);
            self->Decode();
            self->Read();
        });
    }

    // One read may bring part of a frame or several frames, so this loops until the bytes left do
    // not make a whole one. Returning early consumes nothing of the unfinished frame: its header
    // is parsed again when more has arrived.
    void Decode() {
        for (;;) {
            const auto* p = reinterpret_cast<const unsigned char*>(pending.data());
            if (pending.size() < 2) return;
            uint64_t length = p[1] & 0x7f;
            size_t at = 2;
            // A masked frame of 300 bytes has 126 here, then 0x01 0x2c, which makes length 300 and
            // at 4; the key takes bytes 4 to 7 and the payload starts at 8.
            if (length == 126 || length == 127) {
                const size_t bytes = length == 126 ? 2 : 8;
                if (pending.size() < at + bytes) return;
                length = 0;
                for (size_t i = 0; i < bytes; ++i)
                    length = (length << 8) | p[at + i];
                at += bytes;
            }
            const bool masked = (p[1] & 0x80) != 0;
            const size_t keyAt = at;
            if (masked) at += 4;
            if (pending.size() < at + length) return;
            RawClientFrame frame;
            frame.connection = id;
            frame.opcode = p[0] & 0x0f;
            frame.payload = pending.substr(at, length);
            if (masked)
                for (size_t i = 0; i < frame.payload.size(); ++i)
                    frame.payload[i] = static_cast<char>(frame.payload[i] ^ pending[keyAt + i % 4]);
            // Erased after unmasking, since the key is read from pending.
            pending.erase(0, at + length);
            if (frame.opcode == 0x8 && server->options.answerClose) {
                answer = RawFrame(0x8, frame.payload);
                // As a server should: answer, then hang up first.
                net::async_write(*socket, net::buffer(answer),
                                 [self = shared_from_this()](error_code, size_t) {
                                     error_code ignored;
                                     self->socket->shutdown(tcp::socket::shutdown_both, ignored);
                                     self->socket->close(ignored);
                                 });
            }
            std::lock_guard lock(server->mutex);
            server->frames.push_back(std::move(frame));
        }
    }
};

} // namespace

void RawWsServer::Impl::Serve(std::shared_ptr<tcp::socket> socket) {
    auto head = std::make_shared<net::streambuf>();
    net::async_read_until(*socket, *head, "\r\n\r\n", [this, socket, head](error_code ec, size_t) {
        if (ec) return;
        const std::string request(net::buffers_begin(head->data()), net::buffers_end(head->data()));
        auto reply =
            std::make_shared<std::string>("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                          "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                                          AcceptKey(HeaderValue(request, "sec-websocket-key")) + "\r\n\r\n");
        auto listener = std::make_shared<Listener>();
        listener->socket = socket;
        listener->server = this;
        {
            std::lock_guard lock(mutex);
            // Counted before the reply is sent, so a client that sees the upgrade finds it in
            // Upgrades(); ids start at 1.
            listener->id = ++upgrades;
        }
        // Two buffers, so that the script is written from where it lies, never copied here.
        const std::array<net::const_buffer, 2> bytes{net::buffer(*reply), net::buffer(options.script)};
        // The handler holds reply so that the string outlives the write; the script lives in Impl,
        // whose options do not change.
        net::async_write(*socket, bytes, [listener, reply](error_code e, size_t) {
            if (!e) listener->Read();
        });
    });
}

void RawWsServer::Impl::Accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket accepted) {
        if (ec) return;
        auto socket = std::make_shared<tcp::socket>(std::move(accepted));
        sockets.push_back(socket);
        Serve(socket);
        Accept();
    });
}

RawWsServer::RawWsServer(Options options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = std::move(options);
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    m.acceptor.open(endpoint.protocol());
    m.acceptor.bind(endpoint);
    m.acceptor.listen();
    m.port = m.acceptor.local_endpoint().port();
    // The first accept is queued before the thread starts, because run() returns at once when the
    // io_context has no work.
    m.Accept();
    m.thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

RawWsServer::~RawWsServer() {
    // A socket must not be used from two threads at once, so closing is posted to the server
    // thread. The wait is needed because the posted work refers to locals here, and the join must
    // finish before Impl is destroyed, since handlers point into it.
    std::promise<void> closed;
    net::post(impl_->ioc, [&] {
        error_code ignored;
        impl_->acceptor.close(ignored);
        for (auto& s : impl_->sockets)
            s->close(ignored);
        closed.set_value();
    });
    closed.get_future().wait();
    impl_->ioc.stop();
    impl_->thread.join();
}

int RawWsServer::Port() const {
    return impl_->port;
}

std::string RawWsServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::string RawWsServer::WsUrl(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(impl_->port) + path;
}

int RawWsServer::Upgrades() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->upgrades;
}

std::vector<RawClientFrame> RawWsServer::ClientFrames() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frames;
}

int RawWsServer::ClientCloseCode() const {
    std::lock_guard lock(impl_->mutex);
    // Frames are in order of arrival over all connections, and the first close frame decides, even
    // when it carries no code and gives 0.
    for (const auto& f : impl_->frames)
        if (f.opcode == 0x8) return f.CloseCode();
    return 0;
}

} // namespace ruvi_test
