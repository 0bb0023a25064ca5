// The start-up flow, the scene bootstrap and the loading overlay on the real scenes, against a
// scripted backend on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "case_name.h"
#include "engine/core/canvas_group.h"
#include "engine/ui/ui.h"
#include "lobby_fixture.h"
#include "match_screen/sound_manager.h"
#include "shell/loading_manager.h"
#include "shell/scene_initializer.h"
#include "shell/scene_ready_fixer.h"
#include "shell/splash_screen.h"

using namespace engine;
using Ruvi::UI::LoadingManager;

namespace {

// Put into the preferences before the flow starts and compared afterwards, so a kept token must
// also be unchanged.
const std::string TOKEN = "stored-session-token-7f3a";

// A home scene with nothing on it: these tests count the start-up's own requests and objects,
// and the real home screen (tested with the lobby) would add its own.
void UseBareHome(engine::Engine& e) {
    e.RegisterScene("PelmoHome", [](engine::Engine&) {});
}

// Wraps the inner members in a successful answer: an empty inner gives
// {"success":true,"config":{}}, which blocks nothing. The caller supplies valid JSON members
// without the outer braces.
std::string Config(const std::string& inner) {
    return R"({"success":true,"config":{)" + inner + "}}";
}

// One path through the start-up: what the backend answers, whether a token is stored, and what
// must be true at the end. A stored token with profileAsked false means the configuration stopped
// the flow before the token was checked, and such a token has to survive.
struct SplashCase {
    std::string name;
    int configStatus;
    std::string configBody;
    bool storedToken;
    int profileStatus;  // 0: the backend never answers the profile request
    std::string target; // the scene the flow opens
    bool profileAsked;
    bool tokenKept;
};
RUVI_CASE_PRINTS_NAME(SplashCase)

class SplashFlow : public ruvi_test::LobbyTest, public ::testing::WithParamInterface<SplashCase> {};

// The flow reads the configuration first. A maintenance notice or a mandatory update sends it to
// sign-in without touching the token. Otherwise a stored token is checked with a profile request:
// status 200 opens home, while a refusal or silence clears the token and opens sign-in. Without a
// stored token it goes to sign-in and makes no profile request.
TEST_P(SplashFlow, OpensSignInOrHomeAndKeepsOnlyAnAcceptedToken) {
    const SplashCase& c = GetParam();
    UseBareHome(*eng);
    server.Reply("GET", APIDefinitions::GET_APP_CONFIG, c.configStatus, c.configBody);
    if (c.profileStatus == 0)
        server.On("POST", APIDefinitions::GET_PROFILE,
                  [this](const httplib::Request&, httplib::Response& res) {
                      // Holds the answer back until the test opens the gate, which happens only
                      // after the splash scene has been left, so the flow has to give up by
                      // itself.
                      server.gate.Wait();
                      res.set_content(R"({"token":"late"})", "application/json");
                  });
    else
        server.Reply("POST", APIDefinitions::GET_PROFILE, c.profileStatus, R"({"_id":"p1","name":"Asha"})");
    StartBackend();
    if (c.storedToken) Prefs::SetString(NetworkManager::TOKEN_KEY, TOKEN);

    ASSERT_TRUE(eng->LoadSceneNow(scenes::SPLASH_SCENE));
    ASSERT_TRUE(LoadingManager::Instance);
    // 0.45 and then 0.1 more seconds put the two checks on either side of the half-second delay.
    Run(0.45);
    EXPECT_FALSE(LoadingManager::Instance->loadingPanel->activeSelf()) << "the overlay waits half a second";
    Run(0.1);
    EXPECT_TRUE(LoadingManager::Instance->loadingPanel->activeSelf());

    const bool silent = c.profileStatus == 0;
    // The request travels on the real clock and the splash's patience runs on the game clock:
    // a frame at a time, each given a moment of real time, until the silent backend has it.
    if (silent && c.profileAsked) {
        // At most 120 frames, which is 2 seconds of game time, with up to 50 ms of real time each.
        // Stepping without these pauses could use up the splash's patience before the request had
        // crossed the socket, and the request count below would then be wrong.
        for (int frame = 0; frame < 120 && Requests(APIDefinitions::GET_PROFILE) == 0; ++frame) {
            eng->Step(1.0 / 60);
            const auto moment = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            while (Requests(APIDefinitions::GET_PROFILE) == 0 && std::chrono::steady_clock::now() < moment)
                std::this_thread::yield();
        }
    }
    // Waits for any scene other than the splash, so that a flow ending in the wrong scene fails on
    // the name check below and not as a timeout.
    ASSERT_TRUE(StepUntil([&] { return eng->ActiveSceneName() != scenes::SPLASH_SCENE; }, 7, !silent));
    server.gate.Open();
    EXPECT_EQ(eng->ActiveSceneName(), c.target);
    // An exact count: a repeated profile request fails the test just as a missing one does.
    EXPECT_EQ(Requests(APIDefinitions::GET_PROFILE), c.profileAsked ? 1u : 0u);
    EXPECT_EQ(Prefs::GetString(NetworkManager::TOKEN_KEY), c.tokenKept ? TOKEN : "");
}

// The update rows compare against an app at 1.0. A minimum of "v1.0.1" is higher and blocks, with
// its leading v accepted. "9.0" is higher too but its switch is off, and "2" is switched on but
// has a form the check cannot read, so neither blocks. Broken JSON, a 503 and wrong types count as
// no block, so a faulty configuration service does not lock players out.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplashFlow,
    ::testing::Values(
        SplashCase{"NoTokenSignsIn", 200, Config(""), false, 200, "PelmoAuth", false, false},
        SplashCase{"AcceptedTokenGoesHome", 200, Config(""), true, 200, "PelmoHome", true, true},
        SplashCase{"RefusedTokenIsCleared", 200, Config(""), true, 401, "PelmoAuth", true, false},
        SplashCase{"MaintenanceKeepsTheTokenUnchecked", 200,
                   Config(R"("maintenance":{"enabled":true,"message":"Back at 6"})"), true, 200, "PelmoAuth",
                   false, true},
        SplashCase{"MandatoryUpdateFromOnePointZero", 200,
                   Config(R"("forceUpdate":{"enabled":true,"minVersion":"v1.0.1"})"), true, 200, "PelmoAuth",
                   false, true},
        SplashCase{"OptionalUpdateDoesNotBlock", 200,
                   Config(R"("forceUpdate":{"enabled":false,"minVersion":"9.0"})"), true, 200, "PelmoHome",
                   true, true},
        SplashCase{"UnreadableMinimumDoesNotBlock", 200,
                   Config(R"("forceUpdate":{"enabled":true,"minVersion":"2"})"), true, 200, "PelmoHome", true,
                   true},
        SplashCase{"BrokenConfigIsNoBlock", 200, "{\"success\":tru", true, 200, "PelmoHome", true, true},
        SplashCase{"ConfigErrorIsNoBlock", 503, "down", true, 200, "PelmoHome", true, true},
        SplashCase{"WrongTypesAreNoBlock", 200, R"({"success":"yes","config":[1,2]})", true, 200, "PelmoHome",
                   true, true},
        SplashCase{"SilentProfileClearsTheToken", 200, Config(""), true, 0, "PelmoAuth", true, false}),
    CaseName());

