/*
 * Checks the HTTP client against small local servers while the engine is stepped by hand. A
 * Fetcher's routine awaits Http::Send and is suspended; stepping the engine lets the transfer
 * finish and resumes the routine, which stores the reply for the test. Failures arrive as an error
 * text in that reply, not as exceptions. Settings and the clock behind time-outs are shared state
 * that some tests replace, and a transfer ends early when the routine waiting for it is destroyed.
 */
#include "engine/net/http.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "engine/io/settings.h"
#include "engine/net/outside_clock.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "temp_dir.h"

using namespace engine;
using ruvi_test::PumpUntil;
using ruvi_test::TestHttpServer;

namespace {

// Sends one request from a routine and keeps what came back.
struct Fetcher : Component {
    int completions = 0;
    bool afterAwaitRan = false;
    HttpResponse reply;

    // The request is taken by value because the routine outlives the call that starts it; a
    // reference could dangle once the routine is suspended.
    Routine Fetch(HttpRequest request) {
        reply = co_await Http::Send(std::move(request));
        // Stays false if the routine is destroyed while it waits, which is how the cancellation
        // test knows it was not resumed.
        afterAwaitRan = true;
        // A count and not a flag, so that a second completion would show.
        ++completions;
    }
};

class HttpTest : public ruvi_test::EngineTest {
protected:
    Fetcher* Start(HttpRequest request, const std::string& name = "Fetcher") {
        // A separate object per request lets several run side by side and lets a test hide or
        // destroy one alone. The pointer returned is valid only as long as that object exists.
        auto* f = eng->CreateObject(name)->AddComponent<Fetcher>();
        f->StartRoutine(f->Fetch(std::move(request)));
        return f;
    }
    HttpResponse Run(HttpRequest request) {
        Fetcher* f = Start(std::move(request));
        // EXPECT is used because ASSERT needs a function that returns nothing. If the wait fails,
        // the reply returned is still the default one.
        EXPECT_TRUE(PumpUntil(*eng, [f] { return f->completions > 0; }));
        return f->reply;
    }
    static HttpRequest Request(std::string method, std::string url) {
        HttpRequest r;
        r.method = std::move(method);
        r.url = std::move(url);
        return r;
    }
};

// Installs settings for one test and puts the previous ones back.
class ScopedSettings {
public:
    // The current settings are copied in the initializer, before the body replaces them; the other
    // order would save the new ones.
    explicit ScopedSettings(const Settings& s) : previous(Settings::Current()) { Settings::Install(s); }
    ~ScopedSettings() { Settings::Install(previous); }

private:
    Settings previous;
};

} // namespace

TEST_F(HttpTest, MethodsBodiesAndHeadersReachTheServerAsSent) {
    TestHttpServer server;
    for (const char* method : {"GET", "POST", "PUT"})
        server.Reply(method, "/echo", 200, "{\"ok\":true}");
    ASSERT_TRUE(server.Start());

    struct Case {
        const char* method;
        const char* body;
        const char* contentType; // empty: the request names none
    };
    const Case cases[] = {
        {"GET", "", ""},
        {"POST", "{\"phoneNumber\":\"99\"}", "application/json"},
        {"PUT", "{}", "application/json"},
        {"POST", "raw text", ""},
    };
    for (const Case& c : cases) {
        HttpRequest r = Request(c.method, server.Url() + "/echo");
        r.body = c.body;
        r.headers.emplace_back("X-Trace", "abc");
        // The header is added only when the case names one. The check below then shows that the
        // client invents no Content-Type for a body sent without it.
        if (*c.contentType) r.headers.emplace_back("Content-Type", c.contentType);
        const HttpResponse reply = Run(r);
        EXPECT_TRUE(reply.ok()) << c.method << ": " << reply.error;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "{\"ok\":true}");

        // Run has returned, so the server has already recorded this request and it is the last in
        // the list.
        const auto seen = server.Seen().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.Header("X-Trace"), "abc");
        EXPECT_EQ(seen.Header("Content-Type"), c.contentType) << c.method << " " << c.body;
        // The client must not slip in headers that the request did not ask for.
        EXPECT_FALSE(seen.Has("Expect"));
        EXPECT_FALSE(seen.Has("Authorization"));
    }
}

