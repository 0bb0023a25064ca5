// A plain HTTP client for the backend's network tests: blocking requests on a real socket to
// 127.0.0.1 (optionally over TLS), with a deadline so that a missing answer fails instead of
// hanging. Beast stays in http_client.cpp, so the tests that only send requests do not compile it.
#pragma once

#include "backend/router.h"

#include <cstdint>
#include <map>
#include <memory>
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

// One connection that may carry several requests (keep-alive), from the address `from` when one
// is given (any of 127.0.0.0/8 reaches the server on 127.0.0.1: another client address).
class HttpClient {
public:
    explicit HttpClient(uint16_t port, const std::string& from = "");
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpReply Send(const HttpCall& call);
    // True when the server has closed the connection (reads end at once).
    bool ClosedByServer();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

HttpReply Http(uint16_t port, const HttpCall& call, const std::string& from = "");

// One request over TLS that trusts only `caPem` and checks the name 127.0.0.1.
HttpReply Https(uint16_t port, const std::string& caPem, const HttpCall& call);

} // namespace server::testing
