// A plain Beast WebSocket client for the server's network tests: blocking calls on a real
// socket to 127.0.0.1, with a receive deadline so that a missing frame fails instead of hanging.
#pragma once

#include "protocol/frame.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using protocol::Json;

// The HTTP status the server answers a WebSocket upgrade request with (101 when it upgrades).
inline int UpgradeStatus(uint16_t port, const std::string& token, const std::string& path) {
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

class WsClient {
public:
    // The HTTP status of a refused upgrade (0 when the upgrade went through).
    int Connect(uint16_t port, const std::string& token, const std::string& path = "/ludo-velmor-game") {
        asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
        ws_.next_layer().connect(ep);
        if (!token.empty())
            ws_.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
                req.set(beast::http::field::authorization, "Bearer " + token);
            }));
        websocket::response_type res;
        beast::error_code ec;
        ws_.handshake(res, "127.0.0.1", path, ec);
        if (ec) return static_cast<int>(res.result_int());
        open_ = true;
        return 0;
    }
    void Send(const std::string& text) { ws_.write(asio::buffer(text)); }
    // The next frame, or nothing when the connection closed or stayed silent for 5 s.
    std::optional<Json> Next() {
        if (!open_) return std::nullopt;
        beast::flat_buffer buf;
        beast::error_code result = asio::error::would_block;
        ws_.async_read(buf, [&](beast::error_code ec, size_t) { result = ec; });
        ioc_.restart();
        ioc_.run_for(std::chrono::seconds(5));
        if (result == asio::error::would_block) {
            beast::error_code ignored;
            ws_.next_layer().close(ignored);
            ioc_.restart();
            ioc_.run();
        }
        if (result) {
            open_ = false;
            return std::nullopt;
        }
        Json j = Json::parse(beast::buffers_to_string(buf.data()));
        seen.push_back(j);
        return j;
    }
    // The first frame of `event` not taken yet, read on when none has come; the frames read
    // on the way wait for their own WaitFor.
    Json WaitFor(const std::string& event) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if ((*it)["event"] == event) {
                Json j = *it;
                pending_.erase(it);
                return j;
            }
        while (auto f = Next()) {
            if ((*f)["event"] == event) return *f;
            pending_.push_back(*f);
        }
        return Json{{"event", "missing " + event}};
    }
    // The close code the server sent, after the connection ended.
    int CloseCode() const { return static_cast<int>(ws_.reason().code); }
    bool Open() const { return open_; }

    std::vector<Json> seen;

private:
    asio::io_context ioc_;
    websocket::stream<asio::ip::tcp::socket> ws_{ioc_};
    std::vector<Json> pending_;
    bool open_ = false;
};

} // namespace server::testing