TEST_F(HttpTest, StatusesDecideSuccessAndErrorBodiesAreKept) {
    TestHttpServer server;
    server.Reply("GET", "/ok", 200, "fine")
        .Reply("GET", "/created", 201, "made")
        .Reply("GET", "/teapot", 399, "odd but below 400")
        .Reply("GET", "/unauthorized", 401, "{\"message\":\"jwt expired\"}")
        .Reply("GET", "/missing", 404, "")
        .Reply("GET", "/broken", 500, "{\"message\":\"boom\"}")
        .On("GET", "/moved",
            [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    ASSERT_TRUE(server.Start());

    struct Case {
        const char* path;
        long status;
        const char* error; // empty for success
        const char* body;
    };
    // Success means a status below 400, with 399 as the edge. The redirect is followed, so its
    // case reports the status and body of "/ok". From 400 on, the error is built from the status
    // and its standard phrase while the body is still handed over, since it may hold the server's
    // own message.
    const Case cases[] = {
        {"/ok", 200, "", "fine"},
        {"/created", 201, "", "made"},
        {"/teapot", 399, "", "odd but below 400"},
        {"/moved", 200, "", "fine"},
        {"/unauthorized", 401, "HTTP 401 Unauthorized", "{\"message\":\"jwt expired\"}"},
        {"/missing", 404, "HTTP 404 Not Found", ""},
        {"/broken", 500, "HTTP 500 Internal Server Error", "{\"message\":\"boom\"}"},
    };
    for (const Case& c : cases) {
        const HttpResponse reply = Run(Request("GET", server.Url() + c.path));
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.error, c.error) << c.path;
        EXPECT_EQ(reply.body, c.body) << c.path;
    }
}

TEST_F(HttpTest, TransportFailuresGiveTheShortDescription) {
    TestHttpServer server;
    server
        .On("GET", "/cut",
            [](const httplib::Request&, httplib::Response& res) {
                // Promises 100 bytes, sends 10, then drops the connection.
                res.set_content_provider(100, "application/json",
                                         [](size_t, size_t, httplib::DataSink& sink) {
                                             sink.write("{\"slotes\":", 10);
                                             // Returning false breaks off the response, so the
                                             // client is left waiting for 90 of the promised
                                             // bytes.
                                             return false;
                                         });
            })
        .On("GET", "/big",
            [](const httplib::Request&, httplib::Response& res) {
                res.set_content(std::string(4096, 'x'), "text/plain");
            })
        .On("GET", "/bigchunked", [](const httplib::Request&, httplib::Response& res) {
            // A chunked reply states no length in advance, so the size limit has to be applied
            // while data arrives. This one sends eight chunks of 512, 4096 bytes in all.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 4096) {
                    sink.done();
                    return true;
                }
                const std::string chunk(512, 'y');
                sink.write(chunk.data(), chunk.size());
                return true;
            });
        });
    ASSERT_TRUE(server.Start());
    // Nothing listens on this port, so the connection itself fails.
    const std::string refused = "http://127.0.0.1:" + std::to_string(ruvi_test::ClosedPort());

    struct Case {
        std::string url;
        size_t maxBody;
        std::string error;
        std::string body;
    };
    // A broken transfer keeps the bytes that did arrive, while a body over the limit is dropped
    // whole. The limit is inclusive: 4096 bytes pass with a limit of 4096 and fail with 1000,
    // whether or not the reply states its length.
    const Case cases[] = {
        {refused + "/api", HttpRequest::DEFAULT_MAX_BODY_BYTES, "Couldn't connect to server", ""},
        {server.Url() + "/cut", HttpRequest::DEFAULT_MAX_BODY_BYTES, "Transferred a partial file",
         "{\"slotes\":"},
        {server.Url() + "/big", 1000, std::string(HTTP_TOO_LARGE_ERROR), ""},
        {server.Url() + "/bigchunked", 1000, std::string(HTTP_TOO_LARGE_ERROR), ""},
        {server.Url() + "/big", 4096, "", std::string(4096, 'x')},
    };
    for (const Case& c : cases) {
        HttpRequest r = Request("GET", c.url);
        r.maxBodyBytes = c.maxBody;
        const HttpResponse reply = Run(r);
        EXPECT_EQ(reply.error, c.error) << c.url << " (" << reply.detail << ")";
        EXPECT_EQ(reply.body, c.body) << c.url;
    }
}

