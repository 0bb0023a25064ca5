// The engine's WebSocket client against real servers on 127.0.0.1: plain and TLS, scripted
// frames, drops, refusals and stalls, and a raw peer that breaks the protocol, floods or goes
// silent. Events are delivered only by DispatchMessageQueue on this thread, so each test pumps
// it until what it waits for has arrived.
#include "engine/net/websocket.h"

#include "engine/io/log.h"
#include "http_test_server.h"
#include "raw_ws_server.h"
#include "ws_test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

namespace {
// While not zero, the first allocation of at least this many bytes made by a thread other than
// the test's own fails, as it does on an I/O thread that memory has run out for.
std::atomic<size_t> failLargeAllocationOffMain{0};
// Set while static objects are built, on the thread that later runs the tests. Allocations made
// before this line are unaffected, because the limit is still zero and operator new then skips the
// thread comparison.
const std::thread::id testThread = std::this_thread::get_id();
} // namespace

// This program's allocator: malloc and free (so sanitizers see matching pairs), plus the
// failure above. GCC, seeing free inlined where operator new allocated, would call it a
// mismatch; here it is the pairing itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    const size_t limit = failLargeAllocationOffMain.load(std::memory_order_relaxed);
    // A zero limit ends the check at once, which is the usual case. The exchange lets just one
    // thread take the failure: whoever swaps out a non-zero value throws, and a thread racing with
    // it gets zero back and allocates normally.
    if (limit != 0 && size >= limit && std::this_thread::get_id() != testThread &&
        failLargeAllocationOffMain.exchange(0) != 0)
        throw std::bad_alloc();
    // malloc may return null for zero bytes, while operator new has to return a non-null pointer,
    // so one byte is requested.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        // Going through the throwing form keeps the planned failure in force here too; it then
        // comes out as null.
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using engine::WebSocket;
using engine::WebSocketState;
using ruvi_test::WsTestServer;

// Delivers events until `done` holds or 10 s of real time pass.
bool Pump(WebSocket* ws, const std::function<bool()>& done, double limit = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    // The condition is asked before the first dispatch, so one that already holds delivers nothing
    // more.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // With no client the loop just waits, which lets a test watch the server or a growing
        // queue without delivering events.
        if (ws) ws->DispatchMessageQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What one client saw, in order.
struct Seen {
    std::vector<std::string> events; // "open", "msg:<text>", "close:<code>:<reason>"
    int closes = 0;
    // The callbacks hold this, so a Seen has to stay in place for as long as its client can
    // dispatch; the tests declare it before the client.
    void Attach(WebSocket& ws) {
        ws.OnOpen = [this] { events.push_back("open"); };
        ws.OnMessage = [this](const std::string& m) { events.push_back("msg:" + m); };
        ws.OnClose = [this](int code, const std::string& reason) {
            events.push_back("close:" + std::to_string(code) + ":" + reason);
            ++closes;
        };
    }
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        // The log outlives a single test, so the last sequence number is noted here and Logged
        // searches from it.
        logStart = engine::Log::LastSeq();
    }
    bool Logged(std::string_view fragment) const { return engine::Log::Contains(fragment, logStart); }

    // Connects a client to `url` and waits for it to open.
    std::unique_ptr<WebSocket> Open(const std::string& url, Seen& seen,
                                    engine::WebSocketOptions options = {}) {
        auto ws = std::make_unique<WebSocket>(url, std::move(options));
        seen.Attach(*ws);
        ws->Connect();
        EXPECT_EQ(ws->State(), WebSocketState::Connecting);
        EXPECT_TRUE(Pump(ws.get(), [&] { return ws->State() != WebSocketState::Connecting; }));
        // Expectations are used rather than assertions, because gtest's fatal ones return without
        // a value and this function returns the client. The last event is printed as the likely
        // reason.
        EXPECT_EQ(ws->State(), WebSocketState::Open) << (seen.events.empty() ? "" : seen.events.back());
        return ws;
    }

    uint64_t logStart = 0;
};