class Startup : public ruvi_test::LobbyTest {};

TEST_F(Startup, TheBootstrapMakesEachManagerOnceWithTheBasicOverlay) {
    server.Reply("GET", ".*", 503, "");
    StartBackend();
    UseBareHome(*eng);
    // A scene with a bare bootstrap: no templates.
    ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
    // The managers are created inside this call: the log is checked straight after it, with no
    // tick between.
    eng->CreateObject("Bootstrap")->AddComponent<Ruvi::UI::SceneInitializer>();
    for (const char* name : {"UIManager", "LoadingManager", "NetworkManager", "SocketManager"})
        EXPECT_TRUE(Logged(std::string(name) + " created automatically by SceneInitializer")) << name;
    // The navigator carries the sound player, so the bootstrap finds one alive.
    EXPECT_TRUE(SoundManager::instance);
    EXPECT_EQ(&SoundManager::instance->gameObject(), eng->Find("UIManager"));

    // The overlay: a top canvas over everything, a dimmed panel catching touches, one message.
    SceneObject* canvas = eng->Find("LoadingManager/LoadingCanvas", true);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetComponent<Canvas>()->sortingOrder, 1000);
    ASSERT_TRUE(LoadingManager::Instance);
    SceneObject* panel = LoadingManager::Instance->loadingPanel.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name, "LoadingPanel");
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(panel->GetComponent<Image>()->color.a, 0.7f);
    EXPECT_TRUE(panel->GetComponent<Image>()->raycastTarget);
    EXPECT_EQ(LoadingManager::Instance->messageText->text, "Loading...");
    EXPECT_FLOAT_EQ(LoadingManager::Instance->messageText->fontSize, 36);

    // The true argument lets the search reach inactive objects, which is needed because the panel
    // starts hidden. The text found by path must be the very one the manager writes to.
    EXPECT_EQ(eng->Find("LoadingManager/LoadingCanvas/LoadingPanel/LoadingText", true),
              LoadingManager::Instance->messageText->owner());

    // The sign-in scene's own bootstrap finds them all alive.
    const uint64_t mark = Log::LastSeq();
    // Only log lines after the mark count, since the first bootstrap has already logged the same
    // words.
    ASSERT_TRUE(eng->LoadSceneNow("PelmoAuth"));
    EXPECT_FALSE(Log::Contains("created automatically by SceneInitializer", mark));
    int overlays = 0;
    // Counts only overlays active in the hierarchy, so a switched-off template holding the same
    // component does not add to the total.
    eng->VisitAll([&](SceneObject& o) {
        overlays += o.activeInHierarchy() && o.GetComponent<LoadingManager>() != nullptr;
    });
    EXPECT_EQ(overlays, 1);
}

