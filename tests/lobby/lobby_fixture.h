// The real home scene against a scripted backend (a loopback HTTP server whose replies a test
// may change at any time) and a real WebSocket server playing the game server. The link takes
// its address from the backend's, as one listener serves both in a deployment; here the link
// is opened against the game server first and the backend setting then names the HTTP server.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "backend/network_manager.h"
#include "engine/core/rect_transform.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/ui/ui.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "lobby/slot_screen.h"
#include "online/socket_manager.h"
#include "scenes/scenes.h"
#include "shell/ui_manager.h"
#include "ws_test_server.h"

namespace lobby_test {

class LobbyTest : public ruvi_test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Prefs::OpenInMemory();
        engine::Prefs::SetString("AuthToken", "tok-a");
        SocketManager::ResetShared();
        Ruvi::UI::SlotScreen::ResetShared();
        scenes::RegisterAll(*eng);
        if (!eng->HasScene("PelmoAuth")) eng->RegisterScene("PelmoAuth", [](engine::Engine&) {});
        for (const char* method : {"GET", "POST"})
            http.On(method, ".*", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(mutex);
                auto it = replies.find(req.path);
                if (it == replies.end()) {
                    res.status = 404;
                    return;
                }
                res.status = it->second.first;
                res.set_content(it->second.second, "application/json");
            });
        ASSERT_TRUE(http.Start());
        Script("/api/v1/member/getprofile",
               R"({"_id":"u-a","userName":"Asha","amount":40,"depositAmount":20,"coins":0})");
        Script("/api/v1/app/online-stats", R"({"success":true,"stats":{"onlinePlayers":25}})");
        Script("/api/v1/app/app-config",
               R"({"success":true,"config":{"appName":"Ruvi","appSubtitle":"Win"}})");
        Script("/api/v1/banner/active", R"({"success":true,"banners":[]})");
    }
    void TearDown() override {
        EngineTest::TearDown();
        SocketManager::ResetShared();
        Ruvi::UI::SlotScreen::ResetShared();
        engine::Settings::Install(engine::Settings{});
    }

    void Script(const std::string& path, std::string body, int status = 200) {
        std::lock_guard lock(mutex);
        replies[path] = {status, std::move(body)};
    }
    static void UseBackend(const std::string& url) {
        engine::Settings s;
        s.backendUrl = url;
        engine::Settings::Install(s);
    }
    // Opens the link (unless told not to) and loads the home scene.
    void OpenHome(bool withLink = true) {
        if (withLink) OpenLink();
        LoadHome();
    }
    void OpenLink() {
        UseBackend(ws.BaseUrl());
        sm = online::EnsureSocketManager(*eng);
        (void)sm->InitSocket("tok-a");
        ASSERT_TRUE(Pump([&] { return sm->IsOpen(); }));
    }
    // The scene, and one frame so that its screens have started.
    void LoadHome() {
        UseBackend(http.Url());
        if (!NetworkManager::Instance) eng->CreateObject("NetworkManager")->AddComponent<NetworkManager>();
        ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
        ui = Ruvi::UI::UIManager::Instance.get();
        ASSERT_NE(ui, nullptr);
        eng->Tick();
    }
    // The home screen's first requests answered and the overlay gone, so taps reach the screen.
    void SettleHome() {
        ASSERT_TRUE(Pump([&] {
            int profiles = 0;
            for (const auto& r : http.Seen())
                profiles += r.path == "/api/v1/member/getprofile";
            return profiles >= 2 && !Active("OverlayCanvas/HomeLoadingOverlay");
        }));
        eng->StepFrames(2);
    }
    bool Pump(const std::function<bool()>& done) { return ruvi_test::PumpUntil(*eng, done, 10); }
    bool PumpLogged(std::string_view line) {
        return Pump([&] { return Logged(line); });
    }
    engine::SceneObject* Obj(const std::string& path) const {
        engine::SceneObject* o = eng->Find(path, true);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    std::string TextOf(const std::string& path) const {
        engine::SceneObject* o = Obj(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
    bool Active(const std::string& path) const {
        engine::SceneObject* o = Obj(path);
        return o && o->activeInHierarchy();
    }
    // A player's tap at the middle of the object, through the input path.
    void Tap(const std::string& path) {
        engine::SceneObject* o = Obj(path);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        eng->Tap(o->rectTransform()->WorldRect().Center());
        eng->Tick();
    }
    void Tap(engine::SceneObject* o) {
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy()) << o->Path();
        eng->Tap(o->rectTransform()->WorldRect().Center());
        eng->Tick();
    }
    // Moves the virtual clock in tenths of a second, giving the network a moment between
    // steps, until `done` holds or `seconds` of virtual time have passed.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += 0.1) {
            if (done()) return true;
            eng->Step(0.1);
            ruvi_test::PumpUntil(*eng, done, 0.02);
        }
        return done();
    }
    // Every frame the game server received that starts with `event`.
    std::vector<std::string> FramesOf(const std::string& event) const {
        std::vector<std::string> out;
        for (const std::string& t : ws.Texts())
            if (t.rfind(event, 0) == 0) out.push_back(t);
        return out;
    }
    // Delivers a frame from the game server and waits until the link has handed it on.
    void Deliver(const std::string& frame) {
        const uint64_t before = engine::Log::LastSeq();
        ws.Send(frame);
        ws.Send(R"({"event":"no-active-game"})");
        ASSERT_TRUE(
            Pump([&] { return engine::Log::Contains("[RECONNECT] No active game to rejoin.", before); }));
    }

    // The scripted replies outlive the server whose handler thread reads them: members go in
    // the reverse order of these lines.
    std::mutex mutex;
    std::map<std::string, std::pair<int, std::string>> replies;
    ruvi_test::TestHttpServer http;
    ruvi_test::WsTestServer ws;
    SocketManager* sm = nullptr;
    Ruvi::UI::UIManager* ui = nullptr;
};

inline constexpr const char* HOME = "HomeCanvas/HomePanel";
inline constexpr const char* SLOTS = "HomeCanvas/SlotPanel";
inline constexpr const char* CONFIRM = "HomeCanvas/MatchConfirmationPanel";

} // namespace lobby_test
