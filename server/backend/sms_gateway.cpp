// Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include "backend/sms_gateway.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <vector>

namespace server::backend {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// ---- Settings ----

struct GatewayUrl {
    bool tls = false;
    std::string host; // without the brackets of an IPv6 address
    std::string port;
    std::string target; // path and query, with the placeholders still in
    // "host", "host:8443", "[::1]:8080": the Host header.
    std::string Authority() const {
        // Only an IPv6 host can hold a colon here, because ParseUrl cuts an unbracketed host at
        // its first one. The brackets it removed come back, so that the port stays
        // distinguishable.
        const bool v6 = host.find(':') != std::string::npos;
        const bool usual = port == (tls ? "443" : "80");
        return (v6 ? "[" + host + "]" : host) + (usual ? "" : ":" + port);
    }
    std::string Origin() const { return std::string(tls ? "https://" : "http://") + Authority(); }
};

bool Loopback(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    return !ec && address.is_loopback();
}

// "https://host[:port][/path[?query]]"; credentials in the URL are refused (they belong in a
// header, from the secret).
std::optional<GatewayUrl> ParseUrl(const std::string& url, std::string& why) {
    GatewayUrl out;
    std::string rest;
    if (url.rfind("https://", 0) == 0) {
        out.tls = true;
        rest = url.substr(8);
    } else if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else {
        why = "sms.url must start with https://";
        return std::nullopt;
    }
    // A query may follow the host directly: "h.example?x=1" gives the authority "h.example" and
    // the target "?x=1", which becomes "/?x=1" because a request target has to start with a slash.
    const size_t slash = rest.find_first_of("/?");
    const std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (out.target.front() == '?') out.target.insert(0, "/");
    if (authority.find('@') != std::string::npos) {
        why = "sms.url may not hold a user or password: put them in a header with {secret}";
        return std::nullopt;
    }
    std::string portText;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            why = "sms.url has a broken IPv6 address";
            return std::nullopt;
        }
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                why = "sms.url has a broken IPv6 address";
                return std::nullopt;
            }
            portText = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    const bool hostOk =
        !out.host.empty() && std::all_of(out.host.begin(), out.host.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '.' || c == '-' || c == ':';
        });
    // The order matters: the length and digit checks run before std::stoi, so it can neither throw
    // nor overflow. An empty port passes and takes the scheme's default below; "0" and "70000" are
    // refused.
    const bool portOk =
        portText.size() <= 5 &&
        std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); }) &&
        (portText.empty() || (std::stoi(portText) > 0 && std::stoi(portText) <= 65535));
    if (!hostOk || !portOk) {
        why = "sms.url has no usable host and port";
        return std::nullopt;
    }
    out.port = portText.empty() ? (out.tls ? "443" : "80") : portText;
    // The filled request may carry the code and the secret, so unencrypted HTTP is accepted only
    // when it stays on this host.
    if (!out.tls && !Loopback(out.host)) {
        why = "sms.url must be https:// (plain http only to this machine)";
        return std::nullopt;
    }
    return out;
}

// Three states: not present (no "sms" member, or null), present with a problem text, and present
// with an empty problem. The URL and headers are to be used in the last state only.
struct GatewaySettings {
    bool present = false;
    std::string problem; // set when present but unusable
    GatewayUrl url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json";
    std::string secretEnv = "RUVI_SMS_SECRET";
};