TEST(WebSocketUrl, ReadsTheAddressesTheClientConnectsTo) {
    struct Case {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* target;
    };
    // Missing ports become 80 or 443 by scheme, a missing path becomes /, the fragment is dropped
    // and IPv6 brackets are taken off. Ports 0 and 70000 lie outside 1 to 65535, and a colon with
    // no number after it is refused as well.
    const Case cases[] = {
        {"ws://127.0.0.1:3001/ludo-velmor-game", true, false, "127.0.0.1", 3001, "/ludo-velmor-game"},
        {"wss://api.example.com/ludo-velmor-game", true, true, "api.example.com", 443, "/ludo-velmor-game"},
        {"WS://host", true, false, "host", 80, "/"},
        {"ws://host?x=1", true, false, "host", 80, "/?x=1"},
        {"wss://[::1]:8443/a#frag", true, true, "::1", 8443, "/a"},
        {"http://host/", false, false, "", 0, ""},
        {"ws://", false, false, "", 0, ""},
        {"ws://host:0/", false, false, "", 0, ""},
        {"ws://host:70000/", false, false, "", 0, ""},
        {"ws://host:/", false, false, "", 0, ""},
        {"ws://user:pw@host/", false, false, "", 0, ""},
        {"ws://ho st/", false, false, "", 0, ""},
        {"ws://[::1/", false, false, "", 0, ""},
        {"host:80", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        auto parsed = engine::ParseWebSocketUrl(c.url);
        ASSERT_EQ(parsed.ok(), c.ok) << c.url << " " << parsed.error();
        if (!c.ok) continue;
        EXPECT_EQ(parsed->secure, c.secure) << c.url;
        EXPECT_EQ(parsed->host, c.host) << c.url;
        EXPECT_EQ(parsed->port, c.port) << c.url;
        EXPECT_EQ(parsed->target, c.target) << c.url;
    }
    EXPECT_TRUE(engine::ParseWebSocketUrl("ws://127.0.0.1/")->hostIsAddress);
    EXPECT_FALSE(engine::ParseWebSocketUrl("ws://localhost/")->hostIsAddress);
}

TEST_F(WebSocketTest, FramesTravelBothWaysInOrderAndThePeersCloseCodeArrives) {
    WsTestServer server;
    server.SetGreeting({"hello"});
    Seen seen;
    auto ws = Open(server.WsUrl("/path?q=1"), seen);
    EXPECT_EQ(seen.events.front(), "open");

    // Three sends in one go keep their order, and each completion comes back on this thread.
    std::vector<std::string> done;
    // The lambda keeps text as a pointer, which works because these are string literals, and done
    // by reference, so the list has to live until the last completion is delivered.
    for (const char* text : {"one", "two", "three"})
        EXPECT_TRUE(ws->Send(
            text, [&done, text](const std::string& error) { done.push_back(text + (":" + error)); }));
    // Completions and the server's receipt arrive on separate paths, so both have to be waited
    // for.
    ASSERT_TRUE(Pump(ws.get(), [&] { return done.size() == 3 && server.ReceivedCount() == 3; }));
    EXPECT_EQ(server.Texts(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(done, (std::vector<std::string>{"one:", "two:", "three:"}));
    EXPECT_EQ(server.UpgradeRequests().at(0).target, "/path?q=1");

    // A fragmented message arrives whole; a binary one arrives as its bytes.
    const std::string big(3000, 'x');
    server.SendFragmented(big, 700);
    server.SendBinary(std::string("\x01\x02", 2));
    server.CloseWith(4001, "bye");
    ASSERT_TRUE(Pump(ws.get(), [&] { return seen.closes == 1; }));
    // The binary payload is built with an explicit length: four characters of prefix plus two
    // bytes is 6.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"open", "msg:hello", "msg:" + big,
                                                     std::string("msg:\x01\x02", 6), "close:4001:bye"}));
    EXPECT_EQ(ws->State(), WebSocketState::Closed);
    EXPECT_FALSE(ws->Send("late"));
}

