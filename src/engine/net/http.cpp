#include "engine/net/http.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <curl/curl.h>

#include "engine/core/engine.h"
#include "engine/io/image.h"
#include "engine/io/log.h"
#include "engine/io/settings.h"
#include "engine/net/outside_clock.h"

namespace engine {

namespace {

constexpr long MAX_REDIRECTS = 10;
constexpr size_t MAX_REASON_CHARS = 64;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Header text must not carry line breaks: a token or an id with "\r\n" in it would let
// whoever wrote it add headers of their own.
bool IsSafeHeaderText(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool IsValidHeaderName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 32 && u < 127 && c != ':';
    });
}

bool IsValidMethod(std::string_view method) {
    return !method.empty() && method.size() <= 16 &&
           std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool HasHeader(const HttpRequest& request, std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& header) { return EqualsNoCase(header.first, name); });
}

void DropHeader(HttpRequest& request, std::string_view name) {
    std::erase_if(request.headers, [&](const auto& header) { return EqualsNoCase(header.first, name); });
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Scheme, host and port of an absolute URL, lower case, with the scheme's port when none is
// written. Empty host when the URL has none.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

Origin OriginOf(std::string_view url) {
    Origin o;
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return o;
    o.scheme = Lower(url.substr(0, colon));
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return o;
        o.host = Lower(authority.substr(1, close - 1));
        if (authority.substr(close + 1, 1) == ":") port = authority.substr(close + 2);
    } else {
        const size_t portColon = authority.rfind(':');
        o.host = Lower(authority.substr(0, portColon));
        if (portColon != std::string_view::npos) port = authority.substr(portColon + 1);
    }
    o.port = !port.empty() ? std::string(port) : o.scheme == "https" ? "443" : "80";
    return o;
}

// Why plain http to `host` is refused, for the log and the caller.
std::string PlainRefusal(const std::string& host) {
    return "plain http to " + host +
           " would send the request, and any token in it, unencrypted; only loopback hosts may "
           "use it unless the setting allow-insecure-http is true";
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The reason phrase of a status line ("HTTP/1.1 401 Unauthorized" -> "Unauthorized"), kept to
// plain printable text because it comes from the server.
std::string ReasonOf(std::string_view statusLine) {
    size_t sp = statusLine.find(' ');
    if (sp == std::string_view::npos) return {};
    sp = statusLine.find(' ', sp + 1);
    if (sp == std::string_view::npos) return {};
    std::string reason;
    for (const char c : statusLine.substr(sp + 1)) {
        if (c == '\r' || c == '\n') break;
        if (c >= 32 && c < 127) reason.push_back(c);
        if (reason.size() == MAX_REASON_CHARS) break;
    }
    while (!reason.empty() && reason.back() == ' ')
        reason.pop_back();
    return reason;
}

struct Transfer {
    uint64_t id = 0;
    HttpRequest request; // as the current hop sends it
    HttpTrust trust;
    int redirects = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::string requestBody; // libcurl reads it in place, so it lives as long as the transfer
    size_t maxBodyBytes = 0;
    bool overLimit = false;
    double deadline = std::numeric_limits<double>::infinity();
    std::string statusLine;
    HttpResponse response;
    std::shared_ptr<AsyncState<HttpResponse>> state;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() { Release(); }
    void Release() {
        if (easy) curl_easy_cleanup(easy);
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
        easy = nullptr;
        mime = nullptr;
        headers = nullptr;
    }
};

bool Configure(Transfer& t);

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response.body.size() + n > t->maxBodyBytes) {
        t->overLimit = true;
        return 0; // makes libcurl stop with a write error
    }
    t->response.body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // Every response of a redirect chain starts with its status line; the last one counts.
    if (line.substr(0, 5) == "HTTP/") t->statusLine.assign(line.substr(0, 256));
    return size * count;
}