TEST_F(Startup, TheSplashsOverlayIsACopyOfItsTemplateThatOutlivesTheScene) {
    server.Reply("GET", ".*", 503, "");
    StartBackend();
    ASSERT_TRUE(eng->LoadSceneNow(scenes::SPLASH_SCENE));
    ASSERT_TRUE(LoadingManager::Instance);
    // Kept as a reference across the scene change below, where its address shows that the same
    // object is still the live one.
    SceneObject& live = LoadingManager::Instance->gameObject();
    EXPECT_EQ(live.name, "LoadingManager");
    EXPECT_TRUE(live.IsPersistent());
    ASSERT_TRUE(LoadingManager::Instance->loadingPanel);
    EXPECT_TRUE(LoadingManager::Instance->loadingPanel->IsChildOf(&live)) << "the copy shows its own panel";
    Ruvi::UI::ShowLoading("Verifying session...");
    ASSERT_TRUE(eng->LoadSceneNow("PelmoAuth"));
    ASSERT_TRUE(LoadingManager::Instance);
    EXPECT_EQ(&LoadingManager::Instance->gameObject(), &live) << "the sign-in scene's copy gave way";
    EXPECT_FALSE(Logged("LoadingManager created automatically"));
}

TEST_F(Startup, EveryScenesLoadHidesTheOverlayOfTheSceneBefore) {
    server.Reply("GET", ".*", 503, "");
    StartBackend();
    ASSERT_TRUE(eng->LoadSceneNow(scenes::SPLASH_SCENE));
    Ruvi::UI::ShowLoading("Fetching Info...");
    ASSERT_TRUE(LoadingManager::Instance->loadingPanel->activeSelf());
    // Only requests the load; the tick carries it out. The overlay was shown by hand, so it is the
    // scene change that has to hide it.
    eng->LoadScene("PelmoHome");
    eng->Tick();
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome");
    EXPECT_FALSE(LoadingManager::Instance->loadingPanel->activeSelf());
}