TEST_F(WebSocketTest, ClosingFromTheClientSendsTheCodeAfterTheQueuedFrames) {
    WsTestServer server;
    Seen seen;
    auto ws = Open(server.WsUrl(), seen);
    ws->Send("last words");
    // Close is requested while the text may still be queued; the server must get the text first
    // and then code 1000.
    ws->Close(engine::CLOSE_NORMAL, "done");
    EXPECT_EQ(ws->State(), WebSocketState::Closing);
    EXPECT_FALSE(ws->Send("too late")) << "no send once closing";
    ASSERT_TRUE(Pump(ws.get(), [&] { return seen.closes == 1; }));
    EXPECT_EQ(seen.events.back(), "close:1000:done");
    // The client has already reported its close, but the server notes what it received on its own
    // time, so this waits without a client.
    ASSERT_TRUE(Pump(nullptr, [&] { return !server.ClosesReceived().empty(); }));
    EXPECT_EQ(server.Texts(), (std::vector<std::string>{"last words"}));
    EXPECT_EQ(server.ClosesReceived().front(), 1000);
}

TEST_F(WebSocketTest, AFailedAttemptEndsInOneAbnormalCloseThroughTheFailurePath) {
    ruvi_test::SilentServer silent; // accepts at the kernel, never answers the upgrade
    struct Case {
        std::string url;
        double timeout;
        std::string logged;
    };
    // The rows fail at different stages: nobody listening, no answer to the upgrade within 0.3 s,
    // and a scheme the client does not speak. Each of them must reach the owner as a single close
    // with code 1006.
    const Case cases[] = {
        {"ws://127.0.0.1:" + std::to_string(ruvi_test::ClosedPort()) + "/", 10, "[WebSocket] connect failed"},
        {"ws://127.0.0.1:" + std::to_string(silent.Port()) + "/", 0.3, "timed out"},
        {"ftp://nowhere/", 10, "[WebSocket] connect failed: the scheme"},
    };
    for (const Case& c : cases) {
        Seen seen;
        engine::WebSocketOptions options;
        options.connectTimeoutSeconds = c.timeout;
        WebSocket ws(c.url, options);
        seen.Attach(ws);
        ws.Connect();
        ASSERT_TRUE(Pump(&ws, [&] { return seen.closes > 0; })) << c.url;
        EXPECT_EQ(seen.events.size(), 1u) << c.url << ": no open, exactly one close";
        // 1006 is the protocol's code for a connection that ended without a proper close; it is
        // reported locally and not sent in a frame.
        EXPECT_EQ(seen.events.front().rfind("close:1006:", 0), 0u) << seen.events.front();
        EXPECT_TRUE(Logged(c.logged)) << c.url;
        EXPECT_EQ(ws.State(), WebSocketState::Closed);
    }
}

TEST_F(WebSocketTest, AMessageOverTheCapClosesTheConnectionWithTooBig) {
    WsTestServer server;
    Seen seen;
    engine::WebSocketOptions options;
    options.maxMessageBytes = 1024;
    auto ws = Open(server.WsUrl(), seen, options);
    // The cap is inclusive: 1024 bytes are delivered, 1025 end the connection.
    server.Send(std::string(1024, 'a'));
    server.Send(std::string(1025, 'b'));
    ASSERT_TRUE(Pump(ws.get(), [&] { return seen.closes == 1; }));
    EXPECT_EQ(seen.events.size(), 3u);
    EXPECT_EQ(seen.events[1], "msg:" + std::string(1024, 'a'));
    EXPECT_EQ(seen.events[2], "close:1009:message too big");
    EXPECT_TRUE(Logged("[WebSocket] read: a message larger than 1024 bytes; connection closed"));
}