bool HeaderName(const std::string& name) {
    static constexpr std::string_view SPECIALS = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || SPECIALS.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

GatewaySettings ReadSettings(const Json& root) {
    GatewaySettings s;
    const auto sms = root.find("sms");
    if (sms == root.end() || sms->is_null()) return s;
    s.present = true;
    // False only for a value of the wrong type. A missing or null member returns true and leaves
    // `into` untouched, which is how the defaults of GatewaySettings survive.
    auto text = [&](const char* key, std::string& into) {
        const auto it = sms->find(key);
        if (it == sms->end() || it->is_null()) return true;
        if (!it->is_string()) return false;
        into = it->get<std::string>();
        return true;
    };
    std::string url;
    if (!sms->is_object() || !text("url", url) || !text("body", s.body) ||
        !text("contentType", s.contentType) || !text("secretEnv", s.secretEnv)) {
        s.problem = "sms must be an object of texts (url, body, contentType, secretEnv) and headers";
        return s;
    }
    if (url.empty()) {
        s.problem = "sms.url is missing";
        return s;
    }
    // On failure ParseUrl has already written its reason into s.problem, so returning s is enough
    // to report it.
    const auto parsed = ParseUrl(url, s.problem);
    if (!parsed) return s;
    s.url = *parsed;
    if (const auto headers = sms->find("headers"); headers != sms->end() && !headers->is_null()) {
        if (!headers->is_object()) {
            s.problem = "sms.headers must be an object of names and texts";
            return s;
        }
        for (const auto& [name, value] : headers->items()) {
            if (!HeaderName(name) || !value.is_string()) {
                s.problem = "sms.headers must be an object of names and texts";
                return s;
            }
            s.headers.emplace_back(name, value.get<std::string>());
        }
    }
    if (s.secretEnv.empty()) s.secretEnv = "RUVI_SMS_SECRET";
    return s;
}

// ---- Filling the templates ----

enum class Escape { None, Json, Form };

// Picks the escaping from the media type with parameters, spaces and letter case ignored:
// "Application/JSON; charset=utf-8" and "application/vnd.api+json" both give Json. An unlisted
// type gets its values unescaped.
Escape EscapeFor(const std::string& contentType) {
    std::string type;
    for (const char c : contentType.substr(0, contentType.find(';')))
        if (c != ' ') type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type == "application/json" || (type.size() > 5 && type.compare(type.size() - 5, 5, "+json") == 0))
        return Escape::Json;
    if (type == "application/x-www-form-urlencoded") return Escape::Form;
    return Escape::None;
}

