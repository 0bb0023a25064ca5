// A plain Beast HTTP client for the backend's network tests: blocking requests on a real socket
// to 127.0.0.1 (optionally over TLS), with a deadline so that a missing answer fails instead of
// hanging.
#pragma once

#include "backend/router.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#pragma GCC diagnostic pop

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server::testing {

struct HttpReply {
    int status = 0; // 0: no answer came
    std::string body;
    std::map<std::string, std::string> headers; // names as the server wrote them
    backend::Json Json() const { return backend::Json::parse(body, nullptr, false); }
    std::string Header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HttpCall {
    HttpCall(std::string method, std::string target, std::optional<std::string> body = std::nullopt,
             std::string token = "", std::vector<std::pair<std::string, std::string>> headers = {})
        : method(std::move(method)), target(std::move(target)), body(std::move(body)),
          token(std::move(token)), headers(std::move(headers)) {}
    std::string method = "GET";
    std::string target = "/";
    std::optional<std::string> body; // sent with Content-Type application/json
    std::string token;               // "Authorization: Bearer <token>" when not empty
    std::vector<std::pair<std::string, std::string>> headers;
};

// One connection that may carry several requests (keep-alive).
class HttpClient {
public:
    explicit HttpClient(uint16_t port) : stream_(ioc_) {
        stream_.expires_after(std::chrono::seconds(10));
        stream_.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    }

    HttpReply Send(const HttpCall& call) {
        namespace http = boost::beast::http;
        http::request<http::string_body> req;
        req.method_string(call.method);
        req.target(call.target);
        req.version(11);
        req.set(http::field::host, "127.0.0.1");
        if (!call.token.empty()) req.set(http::field::authorization, "Bearer " + call.token);
        for (const auto& [name, value] : call.headers)
            req.set(name, value);
        if (call.body) {
            req.set(http::field::content_type, "application/json");
            req.body() = *call.body;
        }
        req.prepare_payload();
        boost::beast::error_code ec;
        stream_.expires_after(std::chrono::seconds(10));
        http::write(stream_, req, ec);
        if (ec) return {};
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        http::read(stream_, buffer_, parser, ec);
        if (ec) return {};
        HttpReply reply;
        reply.status = static_cast<int>(parser.get().result_int());
        reply.body = parser.get().body();
        for (const auto& f : parser.get())
            reply.headers[std::string(f.name_string())] = std::string(f.value());
        return reply;
    }

    // True when the server has closed the connection (reads end at once).
    bool ClosedByServer() {
        char byte;
        boost::beast::error_code ec;
        stream_.expires_after(std::chrono::seconds(5));
        stream_.socket().read_some(boost::asio::buffer(&byte, 1), ec);
        return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
    }

private:
    boost::asio::io_context ioc_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
};

inline HttpReply Http(uint16_t port, const HttpCall& call) {
    HttpClient client(port);
    return client.Send(call);
}

// One request over TLS that trusts only `caPem` and checks the name 127.0.0.1.
inline HttpReply Https(uint16_t port, const std::string& caPem, const HttpCall& call) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace http = beast::http;
    asio::io_context ioc;
    asio::ssl::context ctx(asio::ssl::context::tls_client);
    ctx.add_certificate_authority(asio::buffer(caPem));
    ctx.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
    stream.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    beast::error_code ec;
    beast::get_lowest_layer(stream).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return {};
    stream.handshake(asio::ssl::stream_base::client, ec);
    if (ec) return {};
    http::request<http::string_body> req{http::string_to_verb(call.method), call.target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!call.token.empty()) req.set(http::field::authorization, "Bearer " + call.token);
    if (call.body) {
        req.set(http::field::content_type, "application/json");
        req.body() = *call.body;
    }
    req.prepare_payload();
    http::write(stream, req, ec);
    if (ec) return {};
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res, ec);
    if (ec) return {};
    HttpReply reply;
    reply.status = static_cast<int>(res.result_int());
    reply.body = res.body();
    return reply;
}

} // namespace server::testing