TEST_F(WebSocketTest, APeerThatOutrunsTheOwnerIsClosedAtTheQueueBound) {
    std::string flood;
    for (int i = 0; i < 300; ++i)
        flood += ruvi_test::RawFrame(0x1, std::string(100, 'f'));
    ruvi_test::RawWsServer server({flood, true});
    struct Case {
        const char* bound;
        size_t messages;
        size_t bytes;
        size_t kept;
    };
    // In the first row the message count is what runs out, at 50. In the second it is the bytes:
    // 20 messages of 100 are 2000, and a 21st would make 2100, over 2050. The flood of 300
    // messages exceeds both.
    const Case cases[] = {{"messages", 50, 1u << 20, 50}, {"bytes", 4096, 2050, 20}};
    // Both rows share one server, whose recorded frames carry a connection number; counting along
    // keeps the first row's close from being taken for the second's.
    int connection = 0;
    for (const Case& c : cases) {
        engine::WebSocketOptions options;
        options.maxQueuedMessages = c.messages;
        options.maxQueuedBytes = c.bytes;
        Seen seen;
        WebSocket ws(server.WsUrl(), options);
        seen.Attach(ws);
        ws.Connect();
        ++connection;
        // Nothing is delivered until the client has given up on the peer: what waits by then is
        // all that was kept.
        const auto closeSent = [&] {
            for (const auto& f : server.ClientFrames())
                if (f.connection == connection && f.opcode == 0x8) return f.CloseCode();
            return 0;
        };
        ASSERT_TRUE(Pump(nullptr, [&] { return closeSent() != 0; })) << c.bound;
        EXPECT_EQ(closeSent(), engine::CLOSE_POLICY) << c.bound;
        // The two extra places are for the open and the close, which are queued along with the
        // messages.
        EXPECT_LE(ws.PendingEvents(), c.kept + 2) << c.bound;
        ASSERT_TRUE(Pump(&ws, [&] { return seen.closes == 1; })) << c.bound;
        ASSERT_EQ(seen.events.size(), c.kept + 2) << c.bound << ": open, the messages kept, the close";
        // Index 0 is the open, so index kept is the last message that was let in.
        EXPECT_EQ(seen.events[c.kept], "msg:" + std::string(100, 'f')) << c.bound;
        EXPECT_EQ(seen.events.back(), "close:1008:inbound queue full") << c.bound;
    }
    EXPECT_TRUE(Logged("[WebSocket] read: more than 4096 messages or 2050 bytes waiting for delivery; "
                       "connection closed"));
}

TEST_F(WebSocketTest, APeerThatBreaksTheProtocolOrFallsSilentIsNoticedAndClosed) {
    struct Case {
        const char* peer;
        std::string script;
        uint8_t clientFrame; // what the client sends first
        int closeCode;
    };
    // A server must not mask its frames, hence 1002. C3 28 is not valid UTF-8, hence 1007. The
    // third peer announces 2^62 bytes, so 1009 has to come from the length alone, without waiting
    // for a body. The silent peer is sent a ping, opcode 0x9, which carries no close code, hence
    // 0.
    const Case cases[] = {
        {"masked frame", ruvi_test::RawFrame(0x1, "hi", true), 0x8, 1002},
        {"bad UTF-8 in a text frame", ruvi_test::RawFrame(0x1, "ok \xc3\x28"), 0x8, 1007},
        {"a length of 2^62", ruvi_test::RawLengthHeader(0x1, uint64_t{1} << 62), 0x8, 1009},
        {"silent once open", "", 0x9, 0}, // pinged, never answers
    };
    for (const Case& c : cases) {
        ruvi_test::RawWsServer server({c.script, false});
        engine::WebSocketOptions options;
        options.handshakeTimeoutSeconds = 0.3;
        options.idleTimeoutSeconds = 0.4;
        Seen seen;
        WebSocket ws(server.WsUrl(), options);
        seen.Attach(ws);
        ws.Connect();
        ASSERT_TRUE(Pump(
            &ws, [&] { return seen.closes == 1; }, 5))
            << c.peer;
        EXPECT_EQ(seen.events.front(), "open") << c.peer;
        // The owner sees 1006 with the read error, while the specific code goes to the peer; the
        // frame checks below look at that side.
        EXPECT_EQ(seen.events.back().rfind("close:1006:read: ", 0), 0u)
            << c.peer << ": " << seen.events.back();
        EXPECT_EQ(ws.State(), WebSocketState::Closed) << c.peer;
        EXPECT_FALSE(ws.Send("after the end")) << c.peer;
        const auto frames = server.ClientFrames();
        ASSERT_FALSE(frames.empty()) << c.peer;
        EXPECT_EQ(frames.front().opcode, c.clientFrame) << c.peer;
        EXPECT_EQ(frames.front().CloseCode(), c.closeCode) << c.peer;
    }
    EXPECT_TRUE(Logged("[WebSocket] read failed: timed out"));
}