std::string Escaped(const std::string& value, Escape how) {
    if (how == Escape::None) return value;
    if (how == Escape::Json) {
        // Dumping the value as a JSON string does the escaping; the outer quotes are then cut off,
        // since the template supplies its own. A value a"b is dumped as "a\"b" and comes back as
        // a\"b.
        const std::string quoted = Json(value).dump();
        return quoted.substr(1, quoted.size() - 2);
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : value) {
        // Unreserved URL characters pass and every other byte becomes %XX from its high and low
        // four bits: '+' is 0x2B, so a phone starting "+91" is sent as "%2B91". A space becomes
        // "%20", not '+'.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// The secret stays empty unless a template asks for it; SendCode makes sure it is filled before
// Fill can meet {secret}.
struct Values {
    std::string phone, code;
    std::optional<std::string> secret;
};

bool UsesSecret(const std::string& text) {
    return text.find("{secret}") != std::string::npos;
}

// One pass: a value that itself holds "{code}" is not filled again.
std::string Fill(const std::string& pattern, const Values& values, Escape how) {
    std::string out;
    for (size_t at = 0; at < pattern.size();) {
        const size_t open = pattern.find('{', at);
        if (open == std::string::npos) {
            out.append(pattern, at, std::string::npos);
            break;
        }
        out.append(pattern, at, open - at);
        const std::string_view rest = std::string_view(pattern).substr(open);
        if (rest.rfind("{phone}", 0) == 0) {
            out += Escaped(values.phone, how);
            at = open + 7;
        } else if (rest.rfind("{code}", 0) == 0) {
            out += Escaped(values.code, how);
            at = open + 6;
        } else if (rest.rfind("{secret}", 0) == 0) {
            out += Escaped(values.secret.value_or(""), how);
            at = open + 8;
        } else {
            // A brace that opens no known placeholder is copied and the scan resumes one character
            // later. JSON templates depend on this: in {"to":"{phone}"} the first brace is kept as
            // text and the second one is filled.
            out += '{';
            at = open + 1;
        }
    }
    return out;
}

// ---- The exchange ----

struct Outcome {
    // Talk sets this only after a full response header has arrived, so 0 also covers a failed
    // lookup, connection or handshake.
    int status = 0;    // the gateway's answer; 0 when none came
    std::string error; // why none came
};

// Runs the exchange in order: resolve, connect, TLS handshake if there is one, write, read the
// header. A failing step throws out of the coroutine into the completion handler in Exchange. The
// references stay valid because Exchange does not return before its io.run() has finished.
template <class Stream>
asio::awaitable<void> Talk(Stream& stream, tcp::resolver& resolver, const GatewayUrl& url,
                           http::request<http::string_body>& request, Outcome& out) {
    const auto endpoints = co_await resolver.async_resolve(url.host, url.port, asio::use_awaitable);
    co_await beast::get_lowest_layer(stream).async_connect(endpoints, asio::use_awaitable);
    // A plain tcp_stream has no handshake member, so this has to be decided at compile time for
    // the template to build with both stream types.
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>)
        co_await stream.async_handshake(ssl::stream_base::client, asio::use_awaitable);
    co_await http::async_write(stream, request, asio::use_awaitable);
    // The status is all that counts; the body (which may echo the code) is never read.
    beast::flat_buffer buffer;
    http::response_parser<http::empty_body> parser;
    co_await http::async_read_header(stream, buffer, parser, asio::use_awaitable);
    out.status = parser.get().result_int();
}

// Turns the coroutine into a blocking call with one deadline for the whole exchange, not one per
// step. The coroutine and the timer share the caller's io_context, which only this thread runs, so
// the flags they both touch need no lock.
template <class Stream>
Outcome Exchange(asio::io_context& io, Stream& stream, const GatewayUrl& url,
                 http::request<http::string_body>& request, int timeoutMs) {
    Outcome out;
    tcp::resolver resolver(io);
    asio::steady_timer deadline(io, std::chrono::milliseconds(timeoutMs));
    bool finished = false, late = false;
    deadline.async_wait([&](const boost::system::error_code& ec) {
        // An error code means the timer was cancelled. `finished` covers the other order, where
        // the timer had already expired and its handler was queued when the coroutine ended.
        if (ec || finished) return;
        late = true;
        // Whichever step is pending is made to fail: the resolver during the lookup, the socket
        // afterwards. Talk then throws, and its completion handler runs as for any other failure.
        resolver.cancel();
        boost::system::error_code ignored;
        beast::get_lowest_layer(stream).socket().close(ignored);
    });
    asio::co_spawn(io, Talk(stream, resolver, url, request, out), [&](std::exception_ptr e) {
        finished = true;
        // Without this, io.run() would stay busy until the deadline even after a quick answer.
        deadline.cancel();
        if (!e) return;
        try {
            std::rethrow_exception(e);
        } catch (const boost::system::system_error& failure) {
            out.error = failure.code().message();
        } catch (const std::exception& failure) {
            out.error = failure.what();
        }
    });
    io.run();
    // Replaces the bare cancellation error that the timer caused with a readable one: 5000 gives
    // "5 s", 1500 gives "1500 ms". A status that had already been read is kept as the answer.
    if (late && out.status == 0)
        out.error = "no answer within " + (timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s"
                                                                 : std::to_string(timeoutMs) + " ms");
    return out;
}

// Builds the stream that the URL needs and runs the exchange on it. Trouble before any connection
// goes into setupError and returns a default Outcome with status 0, so the caller has to look at
// setupError first.
Outcome Post(const GatewayUrl& url, http::request<http::string_body>& request,
             const SmsGatewayOptions& options, std::string& setupError) {
    asio::io_context io;
    if (!url.tls) {
        beast::tcp_stream stream(io);
        return Exchange(io, stream, url, request, options.timeoutMs);
    }
    ssl::context tls(ssl::context::tls_client);
    boost::system::error_code ec;
    tls.set_default_verify_paths(ec);
    if (!options.extraCaPem.empty())
        tls.add_certificate_authority(asio::buffer(options.extraCaPem.data(), options.extraCaPem.size()), ec);
    if (ec) {
        setupError = "its certificate authorities could not be loaded: " + ec.message();
        return {};
    }
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    // Has the handshake fail unless the certificate chain leads to one of the authorities loaded
    // above; the callback set further down adds the check of the host name.
    tls.set_verify_mode(ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    boost::system::error_code notAddress;
    // Used only as a test: the error is set when the host is not an IP literal, that is, when it
    // is a name.
    asio::ip::make_address(url.host, notAddress);
    // SNI names a host; an address is not sent as a name.
    if (notAddress && !SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str())) {
        setupError = "the TLS host name could not be set";
        return {};
    }
    // A valid chain alone would accept any site's certificate, so this also requires the
    // certificate to be issued for the configured host. It must be in place before Exchange starts
    // the handshake.
    stream.set_verify_callback(ssl::host_name_verification(url.host));
    return Exchange(io, stream, url, request, options.timeoutMs);
}

std::optional<std::string> ProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

} // namespace