// The transfers of one engine, polled by its frame loop. Owned by that engine's frame
// service, so it goes away with the engine; requests hold it weakly.
class HttpClient {
public:
    explicit HttpClient(Engine& engine) : engine(engine), multi(curl_multi_init()) {}
    ~HttpClient() {
        for (auto& [id, t] : transfers)
            curl_multi_remove_handle(multi, t->easy);
        transfers.clear();
        curl_multi_cleanup(multi);
    }
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void Add(std::unique_ptr<Transfer> t) {
        t->id = nextId++;
        curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
        curl_multi_add_handle(multi, t->easy);
        transfers.emplace(t->id, std::move(t));
    }

    uint64_t NextId() const { return nextId; }

    void Cancel(uint64_t id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return;
        curl_multi_remove_handle(multi, it->second->easy);
        transfers.erase(it);
    }

    void Poll() {
        if (transfers.empty()) return;
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (t) Finish(*t, msg->data.result);
        }
        // A reply that arrived counts even when the deadline passed in the same frame.
        const double now = OutsideNow(engine);
        std::vector<uint64_t> late;
        for (auto& [id, t] : transfers)
            if (now >= t->deadline) late.push_back(id);
        for (const uint64_t id : late)
            TimeOut(*transfers.at(id));
    }

    void Wait(double seconds) {
        const int ms = static_cast<int>(std::clamp(seconds, 0.0, 60.0) * 1000.0);
        curl_multi_poll(multi, nullptr, 0, ms, nullptr);
    }

    size_t Count() const { return transfers.size(); }

private:
    void Finish(Transfer& t, CURLcode code) {
        HttpResponse& r = t.response;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
        const bool redirect =
            r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308;
        if (code == CURLE_OK && !t.overLimit && redirect) {
            const char* location = nullptr;
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
            if (location != nullptr) {
                Redirect(t, std::string(location));
                return;
            }
        }
        if (t.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = HTTP_TOO_LARGE_ERROR;
            r.detail = "the reply is larger than " + std::to_string(t.maxBodyBytes) + " bytes";
            r.body.clear();
        } else if (code != CURLE_OK) {
            r.error = curl_easy_strerror(code);
            r.detail = t.errorBuffer[0] ? std::string(t.errorBuffer) : r.error;
        } else if (r.status >= 400) {
            const std::string reason = ReasonOf(t.statusLine);
            r.error = "HTTP " + std::to_string(r.status) + (reason.empty() ? "" : " " + reason);
            r.detail = r.error;
        }
        Complete(t.id);
    }

    // The next hop of a redirect: a fresh handle for the new URL, the method and body as the
    // status says, the same deadline. Fails the request where following would be unsafe.
    void Redirect(Transfer& t, std::string location) {
        HttpResponse& r = t.response;
        HttpRequest next = t.request;
        const Origin from = OriginOf(next.url);
        const Origin to = OriginOf(location);
        std::string refusal;
        std::string_view error = HTTP_REDIRECT_REFUSED_ERROR;
        const bool keepsMethod = r.status == 307 || r.status == 308;
        if (t.redirects >= MAX_REDIRECTS) {
            error = curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS);
            refusal = "more than " + std::to_string(MAX_REDIRECTS) + " redirects";
        } else if ((to.scheme != "http" && to.scheme != "https") || to.host.empty()) {
            refusal = "a redirect to something other than an http or https URL";
        } else if (from.scheme == "https" && to.scheme == "http") {
            error = HTTP_PLAIN_REFUSED_ERROR;
            refusal = "a redirect from https down to plain http";
        } else if (to.scheme == "http" && !t.trust.allowInsecureHttp && !IsLoopbackHost(to.host)) {
            error = HTTP_PLAIN_REFUSED_ERROR;
            refusal = PlainRefusal(to.host);
        } else if (!keepsMethod && next.method == "POST") {
            // What browsers do: the POST becomes a GET of the new place, without its body.
            next.method = "GET";
            next.body.clear();
            next.form.clear();
            DropHeader(next, "Content-Type");
        } else if (!keepsMethod && next.method != "GET" && next.method != "HEAD") {
            refusal = "a " + std::to_string(r.status) + " would send the " + next.method +
                      " on without its body; only 307 and 308 keep it";
        }
        if (!refusal.empty()) {
            r.error = error;
            r.detail = refusal + " (to " + location + ")";
            Log::Warning("[Http] " + r.error + ": " + r.detail);
            Complete(t.id);
            return;
        }
        // Credentials are for the origin they were given to.
        if (!(from == to)) {
            DropHeader(next, "Authorization");
            DropHeader(next, "Cookie");
        }
        next.url = std::move(location);

        curl_multi_remove_handle(multi, t.easy);
        t.Release();
        t.request = std::move(next);
        t.redirects += 1;
        t.statusLine.clear();
        t.overLimit = false;
        t.errorBuffer[0] = '\0';
        r = HttpResponse{};
        t.easy = curl_easy_init();
        if (t.easy == nullptr || !Configure(t)) {
            r.error = HTTP_BAD_REQUEST_ERROR;
            r.detail = "the transport refused the redirect to " + t.request.url;
            Complete(t.id);
            return;
        }
        curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
        curl_multi_add_handle(multi, t.easy);
    }

    void TimeOut(Transfer& t) {
        HttpResponse& r = t.response;
        if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
        r.error = HTTP_TIMEOUT_ERROR;
        r.detail = "no complete reply before the time-out";
        Complete(t.id);
    }

    void Complete(uint64_t id) {
        auto it = transfers.find(id);
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers.erase(it);
        if (t->easy) curl_multi_remove_handle(multi, t->easy);
        t->state->onCancel = nullptr;
        t->state->Complete(std::move(t->response));
    }

    Engine& engine;
    CURLM* multi;
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers;
    uint64_t nextId = 1;
};

