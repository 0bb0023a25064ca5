#include "http_client.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#pragma GCC diagnostic pop

#include <chrono>

namespace server::testing {

// The stream is built on the io_context, so ioc must be declared first and is destroyed last. The
// buffer lives here because a read may take in more bytes than one response needs, and the next
// Send has to start with them.
struct HttpClient::Connection {
    boost::asio::io_context ioc;
    boost::beast::tcp_stream stream{ioc};
    boost::beast::flat_buffer buffer;
};

HttpClient::HttpClient(uint16_t port, const std::string& from) : connection_(std::make_unique<Connection>()) {
    connection_->stream.expires_after(std::chrono::seconds(10));
    // The source address must be bound before connecting. Port 0 lets the system pick a free port.
    if (!from.empty()) {
        auto& socket = connection_->stream.socket();
        socket.open(boost::asio::ip::tcp::v4());
        socket.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(from), 0));
    }
    connection_->stream.connect(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
}

// Defined here because unique_ptr needs the complete Connection type to delete it, and the header
// only declares it.
HttpClient::~HttpClient() = default;

HttpReply HttpClient::Send(const HttpCall& call) {
    namespace http = boost::beast::http;
    http::request<http::string_body> req;
    req.method_string(call.method);
    req.target(call.target);
    req.version(11);
    req.set(http::field::host, "127.0.0.1");
    if (!call.token.empty()) req.set(http::field::authorization, "Bearer " + call.token);
    // set replaces a field of the same name, so a caller's header overrides the host and
    // authorization above, while a request with a body overrides the caller's content type below.
    for (const auto& [name, value] : call.headers)
        req.set(name, value);
    if (call.body) {
        req.set(http::field::content_type, "application/json");
        req.body() = *call.body;
    }
    // Works out Content-Length from the body, so it must come after the body is set.
    req.prepare_payload();
    boost::beast::error_code ec;
    connection_->stream.expires_after(std::chrono::seconds(10));
    http::write(connection_->stream, req, ec);
    if (ec) return {};
    http::response_parser<http::string_body> parser;
    // Raises Beast's default limit to 64 MiB; a longer body makes the read fail and gives status
    // 0.
    parser.body_limit(64 * 1024 * 1024);
    http::read(connection_->stream, connection_->buffer, parser, ec);
    if (ec) return {};
    HttpReply reply;
    reply.status = static_cast<int>(parser.get().result_int());
    reply.body = parser.get().body();
    // A header sent twice keeps only its last value.
    for (const auto& f : parser.get())
        reply.headers[std::string(f.name_string())] = std::string(f.value());
    return reply;
}

// Call it once the last reply has been read: a byte that arrives instead of the end of the stream
// gives false and is lost to a later Send.
bool HttpClient::ClosedByServer() {
    char byte;
    boost::beast::error_code ec;
    connection_->stream.expires_after(std::chrono::seconds(5));
    connection_->stream.socket().read_some(boost::asio::buffer(&byte, 1), ec);
    return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
}

HttpReply Http(uint16_t port, const HttpCall& call, const std::string& from) {
    HttpClient client(port, from);
    return client.Send(call);
}

HttpReply Https(uint16_t port, const std::string& caPem, const HttpCall& call) {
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
    // Only status and body are filled in, so Header() on this reply returns an empty string.
    HttpReply reply;
    reply.status = static_cast<int>(res.result_int());
    reply.body = res.body();
    return reply;
}

} // namespace server::testing