GatewaySmsSender::GatewaySmsSender(SettingsFile& settings, std::function<void(const std::string&)> log,
                                   SmsGatewayOptions options)
    : settings_(settings), log_(std::move(log)), options_(std::move(options)) {
    // A caller may pass its own lookup in the options; the process environment is the default, so
    // SendCode can call it without testing for an empty function.
    if (!options_.environment) options_.environment = ProcessEnvironment;
}

// Gives the origin of a usable gateway, or an empty text when there is none. Only settings that
// are present but wrong are logged; absent ones return silently.
std::string GatewaySmsSender::Gateway() {
    const GatewaySettings s = ReadSettings(*settings_.Current());
    if (s.present && !s.problem.empty()) log_("[Backend] SMS gateway not usable: " + s.problem);
    return s.present && s.problem.empty() ? s.url.Origin() : std::string();
}

// Reads the settings anew for each code, so an edit to the file counts from the next one. It then
// checks them, fetches the secret, fills the templates, posts once and judges the status. There is
// no second attempt: every check that fails ends in the same HttpError.
void GatewaySmsSender::SendCode(const std::string& phone, const std::string& code) {
    const GatewaySettings s = ReadSettings(*settings_.Current());
    // Always throws, so the code after a call to it may rely on the check that was made. It logs
    // the origin and not the target, which may hold the phone, code or secret once filled.
    const auto fail = [&](const std::string& why) {
        log_("[Backend] SMS gateway" + (s.url.host.empty() ? std::string() : " " + s.url.Origin()) + ": " +
             why + "; the code was not sent");
        throw HttpError(503, SMS_NOT_SENT);
    };
    if (!s.present) fail("none is set (\"sms\" in backend.json)");
    if (!s.problem.empty()) fail(s.problem);

    Values values{phone, code, std::nullopt};
    // Looks at the same three places that are filled below: target, body and header values. A
    // gateway that needs no secret therefore works without the environment variable.
    bool secretUsed = UsesSecret(s.url.target) || UsesSecret(s.body);
    for (const auto& [name, value] : s.headers)
        secretUsed = secretUsed || UsesSecret(value);
    if (secretUsed) {
        values.secret = options_.environment(s.secretEnv);
        if (!values.secret || values.secret->empty())
            fail("{secret} is used but " + s.secretEnv + " is not set");
    }

    // Values are percent-encoded in the target whatever the content type, so that a '&' or '+' in
    // one cannot change the query. 11 stands for HTTP/1.1.
    http::request<http::string_body> request(http::verb::post, Fill(s.url.target, values, Escape::Form), 11);
    request.set(http::field::host, s.url.Authority());
    request.set(http::field::user_agent, "ruvi-server");
    request.set(http::field::connection, "close");
    request.set(http::field::content_type, s.contentType);
    // Set after the built-in headers, so a configured one with the same name, such as User-Agent,
    // replaces it. Values go in unescaped, which is why line breaks are looked for after filling.
    for (const auto& [name, pattern] : s.headers) {
        const std::string value = Fill(pattern, values, Escape::None);
        // A line break would start a header of its own.
        if (value.find_first_of("\r\n") != std::string::npos)
            fail("the header " + name + " holds a line break");
        request.set(name, value);
    }
    request.body() = Fill(s.body, values, EscapeFor(s.contentType));
    // Has to follow the body, because it derives Content-Length from it.
    request.prepare_payload();

    std::string setupError;
    const Outcome answer = Post(s.url, request, options_, setupError);
    if (!setupError.empty()) fail(setupError);
    if (answer.status == 0) fail(answer.error.empty() ? "no answer" : answer.error);
    // Redirects are not followed, so a 302 counts as a failure like a 400 or a 500.
    if (answer.status < 200 || answer.status > 299) fail("answered HTTP " + std::to_string(answer.status));
    log_("[Backend] SMS gateway " + s.url.Origin() + " took a code (HTTP " + std::to_string(answer.status) +
         ")");
}

} // namespace server::backend
