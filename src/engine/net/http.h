// HTTP requests for routines: `HttpResponse reply = co_await Http::Send(request);`. Transfers
// run on libcurl's multi interface, polled once per frame on the main thread, so nothing
// blocks a frame. A routine that is destroyed while it waits cancels its transfer, and no
// code of it runs afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class Engine;

// One part of a multipart form. A part with a file name is sent as a file.
struct FormPart {
    std::string name;
    std::string data;
    std::string fileName;
    std::string contentType;
};

struct HttpRequest {
    static constexpr size_t DEFAULT_MAX_BODY_BYTES = 8u << 20;

    std::string method = "GET";
    std::string url; // absolute, http or https
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;           // sent as is when not empty, or for POST and PUT
    std::vector<FormPart> form; // when not empty, the request is a multipart form instead
    // Seconds for the whole request, redirects included, on the engine's outside clock
    // (engine/net/outside_clock.h); 0 waits as long as the transport does.
    double timeoutSeconds = 0;
    // A reply body over this is cut off and the request fails, so a hostile server cannot
    // fill memory.
    size_t maxBodyBytes = DEFAULT_MAX_BODY_BYTES;
};

struct HttpResponse {
    long status = 0;    // the final status after redirects; 0 when no reply came
    std::string body;   // what arrived, also for error statuses and cut-off replies
    std::string error;  // short description of the failure; empty on success
    std::string detail; // the transport's longer account of the failure, for logs
    bool ok() const { return error.empty(); }
};

// Plain http (and ws) carries the bearer token unencrypted, so it is for loopback hosts
// (127.0.0.0/8, ::1, localhost) and, elsewhere, only when the setting "allow-insecure-http"
// is on. The host is given without brackets or port.
bool IsLoopbackHost(std::string_view host);
bool PlainTransportAllowed(std::string_view host);

// Who is trusted: plain http as above, and the extra CA file of a private deployment (the
// "ca-file" setting) next to the system's store.
struct HttpTrust {
    bool allowInsecureHttp = false;
    std::string extraCaFile;
};
HttpTrust CurrentHttpTrust();

class Http {
public:
    // Starts the transfer on the current engine at once. The result is ready in the frame in
    // which the transport completes, or when the time-out has passed. Success means a complete
    // reply with a status below 400; everything else fails. Redirects are followed: 307 and
    // 308 keep the method and body, 301, 302 and 303 turn a POST into a GET without its body
    // and content type, and one that would drop a PUT's body fails the request. The
    // Authorization header does not follow a redirect to another origin.
    static Async<HttpResponse> Send(HttpRequest request);

    // A GET of a picture named by an absolute URL, with the size limit of untrusted images.
    static HttpRequest PictureRequest(std::string url);

    // Transfers in flight on the engine (0 when it has none).
    static size_t ActiveCount(Engine& engine);
    // Blocks up to `seconds` until a transfer of the engine has something to do. For command
    // line tools that tick a real clock; the frame loop itself never waits.
    static void WaitForActivity(Engine& engine, double seconds);
};

// The descriptions that come from our side of the transport rather than from libcurl.
inline constexpr std::string_view HTTP_TIMEOUT_ERROR = "Timeout was reached";
inline constexpr std::string_view HTTP_TOO_LARGE_ERROR = "Reply body too large";
inline constexpr std::string_view HTTP_PLAIN_REFUSED_ERROR = "Plain HTTP not allowed";
inline constexpr std::string_view HTTP_BAD_REQUEST_ERROR = "Malformed request";
inline constexpr std::string_view HTTP_REDIRECT_REFUSED_ERROR = "Redirect not followed";

} // namespace engine