TEST_F(WebSocketTest, AnExceptionOnTheIoThreadFailsTheConnectionInsteadOfStrandingIt) {
    // One message larger than anything the connection has allocated before it.
    ruvi_test::RawWsServer server({ruvi_test::RawFrame(0x1, std::string(256 * 1024, 'x')), false});
    Seen seen;
    WebSocket ws(server.WsUrl());
    seen.Attach(ws);
    // The limit is half the message's 256 KiB, so receiving it trips the failure while small
    // allocations pass. It is armed after the server has been built, and the test's own thread is
    // exempt.
    failLargeAllocationOffMain = 128 * 1024;
    ws.Connect();
    // The result is kept rather than asserted at once, so that the failure is disarmed before an
    // assertion can leave the test.
    const bool closed = Pump(
        &ws, [&] { return seen.closes == 1; }, 5);
    // The exchange disarms and checks in one step: zero means an allocation has already used the
    // failure up.
    ASSERT_EQ(failLargeAllocationOffMain.exchange(0), 0u) << "no allocation failed";
    ASSERT_TRUE(closed) << "the failure left the connection neither open nor closed";
    EXPECT_EQ(seen.events.back(), "close:1006:io: std::bad_alloc");
    EXPECT_TRUE(Logged("[WebSocket] I/O failed: std::bad_alloc; connection closed"));
    EXPECT_EQ(ws.State(), WebSocketState::Closed);
}

