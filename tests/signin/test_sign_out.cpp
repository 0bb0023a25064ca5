// Signing out as the app wires it: from the lobby, with the game link open to a loopback game
// server and the backend played by a loopback HTTP server. The backend hears the token's
// sign-out, the link closes for good (nothing the lobby does while the backend answers reopens
// it), every setting of the player goes and the device's stay, and the player ends on the
// sign-in scene.
#include <gtest/gtest.h>

#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/http.h"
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
        // The sign-out waits at the gate until the test opens it: the lobby goes on meanwhile.
        backend.On("POST", APIDefinitions::LOGOUT, [this](const httplib::Request&, httplib::Response& res) {
            backend.gate.Wait();
            res.set_content(R"({"success":true,"message":"Signed out"})", "application/json");
        });
        backend.Reply("POST", APIDefinitions::GET_PROFILE, 200,
                      R"({"_id":"u-a","userName":"Asha","token":"session-token-5e1f"})");
        backend.Reply("GET", APIDefinitions::GET_APP_CONFIG, 200,
                      R"({"success":true,"config":{"appName":"Ruvi"}})");
        backend.Reply("GET", ".*", 404, R"({"success":false})");
        ASSERT_TRUE(backend.Start());
        scenes::RegisterAll(*eng);
    }
    void TearDown() override {
        backend.gate.Open();
        EngineTest::TearDown();
        SocketManager::ResetShared();
        Settings::Install(previous);
    }
    static void UseBackend(const std::string& url) {
        Settings s = Settings::Current();
        s.backendUrl = url;
        Settings::Install(s);
    }
    bool Pump(const std::function<bool()>& done) { return ruvi_test::PumpUntil(*eng, done, 10); }

    ruvi_test::TestHttpServer backend;
    ruvi_test::WsTestServer game;
    Settings previous;
};

TEST_F(SignOut, FromTheLobbyTheLinkClosesForGoodThePlayerIsForgottenAndSignInOpens) {
    for (const char* key : NetworkManager::PLAYER_KEYS)
        Prefs::SetString(key, "of the player");
    Prefs::SetString(NetworkManager::TOKEN_KEY, TOKEN);
    Prefs::SetFloat("UserAmount", 40.5f);
    Prefs::SetInt("IsAdvancedDice", 1);
    for (const char* key : DEVICE_KEYS)
        Prefs::SetInt(key, 1);
    Prefs::Save();
    // The link takes its address from the backend's: opened against the game server first.
    UseBackend(game.BaseUrl());
    SocketManager* sm = online::EnsureSocketManager(*eng);
    (void)sm->InitSocket(TOKEN);
    ASSERT_TRUE(Pump([&] { return sm->IsOpen(); }));
    UseBackend(backend.Url());
    eng->CreateObject("NetworkManager")->AddComponent<NetworkManager>();
    ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
    // The home screen's first requests answered: what it does with them is done.
    ASSERT_TRUE(Pump([&] {
        for (const auto& r : backend.Seen())
            if (r.path == APIDefinitions::GET_PROFILE) return Http::ActiveCount(*eng) == 0;
        return false;
    }));
    eng->StepFrames(2);
    const int upgrades = game.Upgrades();

    bool done = false;
    NetworkManager::Instance->Logout([&] { done = true; });
    // The link closes at once, and its close starts no reconnection in the player's name.
    ASSERT_TRUE(Pump([&] {
        for (const auto& r : backend.Seen())
            if (r.path == APIDefinitions::LOGOUT) return sm->SocketStateName() == "Closed";
        return false;
    }));
    EXPECT_TRUE(Pump([&] { return game.ClosesReceived() == std::vector<int>{CLOSE_NORMAL}; }));
    EXPECT_FALSE(Logged("Retrying in 3s"));
    // While the backend answers, the lobby stores what a late profile reply carries and asks
    // for the player's running match, as the home screen does: nothing reopens the link.
    Prefs::SetString("PlayerId", "u-a");
    sm->CheckForActiveGame();
    ASSERT_TRUE(Pump([&] { return Logged("[SocketManager] Not connecting: no AuthToken is stored"); }));
    backend.gate.Open();
    ASSERT_TRUE(Pump([&] { return done && eng->ActiveSceneName() == "PelmoAuth"; }));

    std::vector<std::string> authorizations;
    for (const auto& r : backend.Seen())
        if (r.path == APIDefinitions::LOGOUT) authorizations.push_back(r.Header("Authorization"));
    EXPECT_EQ(authorizations, std::vector<std::string>{std::string("Bearer ") + TOKEN});
    for (const char* key : NetworkManager::PLAYER_KEYS)
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
    for (const char* key : DEVICE_KEYS)
        EXPECT_EQ(Prefs::GetInt(key), 1) << key;
    EXPECT_EQ(sm->SocketStateName(), "Closed");
    EXPECT_EQ(game.Upgrades(), upgrades);
    // The sign-in scene shows its phone card, with no silent sign-in to try.
    ASSERT_TRUE(Pump([&] {
        SceneObject* card = eng->Find("PelmoAuth_Canvas/Loginscreenpanel");
        return card && card->activeInHierarchy();
    }));
    EXPECT_FALSE(Logged("[LoginScreen] Found existing token."));
}

} // namespace
