// The game-server link where it meets the outside world: how long it waits before dialling a
// down server again, and which hosts it may reach over plain ws.
#include <gtest/gtest.h>

#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/outside_clock.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "online/socket_manager.h"
#include "ws_test_server.h"

namespace {

class LinkOutsideWorldTest : public ruvi_test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Prefs::OpenInMemory();
        // The link opens only for a signed-in user.
        engine::Prefs::SetString("AuthToken", "test-token");
        SocketManager::ResetShared();
        sm = online::EnsureSocketManager(*eng);
    }
    void TearDown() override {
        EngineTest::TearDown();
        SocketManager::ResetShared();
        engine::Settings::Install(engine::Settings{});
    }
    static void UseBackend(const std::string& url, bool allowInsecure = false) {
        engine::Settings s;
        s.backendUrl = url;
        s.allowInsecureHttp = allowInsecure;
        engine::Settings::Install(s);
    }
    size_t Dials(uint64_t since) const {
        size_t n = 0;
        for (const auto& line : engine::Log::Since(since))
            if (line.text.rfind("[GameServer] Establishing connection", 0) == 0) ++n;
        return n;
    }

    SocketManager* sm = nullptr;
};

} // namespace

TEST_F(LinkOutsideWorldTest, ADownServerIsDialledAgainOnlyAfterThreeSecondsOfTheOutsideClock) {
    // Headless runs step game time far faster than the real clock moves.
    auto outside = std::make_shared<engine::VirtualClock>();
    engine::SetOutsideClock(*eng, outside);
    UseBackend("http://127.0.0.1:" + std::to_string(ruvi_test::ClosedPort()));
    const uint64_t start = engine::Log::LastSeq();
    auto attempt = sm->InitializeSocket();
    ASSERT_TRUE(
        ruvi_test::PumpUntil(*eng, [&] { return engine::Log::Contains("Retrying in 3s...", start); }));
    EXPECT_FALSE(attempt.await_resume());

    eng->Step(60);
    EXPECT_EQ(Dials(start), 1u) << "a minute of game time dials nothing";
    outside->Advance(2.9);
    eng->StepFrames(1);
    EXPECT_FALSE(engine::Log::Contains("[SocketManager] Auto-reconnecting...", start));
    outside->Advance(0.2);
    eng->StepFrames(1);
    EXPECT_TRUE(engine::Log::Contains("[SocketManager] Auto-reconnecting...", start));
    EXPECT_EQ(Dials(start), 2u);
}

TEST_F(LinkOutsideWorldTest, PlainWsGoesToLoopbackHostsOnlyUnlessTheSettingAllowsIt) {
    ruvi_test::WsTestServer server;
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string backend;
        bool allowInsecure;
        bool connects;
    };
    // "[::ffff:127.0.0.1]" reaches the loopback server but is not a loopback name: it stands
    // for any remote host here.
    const Case cases[] = {
        {"http://127.0.0.1:" + port, false, true},
        {"http://localhost:" + port, false, true},
        {"http://[::ffff:127.0.0.1]:" + port, false, false},
        {"http://[::ffff:127.0.0.1]:" + port, true, true},
    };
    for (const Case& c : cases) {
        UseBackend(c.backend, c.allowInsecure);
        const uint64_t mark = engine::Log::LastSeq();
        const int upgradesBefore = server.Upgrades();
        auto attempt = sm->InitializeSocket();
        ASSERT_TRUE(ruvi_test::PumpUntil(*eng, [&] { return attempt.done(); })) << c.backend;
        EXPECT_EQ(attempt.await_resume(), c.connects) << c.backend;
        EXPECT_EQ(server.Upgrades() - upgradesBefore, c.connects ? 1 : 0) << c.backend;
        EXPECT_EQ(engine::Log::Contains("[SocketManager] Not connecting to ws://", mark), !c.connects)
            << c.backend;
        EXPECT_EQ(Dials(mark), c.connects ? 1u : 0u) << c.backend;
        if (c.connects) {
            sm->isQuitting = true; // no re-dial after this case's close
            sm->CloseConnection();
            ASSERT_TRUE(ruvi_test::PumpUntil(*eng, [&] { return sm->SocketStateName() == "Closed"; }));
            sm->isQuitting = false;
        }
    }
}
