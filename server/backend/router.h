// The REST backend's request handling without sockets: a request in, a response out, through
// a table of routes (method and path, with {name} segments). The listener, the tests and the
// fuzzer all drive the same Router; every failure leaves as one JSON shape,
// {"success": false, "message": "..."}, with a 4xx or 5xx status.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server::backend {

using Json = nlohmann::ordered_json;

// A JSON text read strictly: a member named twice in one object, at any depth, is refused (one
// reader would take the first, another the last), and every number keeps the text it was
// written as, so that money is read from its digits and never through a double.
struct JsonRead {
    Json value;
    // The text of each number that is not a whole number, by its JSON pointer ("/amount"); of
    // the first 256 such numbers only.
    std::unordered_map<std::string, std::string> numberTexts;
    // Empty when the text was read; else what is wrong, for a 400.
    std::string error;
};
JsonRead ReadJson(std::string_view text);

struct Request {
    std::string method; // upper case: GET, POST, PUT, ...
    std::string path;   // without the query
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string bearerToken; // from "Authorization: Bearer ..."; empty when there is none
    std::string peer;        // address:port of the client, for the log

    std::string Header(const std::string& lowerName) const;
};

struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers; // beside the content type

    static Response FromJson(const Json& body, int status = 200);
    static Response Error(int status, const std::string& message);
};

// Thrown by a handler (or the body readers below) for an answer other than success: the router
// turns it into the error shape. Any other exception is a 500 with a generic message.
struct HttpError : std::runtime_error {
    HttpError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

enum class Access {
    Public, // anyone
    Member, // a known bearer token: the call carries the user id
};

// One call of a route: the request, the {name} segments of its path, and the signed-in user.
class Call {
public:
    Call(const Request& request, std::map<std::string, std::string> params, std::string userId)
        : request(request), params(std::move(params)), userId(std::move(userId)) {}

    const Request& request;
    const std::map<std::string, std::string> params;
    const std::string userId; // empty on public routes

    // The body as a JSON object (read by ReadJson); a body that is not one is a 400.
    const Json& Body() const;
    // The number at `pointer` ("/amount") in the body as the client wrote it ("99.999999",
    // "1e2", "250"); nothing when there is no number there (or it is past the first 256
    // numbers that are not whole).
    std::optional<std::string> NumberText(const std::string& pointer) const;
    // A member of the body of the given type; a missing member or one of another type is a
    // 400 naming it. Texts longer than maxLength characters (UTF-8 code points) are a 400 too.
    std::string String(const std::string& key, size_t maxLength = 256) const;
    std::optional<std::string> OptionalString(const std::string& key, size_t maxLength = 256) const;

private:
    mutable std::optional<JsonRead> body_;
};

using Handler = std::function<Response(const Call&)>;

struct RouterLimits {
    size_t maxBodyBytes = 64 * 1024;
};

class Router {
public:
    // Answers whether a bearer token is known, and whose it is.
    using Authenticator = std::function<std::optional<std::string>(const std::string& token)>;
    // Where the router writes the detail of a 500 and other lines (one line each).
    using Log = std::function<void(const std::string&)>;

    explicit Router(RouterLimits limits = {}) : limits_(limits) {}

    void SetAuthenticator(Authenticator authenticate) { authenticate_ = std::move(authenticate); }
    void SetLog(Log log) { log_ = std::move(log); }
    const RouterLimits& Limits() const { return limits_; }

    // `pattern` is a path whose segments are literal or {name}; a literal segment beats a
    // {name} one where both match ("/tickets/create" over "/tickets/{id}").
    void Add(std::string method, std::string_view pattern, Handler handler, Access access = Access::Public);

    // Never throws: every failure is a response in the error shape.
    Response Handle(const Request& request) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments; // "{name}" for a parameter
        int literals = 0;
        Handler handler;
        Access access;
    };
    // The parameters when `route` matches the path's segments.
    static std::optional<std::map<std::string, std::string>> Match(const Route& route,
                                                                   const std::vector<std::string>& path);
    void Write(const std::string& line) const;

    RouterLimits limits_;
    std::vector<Route> routes_;
    Authenticator authenticate_;
    Log log_;
};

// The segments of a path ("/a/b/" gives a, b); empty segments are dropped.
std::vector<std::string> PathSegments(std::string_view path);
// Percent-decoding of a query string or path segment ('+' is a space in a query). Nothing when
// an escape is broken.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);
// A {name} segment of a path as its handler gets it: percent-decoded, valid UTF-8 and without
// NUL. Nothing otherwise, and the path matches no route (404): no handler, and no store, ever
// sees such a parameter.
std::optional<std::string> DecodePathParameter(std::string_view segment);
std::map<std::string, std::string> ParseQuery(std::string_view query);

} // namespace server::backend