TEST_F(Startup, AFlowInItsOwnTargetSceneOnlyHidesTheOverlay) {
    StartBackend();
    server.Reply("GET", ".*", 200, Config(""));
    ASSERT_TRUE(eng->LoadSceneNow("PelmoAuth"));
    // Placed by hand in the sign-in scene. With no token stored the flow's target is sign-in,
    // which is already active, so it must finish without loading the scene again.
    SceneObject* splash = eng->CreateObject("SplashScreen");
    splash->AddComponent<Ruvi::UI::SplashScreen>();
    ASSERT_TRUE(StepUntil([&] { return Logged("[SplashScreen] Already in target scene: PelmoAuth"); }, 3));
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoAuth");
    EXPECT_FALSE(eng->SceneLoadPending());
    EXPECT_FALSE(LoadingManager::Instance->loadingPanel->activeSelf());
}

} // namespace

namespace {

TEST_F(Startup, TheHomeCleanUpHidesSignInLeftoversAndShowsTheHomePanel) {
    UseBareHome(*eng);
    ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
    // Makes a root canvas that survives scene loads, as one left over from an earlier scene would.
    // The clean-up tells these apart by name: "PelmoAuth_Canvas" and "Canvas" are hidden,
    // "LoadingCanvas" and "TransitionOverlay" stay.
    auto persistentCanvas = [&](const std::string& name) {
        SceneObject* o = eng->CreateObject(name);
        o->AddComponent<RectTransform>();
        o->AddComponent<Canvas>();
        eng->DontDestroyOnLoad(o);
        return o;
    };
    SceneObject* auth = persistentCanvas("PelmoAuth_Canvas");
    SceneObject* loading = persistentCanvas("LoadingCanvas");
    SceneObject* transition = persistentCanvas("TransitionOverlay");
    SceneObject* plain = persistentCanvas("Canvas");
    // Has no canvas component, so it is caught by its name, as the separate "Rogue Object" log
    // line shows.
    SceneObject* otp = eng->CreateObject("Otpverifypanel");
    eng->DontDestroyOnLoad(otp);
    SceneObject* sceneBan = eng->CreateObject("BanPanel"); // the home scene's own: left alone
    SceneObject* homeCanvas = eng->CreateObject("HomeCanvas");
    homeCanvas->AddComponent<Canvas>();
    SceneObject* home = eng->CreateObject("HomePanel", homeCanvas);
    // Starts fully transparent, so the alpha of 1 checked at the end can only come from the
    // clean-up.
    home->AddComponent<CanvasGroup>()->alpha = 0;

    eng->CreateObject("Fixer")->AddComponent<Ruvi::UI::SceneReadyFixer>();
    // Nothing may be hidden at 0.4 seconds, and everything must be done by 0.6.
    Run(0.4);
    EXPECT_TRUE(auth->activeSelf()) << "the clean-up waits first";
    Run(0.2);
    EXPECT_FALSE(auth->activeSelf());
    EXPECT_FALSE(plain->activeSelf());
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_TRUE(transition->activeSelf());
    EXPECT_FALSE(otp->activeSelf());
    EXPECT_TRUE(sceneBan->activeSelf());
    EXPECT_FLOAT_EQ(home->GetComponent<CanvasGroup>()->alpha, 1);
    EXPECT_TRUE(Logged("[SceneReadyFixer] Force-Hiding Persistent Canvas: PelmoAuth_Canvas"));
    EXPECT_TRUE(Logged("[SceneReadyFixer] Force-Hiding Rogue Object: Otpverifypanel"));
    EXPECT_TRUE(Logged("[SceneReadyFixer] Fix Complete."));
    EXPECT_FALSE(eng->SceneLoadPending()) << "without a linked navigator nothing reloads home";
}

} // namespace
