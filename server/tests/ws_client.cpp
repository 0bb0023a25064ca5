/*
 * Drives a WebSocket connection over loopback TCP: the handshake and writes block, while reads run
 * asynchronously so they can time out. Frames pass from the socket through Next, which parses and
 * records them, to WaitFor, which sets aside those with another event name. Connect has to succeed
 * first, since Next returns nothing until open_ is set.
 */
#include "ws_client.h"

// GCC 12 with the sanitizers sees Boost's HTTP response parser read an optional it has not set;
// it has (boost::none), so the warning is silenced for Boost's headers alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#pragma GCC diagnostic pop

#include <chrono>

namespace server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

int UpgradeStatus(uint16_t port, const std::string& token, const std::string& path) {
    asio::io_context ioc;
    asio::ip::tcp::socket sock(ioc);
    sock.connect({asio::ip::make_address("127.0.0.1"), port});
    namespace http = beast::http;
    http::request<http::empty_body> req{http::verb::get, path, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::upgrade, "websocket");
    req.set(http::field::connection, "upgrade");
    req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    req.set(http::field::sec_websocket_version, "13");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    http::write(sock, req);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    http::read(sock, buf, res);
    return static_cast<int>(res.result_int());
}

// ws is built on ioc, so ioc is declared first and destroyed last.
struct WsClient::Link {
    asio::io_context ioc;
    websocket::stream<asio::ip::tcp::socket> ws{ioc};
};

WsClient::WsClient() : link_(std::make_unique<Link>()) {}
// Defaulted here, where Link is complete, because unique_ptr needs the full type to delete it.
WsClient::~WsClient() = default;

int WsClient::Connect(uint16_t port, const std::string& token, const std::string& path) {
    auto& ws = link_->ws;
    asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
    ws.next_layer().connect(ep);
    if (!token.empty())
        ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
            req.set(beast::http::field::authorization, "Bearer " + token);
        }));
    websocket::response_type res;
    beast::error_code ec;
    ws.handshake(res, "127.0.0.1", path, ec);
    if (ec) return static_cast<int>(res.result_int());
    open_ = true;
    return 0;
}

void WsClient::Send(const std::string& text) {
    link_->ws.write(asio::buffer(text));
}

std::optional<Json> WsClient::Next() {
    if (!open_) return std::nullopt;
    auto& [ioc, ws] = *link_;
    beast::flat_buffer buf;
    beast::error_code result = asio::error::would_block;
    ws.async_read(buf, [&](beast::error_code ec, size_t) { result = ec; });
    ioc.restart();
    ioc.run_for(std::chrono::seconds(5));
    // The handler has not run within the five seconds. Closing the socket cancels the read, and
    // the second run lets the handler finish while buf and result, which the read still refers to,
    // exist.
    if (result == asio::error::would_block) {
        beast::error_code ignored;
        ws.next_layer().close(ignored);
        ioc.restart();
        ioc.run();
    }
    if (result) {
        open_ = false;
        return std::nullopt;
    }
    Json j = Json::parse(beast::buffers_to_string(buf.data()));
    seen.push_back(j);
    return j;
}

Json WsClient::WaitFor(const std::string& event) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if ((*it)["event"] == event) {
            // Takes the earliest match alone: with a, b, a pending, WaitFor("a") leaves b, a.
            Json j = *it;
            pending_.erase(it);
            return j;
        }
    // The deadline applies to each frame, so unrelated traffic can extend the wait beyond 5 s.
    while (auto f = Next()) {
        if ((*f)["event"] == event) return *f;
        pending_.push_back(*f);
    }
    return Json{{"event", "missing " + event}};
}

int WsClient::CloseCode() const {
    // Beast fills in reason() when a read meets the close frame; without one the code stays 0.
    return static_cast<int>(link_->ws.reason().code);
}

} // namespace server::testing
