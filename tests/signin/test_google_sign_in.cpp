// Google sign-in on the real sign-in scene: the host activity is played by a recording
// activity, its reports arrive by method name on the object "GoogleSignIn", and the backend is
// a scripted server on 127.0.0.1.
#include <gtest/gtest.h>

#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "case_name.h"
#include "engine/ui/ui.h"
#include "lobby_fixture.h"
#include "shell/loading_manager.h"
#include "signin/google_sign_in.h"
#include "signin/login_screen.h"

using namespace engine;

namespace {

const std::string GOOGLE_BUTTON = "PelmoAuth_Canvas/Loginscreenpanel/GoogleLoginButton";

class GoogleLogin : public ruvi_test::LobbyTest {
protected:
    // The configuration reply is scripted before the backend starts, so the sign-in scene finds
    // its answer waiting. A failed ASSERT in here leaves this helper but not the calling test.
    void Open() {
        server.Reply("GET", APIDefinitions::GET_APP_CONFIG, 200, R"({"success":true,"config":{}})");
        StartBackend();
        ASSERT_TRUE(eng->LoadSceneNow("PelmoAuth"));
        Run(0.1);
    }
    // Has to run before the button is tapped, since a tap without a current activity ends the
    // sign-in at once. The returned pointer lets a test read which activities were started.
    std::shared_ptr<RecordingActivity> InstallActivity() {
        auto activity = std::make_shared<RecordingActivity>("UnityPlayerActivity");
        platform->InstallActivity(activity);
        return activity;
    }
    // Gives a placeholder once the scene has no sign-in screen, so a comparison fails with
    // readable text instead of dereferencing null.
    std::string Status() {
        auto* screen = eng->FindObjectOfType<Ruvi::UI::LoginScreen>();
        return screen ? screen->statusText->text : "(no sign-in screen)";
    }
    bool OverlayShown() {
        return Ruvi::UI::LoadingManager::Instance &&
               Ruvi::UI::LoadingManager::Instance->loadingPanel->activeSelf();
    }
    // The host activity answering, as the phone delivers it: by object and method name.
    bool Report(const std::string& method, const std::string& arg) {
        // The result says that the object and method were found, not that the report had an
        // effect: a late report is still delivered. The frames run afterwards give the request and
        // its reply time to finish before the caller checks them.
        const bool delivered = platform->SendToObject("GoogleSignIn", method, arg);
        Run(0.1);
        return delivered;
    }
};

TEST_F(GoogleLogin, TheActivitysTokenSignsInThroughTheBackend) {
    server.Reply("POST", APIDefinitions::GOOGLE_LOGIN, 200,
                 R"({"message":"ok","token":"google-session-3c"})");
    Open();
    auto activity = InstallActivity();
    ASSERT_TRUE(Tap(GOOGLE_BUTTON));
    // Nothing has been reported yet, so the overlay must still be up at this point.
    EXPECT_TRUE(OverlayShown());
    EXPECT_EQ(Ruvi::UI::LoadingManager::Instance->messageText->text, "Connecting Google...");
    ASSERT_EQ(activity->started.size(), 1u);
    EXPECT_EQ(activity->started[0].activityClass, "riv.oroz.varnak.GoogleSignInActivity");
    EXPECT_EQ(activity->started[0].extras.at("web_client_id"), Settings::Current().googleClientId);
    // The line shows the first 20 characters of the client ID followed by dots.
    EXPECT_TRUE(Logged("[GoogleSignIn] Starting Sign-In flow. WebClientId: 1234567890-abcdefghi..."));

    ASSERT_TRUE(Report("OnGoogleSignInSuccess", "id-token-from-google"));
    EXPECT_TRUE(Logged("[GoogleLogin] ID Token received: VALID. Sending to backend..."));
    ASSERT_EQ(Requests(APIDefinitions::GOOGLE_LOGIN), 1u);
    // Reads the newest request, so this check has to stay ahead of the change to the home scene,
    // after which others may follow.
    EXPECT_EQ(server.Seen().back().body, R"({"idToken":"id-token-from-google"})");
    EXPECT_EQ(Status(), "Login Success");
    EXPECT_EQ(Prefs::GetString(NetworkManager::TOKEN_KEY), "google-session-3c");
    EXPECT_FALSE(Logged("google-session-3c"));
    ASSERT_TRUE(StepUntil([&] { return eng->ActiveSceneName() == "PelmoHome"; }, 1));
}

struct FailCase {
    std::string name;
    std::string clientId; // the deployment's web client ID
    bool activity;        // the host has a current activity
    std::string method;   // the activity's report ("" for none)
    std::string arg;
    double wait;     // seconds before the status is read
    bool background; // the app goes away and comes back first
    std::string status;
};
RUVI_CASE_PRINTS_NAME(FailCase)

class GoogleFailure : public GoogleLogin, public ::testing::WithParamInterface<FailCase> {};

TEST_P(GoogleFailure, SaysWhyAndTakesTheOverlayDown) {
    const FailCase& c = GetParam();
    Open();
    // Comes after Open, which brings the manager up, and before the tap, which reads the ID. An
    // empty one must stop the sign-in there.
    NetworkManager::Instance->googleWebClientId = c.clientId;
    if (c.activity) InstallActivity();
    ASSERT_TRUE(Tap(GOOGLE_BUTTON));
    if (c.background) {
        eng->SetBackground(true);
        // The frame between the two calls lets the app run once in the background, so the return
        // is seen as a real change.
        eng->Tick();
        eng->SetBackground(false);
    }
    if (!c.method.empty()) {
        ASSERT_TRUE(Report(c.method, c.arg));
    }
    Run(c.wait);
    EXPECT_EQ(Status(), c.status);
    EXPECT_FALSE(OverlayShown());
    // A report that comes after the end changes nothing.
    ASSERT_TRUE(Report("OnGoogleSignInSuccess", "too-late"));
    // The count covers the whole test: neither the failure itself nor the late success may send a
    // token to the backend.
    EXPECT_EQ(Requests(APIDefinitions::GOOGLE_LOGIN), 0u);
    EXPECT_EQ(Status(), c.status);
}

// NoActivity and NoClientId fail on the tap itself and need no report. NeverAnswers waits 91 s to
// pass the time limit, while BackWithoutAnAnswer ends within 3.5 s of the return, long before that
// limit.
INSTANTIATE_TEST_SUITE_P(
    Reports, GoogleFailure,
    ::testing::Values(FailCase{"ActivityFailed", "web-client-12", true, "OnGoogleSignInFailed",
                               "DEVELOPER_ERROR", 0.1, false,
                               "Login Error: Google Sign-In failed: DEVELOPER_ERROR"},
                      FailCase{"NoActivity", "web-client-12", false, "", "", 0.1, false,
                               "Login Error: Android currentActivity is null"},
                      FailCase{"NoClientId", "", true, "", "", 0.1, false,
                               "Login Error: Google Sign-In is not configured: no web client ID"},
                      FailCase{"NeverAnswers", "web-client-12", true, "", "", 91, false,
                               "Login Error: Google Sign-In timed out"},
                      FailCase{"BackWithoutAnAnswer", "web-client-12", true, "", "", 3.5, true,
                               "Login Error: Google Sign-In closed without an answer"}),
    CaseName());

TEST_F(GoogleLogin, AnEmptyTokenIsStillSentAndTheRefusalShown) {
    server.Reply("POST", APIDefinitions::GOOGLE_LOGIN, 401, R"({"message":"Invalid Google token"})");
    Open();
    InstallActivity();
    NetworkManager::Instance->googleWebClientId = "web-client-12";
    ASSERT_TRUE(Tap(GOOGLE_BUTTON));
    // This ID has 13 characters, so it appears whole, and the dots are added all the same.
    EXPECT_TRUE(Logged("[GoogleSignIn] WebClientId: web-client-12..."));
    ASSERT_TRUE(Report("OnGoogleSignInSuccess", ""));
    EXPECT_TRUE(Logged("[GoogleLogin] ID Token received: NULL. Sending to backend..."));
    // The empty token is sent as an empty string with its key kept. The verdict is left to the
    // backend, whose 401 then reaches the status line.
    EXPECT_EQ(server.Seen().back().body, R"({"idToken":""})");
    EXPECT_EQ(Status(), R"(Error: HTTP 401 Unauthorized: {"message":"Invalid Google token"})");
    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(Prefs::HasKey(NetworkManager::TOKEN_KEY));
}

TEST_F(GoogleLogin, ASecondSignInDropsTheFirstWithoutAnAnswer) {
    Open();
    auto activity = InstallActivity();
    // SignIn is called directly here, without a tap on the screen, so the test fills in the
    // configuration itself.
    GoogleSignIn::Configuration = GoogleSignInConfiguration{"web-client-12", true, true};
    auto first = GoogleSignIn::DefaultInstance()->SignIn();
    auto second = GoogleSignIn::DefaultInstance()->SignIn();
    // One report arrives for two sign-ins and settles the second, because the newer call has taken
    // the place of the older.
    ASSERT_TRUE(Report("OnGoogleSignInFailed", "cancelled by user"));
    // Code that waits on a replaced task must not count on it finishing, not even with an error.
    EXPECT_FALSE(first->IsFinished()) << "the dropped sign-in never completes";
    ASSERT_EQ(second->state(), GoogleSignInTask::State::Failed);
    EXPECT_EQ(second->Error(), "Google Sign-In failed: cancelled by user");
    // Replacing the first task does not hold back its activity, so both launches are recorded.
    EXPECT_EQ(activity->started.size(), 2u);
}

} // namespace