TEST_F(HttpTest, ASilentServerTimesOutOnTheEngineClockExactlyOnce) {
    ruvi_test::SilentServer silent;
    HttpRequest r = Request("GET", silent.Url() + "/api/v1/app/app-config");
    r.timeoutSeconds = 10;
    Fetcher* f = Start(r);

    // With no other clock set, stepped time counts towards the time-out: 9.9 is just under the
    // limit of 10, and the next step takes it to 10.1.
    eng->Step(9.9);
    EXPECT_EQ(f->completions, 0);
    eng->Step(0.2);
    ASSERT_EQ(f->completions, 1);
    EXPECT_EQ(f->reply.error, HTTP_TIMEOUT_ERROR);
    // No answer came, so there is no status to report and it stays 0.
    EXPECT_EQ(f->reply.status, 0);
    EXPECT_EQ(Http::ActiveCount(*eng), 0u);
    // Stepping well past the limit again shows that the request is finished and does not complete
    // a second time.
    eng->Step(20);
    EXPECT_EQ(f->completions, 1);
}

TEST_F(HttpTest, TheTimeOutRunsOnTheOutsideClockNotOnSteppedGameTime) {
    // A headless run steps minutes of game time in the milliseconds a server takes to answer.
    auto outside = std::make_shared<VirtualClock>();
    // From here on time-outs follow a clock that moves only when the test advances it, apart from
    // the engine's steps.
    SetOutsideClock(*eng, outside);
    ruvi_test::SilentServer silent;
    HttpRequest r = Request("GET", silent.Url() + "/api/v1/app/app-config");
    r.timeoutSeconds = 10;
    Fetcher* f = Start(r);

    eng->Step(120);
    EXPECT_EQ(f->completions, 0) << "two minutes of game time are no time-out";
    outside->Advance(9.9);
    // Advancing the clock runs no engine code; a frame has to pass before the client can notice
    // the time.
    eng->StepFrames(1);
    EXPECT_EQ(f->completions, 0);
    outside->Advance(0.2);
    eng->StepFrames(1);
    ASSERT_EQ(f->completions, 1);
    EXPECT_EQ(f->reply.error, HTTP_TIMEOUT_ERROR);
}