std::shared_ptr<HttpClient> ClientFor(Engine& engine, bool create) {
    // Weak entries: the engine's frame service owns the client, and an engine created later
    // at the same address finds the old entry expired.
    static std::map<Engine*, std::weak_ptr<HttpClient>> clients;
    std::erase_if(clients, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = clients.find(&engine); it != clients.end()) return it->second.lock();
    if (!create) return nullptr;
    GlobalInit();
    auto client = std::make_shared<HttpClient>(engine);
    engine.AddFrameService([client] { client->Poll(); });
    clients[&engine] = client;
    return client;
}

Async<HttpResponse> Failed(std::string_view error, std::string detail) {
    HttpResponse r;
    r.error = error;
    r.detail = std::move(detail);
    return Async<HttpResponse>::Ready(std::move(r));
}

std::string ExtraCaFileSetting() {
    return Settings::Current().caFile;
}

// Method and body, form, headers and the transport's rules for the transfer's current hop.
// False on a libcurl refusal.
bool Configure(Transfer& t) {
    const HttpRequest& request = t.request;
    CURL* e = t.easy;
    bool ok = curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()) == CURLE_OK;

    // Method and body.
    const bool sendsBody = !request.body.empty() || request.method == "POST" || request.method == "PUT";
    if (request.method == "GET" && request.form.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.form.empty() && sendsBody) {
            t.requestBody = request.body;
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.requestBody.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.requestBody.c_str());
        }
    }

    // Multipart form: the parts' bytes are copied by libcurl.
    if (!request.form.empty()) {
        t.mime = curl_mime_init(e);
        for (const FormPart& p : request.form) {
            curl_mimepart* part = curl_mime_addpart(t.mime);
            curl_mime_name(part, p.name.c_str());
            curl_mime_data(part, p.data.data(), p.data.size());
            if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
            if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
    }

    // Headers: the caller's, and nothing libcurl would add on its own: no "Accept: */*", no
    // "Expect: 100-continue" (a second round trip, and a stall on servers that ignore it) and
    // no form content type on a body whose type the caller did not name.
    for (const auto& [name, value] : request.headers)
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    if (!HasHeader(request, "Accept")) t.headers = curl_slist_append(t.headers, "Accept:");
    t.headers = curl_slist_append(t.headers, "Expect:");
    if (request.form.empty() && sendsBody && !HasHeader(request, "Content-Type"))
        t.headers = curl_slist_append(t.headers, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

    // Transport: main-thread friendly, one hop per handle (redirects are ours to follow, so
    // that method, body and headers change the way they must), the hop's scheme only,
    // certificates and host names verified, bodies bounded.
    const HttpTrust& trust = t.trust;
    const char* schemes = StartsWithNoCase(request.url, "http://") ? "http" : "https";
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, schemes) == CURLE_OK;
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The system store stays in use through its directory; the file adds the deployment's CA.
    if (!trust.extraCaFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, trust.extraCaFile.c_str());
    t.maxBodyBytes = request.maxBodyBytes;
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    return ok;
}

} // namespace