TEST_F(WebSocketTest, TheBearerTokenRidesOnTheUpgradeRequest) {
    WsTestServer server;
    struct Case {
        std::string token;
        std::string authorization; // empty: no such header
    };
    const Case cases[] = {
        {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2ln", "Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2ln"},
        {"", ""},
        {"abc\r\nX-Injected: 1", ""}, // a line break would write a header of its own
    };
    // Open expects success in each row, so a token that cannot be sent costs the header and not
    // the connection.
    for (const Case& c : cases) {
        engine::WebSocketOptions options;
        options.bearerToken = c.token;
        Seen seen;
        auto ws = Open(server.WsUrl(), seen, options);
        const auto upgrade = server.UpgradeRequests().back();
        std::string authorization;
        for (const auto& [name, value] : upgrade.headers)
            if (name == "Authorization") authorization = value;
        EXPECT_EQ(authorization, c.authorization) << c.token;
        EXPECT_FALSE(upgrade.Has("X-Injected")) << c.token;
    }
    EXPECT_FALSE(Logged("c2ln")) << "the token is never logged";
    EXPECT_TRUE(Logged("[WebSocket] the credential holds characters a header cannot carry"));
}

TEST_F(WebSocketTest, TlsVerifiesTheCertificateAndTheHostName) {
    WsTestServer trusted({true, {}});
    Seen ok;
    engine::WebSocketOptions options;
    // The server's own certificate is added as a trusted authority; the same server is refused
    // below when this is left out.
    options.extraCaPem = trusted.CertificatePem();
    auto ws = Open(trusted.WsUrl(), ok, options);
    trusted.SetEcho(true);
    ws->Send("over tls");
    ASSERT_TRUE(Pump(ws.get(), [&] { return ok.Has("msg:over tls"); }));

    // Not trusted at all, and trusted but issued for another name: both refused before any upgrade.
    WsTestServer otherName({true, ruvi_test::MakeSelfSignedCertificate("DNS:game.example")});
    struct Case {
        WsTestServer* server;
        std::string ca;
    };
    // The first row adds no authority, so the certificate cannot be verified. The second trusts
    // the certificate, but it names game.example and not the host being dialled.
    for (const Case& c : {Case{&trusted, ""}, Case{&otherName, otherName.CertificatePem()}}) {
        Seen seen;
        engine::WebSocketOptions o;
        o.extraCaPem = c.ca;
        WebSocket bad(c.server->WsUrl(), o);
        seen.Attach(bad);
        bad.Connect();
        ASSERT_TRUE(Pump(&bad, [&] { return seen.closes == 1; }));
        EXPECT_EQ(seen.events.front().rfind("close:1006:tls", 0), 0u) << seen.events.front();
    }
    // The one upgrade is the good connection above; the refused client ended before its request
    // reached the server.
    EXPECT_EQ(trusted.Upgrades(), 1);
    EXPECT_EQ(otherName.Upgrades(), 0);
    EXPECT_TRUE(Logged("[WebSocket] tls failed"));
}

TEST_F(WebSocketTest, DestroyingTheClientClosesItAndNothingQueuedIsDelivered) {
    WsTestServer server;
    {
        Seen seen;
        auto ws = Open(server.WsUrl(), seen);
        server.Send("never seen");
        // Waiting without dispatching leaves the message queued, so the destructor has something
        // to discard.
        ASSERT_TRUE(Pump(nullptr, [&] { return ws->PendingEvents() == 1; }));
        ws.reset();
        // Neither the queued message nor a close may be delivered by the destructor.
        EXPECT_EQ(seen.events, (std::vector<std::string>{"open"}));
    }
    ASSERT_TRUE(Pump(nullptr, [&] { return !server.ClosesReceived().empty(); }));
    EXPECT_EQ(server.ClosesReceived().front(), engine::CLOSE_GOING_AWAY);

    // A peer that stops answering cannot hold the destructor beyond its grace period.
    Seen stalledSeen;
    auto stalled = Open(server.WsUrl(), stalledSeen);
    server.Stall();
    stalled->Send("into the void");
    stalled.reset();
    EXPECT_EQ(stalledSeen.closes, 0);
}

TEST_F(WebSocketTest, ACallbackMayDestroyItsClientMidBatch) {
    WsTestServer server;
    server.SetGreeting({"first", "second", "third"});
    std::unique_ptr<WebSocket> ws = std::make_unique<WebSocket>(server.WsUrl());
    std::vector<std::string> got;
    ws->OnMessage = [&](const std::string& m) {
        // The reset below destroys the very function that is running, and m may refer to something
        // the client owns. The text is therefore stored first, and nothing is touched after the
        // reset.
        got.push_back(m);
        ws.reset();
    };
    ws->Connect();
    // Pump gets no pointer, since it would go on using the client after the callback has destroyed
    // it. Dispatching starts with at least four events waiting, the open and three greetings, so
    // two messages are still in the batch when the client goes.
    ASSERT_TRUE(Pump(nullptr, [&] {
        if (ws && ws->PendingEvents() >= 4) ws->DispatchMessageQueue();
        return !ws;
    }));
    EXPECT_EQ(got, (std::vector<std::string>{"first"}));
}

} // namespace