TEST_F(HttpTest, DestroyingTheRoutineCancelsTheTransfer) {
    TestHttpServer server;
    server.On("GET", "/slow", [&server](const httplib::Request&, httplib::Response& res) {
        // The handler waits at the gate, so no reply can arrive before the routine is dropped.
        server.gate.Wait();
        res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server.Start());

    struct Case {
        const char* how;
        std::function<void(Fetcher&)> drop;
    };
    const Case cases[] = {
        {"object hidden", [](Fetcher& f) { f.gameObject().SetActive(false); }},
        {"object destroyed", [this](Fetcher& f) { eng->Destroy(&f.gameObject()); }},
        {"routines stopped", [](Fetcher& f) { f.StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        Fetcher* f = Start(Request("GET", server.Url() + "/slow"), c.how);
        const size_t before = server.SeenCount();
        // Waits until the server has the request, so that what gets cancelled is a transfer under
        // way and not one still to be sent.
        ASSERT_TRUE(PumpUntil(*eng, [&] { return server.SeenCount() > before; })) << c.how;
        ASSERT_EQ(Http::ActiveCount(*eng), 1u) << c.how;
        // One of the cases destroys the object and the Fetcher with it. The Ref turns false then,
        // so the flag below is read only from a live component.
        Ref<Fetcher> ref(f);
        c.drop(*f);
        eng->StepFrames(1);
        // Dropping the routine must also release its transfer; otherwise it would stay in the
        // active count with nobody waiting for it.
        EXPECT_EQ(Http::ActiveCount(*eng), 0u) << c.how;
        if (ref) {
            EXPECT_FALSE(ref->afterAwaitRan) << c.how;
        }
    }
}

TEST_F(HttpTest, SeveralRequestsCompleteInTheOrderTheirRepliesArrive) {
    TestHttpServer server;
    server
        .On("GET", "/slow",
            [&server](const httplib::Request&, httplib::Response& res) {
                server.gate.Wait();
                res.set_content("slow", "text/plain");
            })
        .Reply("GET", "/fast", 200, "fast");
    ASSERT_TRUE(server.Start());

    // The slow request starts first and is held at the gate, so finishing second shows that
    // replies are not delivered in the order of sending.
    Fetcher* slow = Start(Request("GET", server.Url() + "/slow"), "Slow");
    Fetcher* fast = Start(Request("GET", server.Url() + "/fast"), "Fast");
    ASSERT_TRUE(PumpUntil(*eng, [&] { return fast->completions == 1; }));
    EXPECT_EQ(slow->completions, 0);
    // Opened only after the fast reply is in, which makes the order certain and independent of
    // timing.
    server.gate.Open();
    ASSERT_TRUE(PumpUntil(*eng, [&] { return slow->completions == 1; }));
    EXPECT_EQ(slow->reply.body, "slow");
    EXPECT_EQ(fast->reply.body, "fast");
}

TEST_F(HttpTest, MultipartFormSendsTheFilePart) {
    TestHttpServer server;
    httplib::MultipartFormData received;
    std::string contentType;
    server.On("POST", "/api/v1/kyc/upload", [&](const httplib::Request& req, httplib::Response& res) {
        // The handler fills these variables through references. The test reads them after Run has
        // returned, when the reply they precede has arrived.
        if (req.has_file("idProofImage")) received = req.get_file_value("idProofImage");
        contentType = req.get_header_value("Content-Type");
        res.set_content("{\"success\":true}", "application/json");
    });
    ASSERT_TRUE(server.Start());

    HttpRequest r = Request("POST", server.Url() + "/api/v1/kyc/upload");
    // The length is given because the data holds zero bytes; without it the string would end at
    // the first one. Eight bytes of signature, two zeros and "binary" make 16.
    const std::string png("\x89PNG\r\n\x1a\n\0\0binary", 16);
    r.form.push_back({"idProofImage", png, "kyc_proof.png", "image/png"});
    const HttpResponse reply = Run(r);
    ASSERT_TRUE(reply.ok()) << reply.error;
    // The boundary is chosen by the client, so only the start of the header is compared: rfind
    // with position 0 matches there or not at all.
    EXPECT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0u) << contentType;
    EXPECT_EQ(received.filename, "kyc_proof.png");
    EXPECT_EQ(received.content_type, "image/png");
    EXPECT_EQ(received.content, png);
}

TEST_F(HttpTest, RequestsThatCouldInjectHeadersAreRefusedBeforeSending) {
    TestHttpServer server;
    server.Reply("GET", "/x", 200, "");
    ASSERT_TRUE(server.Start());

    struct Case {
        const char* what;
        HttpRequest request;
    };
    HttpRequest base = Request("GET", server.Url() + "/x");
    std::vector<Case> cases;
    cases.push_back({"line break in a value", base});
    // A line break ends a header, so what follows it would arrive as a header of its own.
    cases.back().request.headers.emplace_back("Authorization", "Bearer abc\r\nX-Admin: 1");
    cases.push_back({"colon in a name", base});
    cases.back().request.headers.emplace_back("X:Y", "1");
    cases.push_back({"line break in the URL", Request("GET", server.Url() + "/x\r\nX-Admin: 1")});
    // The method is the first word of the request line, so one with spaces and line breaks could
    // write the rest of that line itself.
    cases.push_back({"bad method", Request("GET /x HTTP/1.1\r\n", server.Url() + "/x")});
    cases.push_back({"not http", Request("GET", "file:///etc/passwd")});
    for (const Case& c : cases) {
        const HttpResponse reply = Run(c.request);
        // The cases share one error text, so what names the failing one is the label.
        EXPECT_EQ(reply.error, HTTP_BAD_REQUEST_ERROR) << c.what;
    }
    // The error alone does not prove that nothing was sent; the server's count does.
    EXPECT_EQ(server.SeenCount(), 0u);
}

TEST_F(HttpTest, PlainHttpGoesToLoopbackHostsOnlyUnlessTheSettingAllowsIt) {
    TestHttpServer server;
    server.Reply("GET", "/x", 200, "plain");
    ASSERT_TRUE(server.Start());
    const std::string port = std::to_string(server.Port());

    struct Case {
        std::string url;
        bool allowInsecure;
        const char* error;
    };
    // "[::ffff:127.0.0.1]" reaches the loopback server but is not a loopback name: it stands
    // for any remote host here.
    const Case cases[] = {
        {"http://127.0.0.1:" + port + "/x", false, ""},
        {"HTTP://localhost:" + port + "/x", false, ""},
        {"http://[::ffff:127.0.0.1]:" + port + "/x", false, "Plain HTTP not allowed"},
        {"http://[::ffff:127.0.0.1]:" + port + "/x", true, ""},
        {"http://api.example.com/x", false, "Plain HTTP not allowed"},
    };
    for (const Case& c : cases) {
        // Starts from the settings in force, so only the two fields below differ. The scoped
        // object puts them back at the end of each pass, before the next case copies them.
        Settings s = Settings::Current();
        s.backendUrl = "https://api.example.com";
        s.allowInsecureHttp = c.allowInsecure;
        ScopedSettings scoped(s);
        const size_t seenBefore = server.SeenCount();
        // Taken anew for each case, so that a refusal logged by an earlier case is not counted for
        // this one.
        const uint64_t logMark = Log::LastSeq();
        const HttpResponse reply = Run(Request("GET", c.url));
        EXPECT_EQ(reply.error, c.error) << c.url;
        // An expected error means a refusal here. A refused request must leave the server's count
        // unchanged and log the setting that would allow it; an accepted one adds exactly one
        // request and logs no such line.
        const bool refused = *c.error != '\0';
        EXPECT_EQ(server.SeenCount() - seenBefore, refused ? 0u : 1u) << c.url;
        EXPECT_EQ(
            Log::Contains("only loopback hosts may use it unless the setting allow-insecure-http is true",
                          logMark),
            refused)
            << c.url;
    }
}

TEST_F(HttpTest, LoopbackHostsAreTheLoopbackNetworkAndLocalhost) {
    struct Case {
        const char* host;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.255.3.4", true},
        {"::1", true},
        {"localhost", true},
        {"LocalHost.", true},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"::ffff:127.0.0.1", false},
        {"127.0.0.1.nip.io", false},
        {"localhost.example.com", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

// Where a redirect leads the request: its method, body and headers at the new place.
struct RedirectCase {
    const char* name;
    const char* method;
    int status;
    bool crossOrigin;    // the new place is another origin (same server, other host name)
    const char* arrives; // the method the target sees; null when the redirect is refused
    // False in the refused cases as well, where the test returns before it looks at the body.
    bool keepsBody;
};

RUVI_CASE_PRINTS_NAME(RedirectCase)

class HttpRedirectTest : public HttpTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(HttpRedirectTest, MethodBodyAndHeadersFollowTheStatus) {
    const RedirectCase& c = GetParam();
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    // The same server is reached under two host names. To the client another host name is another
    // origin, even though the port is the same. The server is already running here, since the
    // address contains its port.
    const std::string target =
        (c.crossOrigin ? "http://localhost:" + std::to_string(server.Port()) : server.Url()) + "/target";
    server.On(c.method, "/moved",
              [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target, c.status); });
    // The target answers all three methods, so a redirect followed with the wrong method shows up
    // as a mismatch below and not as a 404.
    for (const char* m : {"GET", "POST", "PUT"})
        server.Reply(m, "/target", 200, "arrived");

    HttpRequest r = Request(c.method, server.Url() + "/moved");
    r.body = "{\"userName\":\"Asha\"}";
    r.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer abcdefghijklmnop"}};
    const HttpResponse reply = Run(r);

    const auto seen = server.Seen();
    // A refused redirect leaves one request in the list: the first one, which received the
    // redirect.
    if (c.arrives == nullptr) {
        EXPECT_EQ(reply.error, HTTP_REDIRECT_REFUSED_ERROR) << reply.detail;
        EXPECT_EQ(seen.size(), 1u) << "the target is never asked";
        return;
    }
    ASSERT_TRUE(reply.ok()) << reply.error << " (" << reply.detail << ")";
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "arrived");
    ASSERT_EQ(seen.size(), 2u);
    const ruvi_test::SeenRequest& at = seen.back();
    EXPECT_EQ(at.path, "/target");
    EXPECT_EQ(at.method, c.arrives);
    // Run was given a copy, so r still holds the body as sent.
    EXPECT_EQ(at.body, c.keepsBody ? r.body : "");
    // Content-Type describes the body, so it has to go when the body goes.
    EXPECT_EQ(at.Header("Content-Type"), c.keepsBody ? "application/json" : "");
    EXPECT_EQ(at.Has("Authorization"), !c.crossOrigin) << "a token is for the origin it was given to";
}

// A POST turns into a GET without a body on 301, 302 and 303, and is repeated unchanged on 307 and
// 308. A PUT is repeated on 307 and 308 as well, but refused on the other three, where its method
// would be lost. The last case crosses origins: the method and body still arrive, the
// Authorization header does not.
INSTANTIATE_TEST_SUITE_P(
    Statuses, HttpRedirectTest,
    ::testing::Values(RedirectCase{"PostMovedPermanentlyBecomesAGet", "POST", 301, false, "GET", false},
                      RedirectCase{"PostFoundBecomesAGet", "POST", 302, false, "GET", false},
                      RedirectCase{"PostSeeOtherBecomesAGet", "POST", 303, false, "GET", false},
                      RedirectCase{"PostTemporaryKeepsItsBody", "POST", 307, false, "POST", true},
                      RedirectCase{"PostPermanentKeepsItsBody", "POST", 308, false, "POST", true},
                      RedirectCase{"PutTemporaryKeepsItsBody", "PUT", 307, false, "PUT", true},
                      RedirectCase{"PutPermanentKeepsItsBody", "PUT", 308, false, "PUT", true},
                      RedirectCase{"PutMovedPermanentlyIsRefused", "PUT", 301, false, nullptr, false},
                      RedirectCase{"PutFoundIsRefused", "PUT", 302, false, nullptr, false},
                      RedirectCase{"PutSeeOtherIsRefused", "PUT", 303, false, nullptr, false},
                      RedirectCase{"ToAnotherOriginWithoutTheToken", "POST", 307, true, "POST", true}),
    CaseName());

TEST_F(HttpTest, TlsVerifiesTheCertificateAgainstTheSystemStoreAndTheExtraCa) {
    // Declared before the server, so the directory with the certificate and key is removed only
    // after the server is gone.
    ruvi_test::TempDir dir;
    const ruvi_test::TlsFiles tls = ruvi_test::WriteSelfSignedCertificate(dir.str());
    TestHttpServer server(tls.cert, tls.key);
    server.Reply("GET", "/api/v1/app/app-config", 200, "{\"success\":true}")
        .On("GET", "/downgrade", [](const httplib::Request&, httplib::Response& res) {
            // The target is a loopback address, which plain HTTP may normally use. The refusal
            // therefore comes from leaving an encrypted connection, and its error differs from the
            // one for a failed connection.
            res.set_redirect("http://127.0.0.1:9/api");
        });
    ASSERT_TRUE(server.Start());

    struct Case {
        const char* what;
        std::string caFile;
        const char* path;
        const char* error;
    };
    // A self-signed certificate is its own issuer, so naming the same file as the extra CA is
    // enough to accept it. Without that the system store does not know it and the request fails
    // before a reply is read.
    const Case cases[] = {
        {"system store only",
         {},
         "/api/v1/app/app-config",
         "SSL peer certificate or SSH remote key was not OK"},
        {"extra CA given", tls.cert, "/api/v1/app/app-config", ""},
        {"redirect to plain http", tls.cert, "/downgrade", "Plain HTTP not allowed"},
    };
    for (const Case& c : cases) {
        Settings s = Settings::Current();
        s.backendUrl = server.Url();
        s.caFile = c.caFile;
        // The settings are in force for this pass only, so the extra CA of one case does not carry
        // over to the next.
        ScopedSettings scoped(s);
        const HttpResponse reply = Run(Request("GET", server.Url() + c.path));
        EXPECT_EQ(reply.error, c.error) << c.what << " (" << reply.detail << ")";
    }
}