bool IsLoopbackHost(std::string_view host) {
    std::string h = Lower(host);
    if (!h.empty() && h.back() == '.') h.pop_back(); // "localhost." is the same name
    if (h == "localhost") return true;
    unsigned char v4[4];
    if (inet_pton(AF_INET, h.c_str(), v4) == 1) return v4[0] == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, h.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool PlainTransportAllowed(std::string_view host) {
    return IsLoopbackHost(host) || Settings::Current().allowInsecureHttp;
}

HttpTrust CurrentHttpTrust() {
    HttpTrust trust;
    trust.allowInsecureHttp = Settings::Current().allowInsecureHttp;
    trust.extraCaFile = ExtraCaFileSetting();
    return trust;
}

Async<HttpResponse> Http::Send(HttpRequest request) {
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        Log::Error("[Http] Send without an engine: " + request.url);
        return Failed(HTTP_BAD_REQUEST_ERROR, "no engine to run the request");
    }

    // Refuse what must never reach the wire.
    const HttpTrust trust = CurrentHttpTrust();
    const Origin origin = OriginOf(request.url);
    if ((origin.scheme != "http" && origin.scheme != "https") || origin.host.empty())
        return Failed(HTTP_BAD_REQUEST_ERROR, "not an http or https URL");
    if (origin.scheme == "http" && !trust.allowInsecureHttp && !IsLoopbackHost(origin.host)) {
        Log::Warning("[Http] " + std::string(HTTP_PLAIN_REFUSED_ERROR) + ": " + PlainRefusal(origin.host));
        return Failed(HTTP_PLAIN_REFUSED_ERROR, PlainRefusal(origin.host));
    }
    if (!IsValidMethod(request.method) || !IsSafeHeaderText(request.url))
        return Failed(HTTP_BAD_REQUEST_ERROR, "bad method or URL");
    for (const auto& [name, value] : request.headers)
        if (!IsValidHeaderName(name) || !IsSafeHeaderText(value))
            return Failed(HTTP_BAD_REQUEST_ERROR, "header '" + name + "' cannot be sent");

    // Build the transfer and hand it to the engine's client.
    std::shared_ptr<HttpClient> client = ClientFor(*engine, true);
    auto t = std::make_unique<Transfer>();
    const double timeout = request.timeoutSeconds;
    t->request = std::move(request);
    t->trust = trust;
    t->easy = curl_easy_init();
    if (t->easy == nullptr || !Configure(*t))
        return Failed(HTTP_BAD_REQUEST_ERROR, "the transport refused the request");
    if (timeout > 0) t->deadline = OutsideNow(*engine) + timeout;

    auto state = std::make_shared<AsyncState<HttpResponse>>();
    std::weak_ptr<HttpClient> weak = client;
    const uint64_t id = client->NextId();
    state->onCancel = [weak, id] {
        if (auto c = weak.lock()) c->Cancel(id);
    };
    t->state = state;
    client->Add(std::move(t));
    return Async<HttpResponse>(state);
}

HttpRequest Http::PictureRequest(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.maxBodyBytes = ImageLimits{}.maxInputBytes;
    return request;
}

size_t Http::ActiveCount(Engine& engine) {
    auto client = ClientFor(engine, false);
    return client ? client->Count() : 0;
}

void Http::WaitForActivity(Engine& engine, double seconds) {
    if (auto client = ClientFor(engine, false)) client->Wait(seconds);
}

} // namespace engine
