// Signing out as the app wires it: from the lobby, with the game link open, against one loopback
// server that plays the backend and the game server on one port. The backend hears the token's
// sign-out, the link closes for good, every setting of the player goes and the device's stay,
// and the player ends on the sign-in scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "online/socket_manager.h"
#include "scenes/scenes.h"
#include "ws_test_server.h"

using namespace engine;

namespace {

constexpr const char* TOKEN = "session-token-5e1f";
constexpr const char* DEVICE_KEYS[] = {"sound", "vibration", "name", "avatar"};

class SignOut : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Prefs::OpenInMemory();
        SocketManager::ResetShared();
        previous = Settings::Current();
        server.SetHttpResponder([this](const ruvi_test::WsHttpRequest& r) {
            std::lock_guard lock(mutex);
            requests.push_back(r);
            if (r.target == APIDefinitions::LOGOUT) return ruvi_test::WsHttpReply{200, R"({"success":true})"};
            if (r.target == APIDefinitions::GET_PROFILE)
                return ruvi_test::WsHttpReply{
                    200, R"({"_id":"u-a","userName":"Asha","token":"session-token-5e1f"})"};
            if (r.target == APIDefinitions::GET_APP_CONFIG)
                return ruvi_test::WsHttpReply{200, R"({"success":true,"config":{"appName":"Ruvi"}})"};
            return ruvi_test::WsHttpReply{404, R"({"success":false})"};
        });
        Settings s = previous;
        s.backendUrl = server.BaseUrl();
        Settings::Install(s);
        scenes::RegisterAll(*eng);
    }
    void TearDown() override {
        EngineTest::TearDown();
        SocketManager::ResetShared();
        Settings::Install(previous);
    }
    // The authorization headers of the requests to `path`.
    std::vector<std::string> AuthorizationsOf(const std::string& path) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& r : requests)
            if (r.target == path)
                for (const auto& [name, value] : r.headers)
                    if (name == "Authorization" || name == "authorization") out.push_back(value);
        return out;
    }
    bool Pump(const std::function<bool()>& done) { return ruvi_test::PumpUntil(*eng, done, 10); }

    std::mutex mutex;
    std::vector<ruvi_test::WsHttpRequest> requests;
    ruvi_test::WsTestServer server;
    Settings previous;
};

TEST_F(SignOut, FromTheLobbyTheLinkClosesForGoodThePlayerIsForgottenAndSignInOpens) {
    for (const char* key : NetworkManager::PLAYER_KEYS)
        Prefs::SetString(key, "of the player");
    Prefs::SetFloat("UserAmount", 40.5f);
    Prefs::SetInt("IsAdvancedDice", 1);
    Prefs::SetString(NetworkManager::TOKEN_KEY, TOKEN);
    for (const char* key : DEVICE_KEYS)
        Prefs::SetInt(key, 1);
    Prefs::Save();
    eng->CreateObject("NetworkManager")->AddComponent<NetworkManager>();
    ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
    SocketManager* sm = online::EnsureSocketManager(*eng);
    (void)sm->InitSocket(TOKEN);
    ASSERT_TRUE(Pump([&] { return sm->IsOpen(); }));
    const int upgrades = server.Upgrades();

    bool done = false;
    NetworkManager::Instance->Logout([&] { done = true; });
    ASSERT_TRUE(Pump([&] { return done && eng->ActiveSceneName() == "PelmoAuth"; }));

    EXPECT_EQ(AuthorizationsOf(APIDefinitions::LOGOUT),
              std::vector<std::string>{std::string("Bearer ") + TOKEN});
    for (const char* key : NetworkManager::PLAYER_KEYS)
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
    for (const char* key : DEVICE_KEYS)
        EXPECT_EQ(Prefs::GetInt(key), 1) << key;
    // The link closed, and its close started no reconnection in the player's name.
    ASSERT_TRUE(Pump([&] { return sm->SocketStateName() == "Closed"; }));
    EXPECT_EQ(server.ClosesReceived(), std::vector<int>{CLOSE_NORMAL});
    EXPECT_FALSE(Logged("Retrying in 3s"));
    // Nothing is left to open it with: the player's token is gone from the link too.
    EXPECT_TRUE(sm->InitializeSocket().done());
    EXPECT_TRUE(Logged("[SocketManager] Not connecting: no AuthToken is stored and none was handed over."));
    EXPECT_EQ(server.Upgrades(), upgrades);
    // The sign-in scene shows its phone card, with no silent sign-in to try.
    ASSERT_TRUE(Pump([&] {
        SceneObject* card = eng->Find("PelmoAuth_Canvas/Loginscreenpanel");
        return card && card->activeInHierarchy();
    }));
    EXPECT_FALSE(Logged("[LoginScreen] Found existing token."));
}

} // namespace
