// The sign-in screen on the real sign-in scene, driven by taps and typing, against a scripted
// backend on 127.0.0.1: the configuration gate, the one-time password, the silent sign-in.
#include <gtest/gtest.h>

#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "case_name.h"
#include "engine/io/json.h"
#include "engine/ui/ui.h"
#include "lobby_fixture.h"
#include "shell/loading_manager.h"
#include "signin/login_screen.h"

using namespace engine;
using Ruvi::UI::LoadingManager;
using Ruvi::UI::LoginScreen;

namespace {

// The trailing slash lets a child's name be appended directly, as in CANVAS + "BanPanel". LOGIN
// and OTP are built from CANVAS, so it has to stay defined above them.
const std::string CANVAS = "PelmoAuth_Canvas/";
const std::string LOGIN = CANVAS + "Loginscreenpanel/";
const std::string OTP = CANVAS + "Otpverifypanel/";
// The token put in Prefs before a scene loads. Tests compare the preference with it afterwards to
// tell a token that was kept from one that was replaced or erased.
const std::string STORED = "stored-session-token-7f3a";

// Wraps members of the configuration in a successful reply. The argument is the inside of the
// object without its braces, so Config("") gives {"success":true,"config":{}}, which closes no
// gate.
std::string Config(const std::string& inner) {
    return R"({"success":true,"config":{)" + inner + "}}";
}

// Drives the sign-in scene for the tests below. A test first registers the backend's replies and
// any stored token, then calls Open or OpenHeld, because loading the scene is what sets off the
// requests.
class SignIn : public ruvi_test::LobbyTest {
protected:
    // The sign-in scene after its first frames, the configuration answered.
    void Open(const std::string& config = Config("")) {
        server.Reply("GET", APIDefinitions::GET_APP_CONFIG, 200, config);
        StartBackend();
        ASSERT_TRUE(eng->LoadSceneNow("PelmoAuth"));
        Run(0.1);
    }
    // The same with a stored token whose profile request the backend holds at its gate.
    void OpenHeld() {
        // Stored before the scene loads, since the screen decides on the automatic sign-in from
        // what it finds then. The caller must already have registered a profile handler that waits
        // at the gate.
        Prefs::SetString(NetworkManager::TOKEN_KEY, STORED);
        server.Reply("GET", APIDefinitions::GET_APP_CONFIG, 200, Config(""));
        StartBackend();
        ASSERT_TRUE(eng->LoadSceneNow("PelmoAuth"));
        // Returns once the profile request has reached the server, so the caller starts with the
        // request under way and unanswered. A failed assertion in here leaves this helper, not the
        // test that called it.
        ASSERT_TRUE(ruvi_test::PumpUntil(*eng, [&] { return Requests(APIDefinitions::GET_PROFILE) == 1; }));
    }
    // Dereferences the search result unchecked, so it may be used only while the sign-in screen
    // exists, not after the move to PelmoHome. Status below copes with a missing screen.
    LoginScreen& Screen() { return *eng->FindObjectOfType<LoginScreen>(); }
    std::string Status() {
        auto* screen = eng->FindObjectOfType<LoginScreen>();
        return screen ? screen->statusText->text : "(no sign-in screen)";
    }
    // An object that is not found counts as not shown. An EXPECT_FALSE on this therefore also
    // passes for a wrong path, so keep the paths in step with the scene.
    bool Shown(const std::string& path) {
        SceneObject* o = eng->Find(path, true);
        return o && o->activeInHierarchy();
    }
    bool OverlayShown() {
        return LoadingManager::Instance && LoadingManager::Instance->loadingPanel->activeSelf();
    }
    // Runs through all requests without stopping at the first match, so the latest body for the
    // path wins. The result is empty when the path was never requested.
    std::string LastBody(const std::string& path) {
        std::string body;
        for (const auto& r : server.Seen())
            if (r.path == path) body = r.body;
        return body;
    }
    // Presses the button whether or not the number is valid; the short run afterwards lets a reply
    // arrive. Callers check the outcome themselves.
    void SendOtpTo(const std::string& phone) {
        ASSERT_TRUE(Type(LOGIN + "PhoneInput", phone));
        ASSERT_TRUE(Tap(LOGIN + "SendOtpButton"));
        Run(0.1);
    }
};

// ---------------------------------------------------------------- the configuration gate

struct GateCase {
    std::string name;
    std::string config;
    std::string panel;       // the card on show
    std::string text;        // its message ("" to skip)
    // Checked as exactly one profile request or none, so a repeated attempt fails as well.
    bool autoLogin;          // the stored token is tried
    bool later;              // "Later" is offered
    std::string updateLabel; // the update card's button ("" to skip)
};
RUVI_CASE_PRINTS_NAME(GateCase)

class Gate : public SignIn, public ::testing::WithParamInterface<GateCase> {};

// Each case answers the configuration differently and expects one card on show with the other four
// hidden. The profile request is refused with 401 so that a permitted attempt ends on this scene,
// where the cards can still be examined.
TEST_P(Gate, ShowsWhyThePlayerCannotGoOnAndTriesTheTokenOnlyWhenAllowed) {
    const GateCase& c = GetParam();
    server.Reply("POST", APIDefinitions::GET_PROFILE, 401, "expired");
    // Stored in every case, so that zero profile requests means the gate held the token back and
    // not that there was none to try.
    Prefs::SetString(NetworkManager::TOKEN_KEY, STORED);
    Open(c.config);
    Run(0.5);
    EXPECT_TRUE(Shown(CANVAS + c.panel)) << c.panel;
    for (const char* other :
         {"Loginscreenpanel", "Otpverifypanel", "BanPanel", "MaintenancePanel", "UpdatePanel"})
        if (c.panel != other) {
            EXPECT_FALSE(Shown(CANVAS + other)) << other;
        }
    if (!c.text.empty()) {
        EXPECT_EQ(eng->Find(CANVAS + c.panel + "/Message")->GetComponent<Text>()->text, c.text);
    }
    EXPECT_EQ(Requests(APIDefinitions::GET_PROFILE), c.autoLogin ? 1u : 0u);
    EXPECT_EQ(Shown(CANVAS + "UpdatePanel/LaterButton"), c.later);
    if (!c.updateLabel.empty()) {
        EXPECT_EQ(eng->Find(CANVAS + "UpdatePanel/UpdateButton/Text")->GetComponent<Text>()->text,
                  c.updateLabel);
    }
}

// The minimum version decides whether an update card appears: 1.2 brings one up and 1.0 does not.
// The enabled flag then decides whether it is mandatory or can be put off, so false with 1.2 still
// shows the card, with Later. An unreadable minimum gives the optional card, while a broken reply
// or a null configuration lets the player through to the sign-in.
INSTANTIATE_TEST_SUITE_P(
    Configs, Gate,
    ::testing::Values(
        GateCase{"MaintenanceWithMessage",
                 Config(R"("maintenance":{"enabled":true,"message":"Back at 6 pm"})"), "MaintenancePanel",
                 "Back at 6 pm", false, false, ""},
        GateCase{
            "MandatoryUpdateOpensTheLink",
            Config(
                R"("forceUpdate":{"enabled":true,"minVersion":"1.2","updateUrl":"https://ruvi.example/get"})"),
            "UpdatePanel", LoginScreen::CRITICAL_UPDATE_TEXT, false, false, "UPDATE NOW"},
        GateCase{"OptionalUpdateTriesTheTokenBehind",
                 Config(R"("forceUpdate":{"enabled":false,"minVersion":"1.2"})"), "UpdatePanel",
                 LoginScreen::OPTIONAL_UPDATE_TEXT, true, true, "Exit"},
        GateCase{"UnreadableMinimumAsksForAnUpdate",
                 Config(R"("forceUpdate":{"enabled":false,"minVersion":"2.0-beta"})"), "UpdatePanel",
                 LoginScreen::OPTIONAL_UPDATE_TEXT, true, true, ""},
        GateCase{"UpToDate", Config(R"("forceUpdate":{"enabled":true,"minVersion":"1.0"})"),
                 "Loginscreenpanel", "", true, false, ""},
        GateCase{"BrokenReply", "{\"success\":", "Loginscreenpanel", "", true, false, ""},
        GateCase{"NullConfig", R"({"success":true,"config":null})", "Loginscreenpanel", "", true, false, ""}),
    CaseName());

// With a link, the update button opens it exactly once and leaves the app running. No token is
// stored here, so Later uncovers the plain sign-in panel.
TEST_F(SignIn, TheUpdateButtonOpensTheLinkAndLaterShowsTheSignIn) {
    Open(Config(
        R"("forceUpdate":{"enabled":false,"minVersion":"1.2","updateUrl":"https://ruvi.example/get"})"));
    Run(0.2);
    ASSERT_TRUE(Tap(CANVAS + "UpdatePanel/UpdateButton"));
    ASSERT_EQ(platform->OpenedUrls().size(), 1u);
    EXPECT_EQ(platform->OpenedUrls()[0], "https://ruvi.example/get");
    EXPECT_FALSE(platform->QuitRequested());
    ASSERT_TRUE(Tap(CANVAS + "UpdatePanel/LaterButton"));
    EXPECT_TRUE(Shown(CANVAS + "Loginscreenpanel"));
    EXPECT_FALSE(Shown(CANVAS + "UpdatePanel"));
}

TEST_F(SignIn, MaintenanceOffersOnlyTheWayOut) {
    Open(Config(R"("maintenance":{"enabled":true})"));
    Run(0.2);
    EXPECT_EQ(eng->Find(CANVAS + "MaintenancePanel/Message")->GetComponent<Text>()->text,
              "We're improving Ruvi. Please come back soon.")
        << "without a message the card keeps its own";
    ASSERT_TRUE(Tap(CANVAS + "MaintenancePanel/ExitButton"));
    EXPECT_TRUE(platform->QuitRequested());
    EXPECT_TRUE(Logged("Exiting Application..."));
}

// The tap itself has to succeed, so the empty list shows that the link was refused and not that
// the button was missed.
TEST_F(SignIn, ALinkOutsideTheAllowedSchemesIsNotOpened) {
    Open(Config(R"("forceUpdate":{"enabled":true,"minVersion":"1.2","updateUrl":"file:///etc/passwd"})"));
    Run(0.2);
    ASSERT_TRUE(Tap(CANVAS + "UpdatePanel/UpdateButton"));
    EXPECT_TRUE(platform->OpenedUrls().empty());
}

// ---------------------------------------------------------------- one-time password

TEST_F(SignIn, PhoneAndPasswordSignInStoresTheTokenAndGoesHome) {
    server.Reply("POST", APIDefinitions::SEND_OTP, 200, R"({"message":"OTP sent"})");
    server.Reply("POST", APIDefinitions::VERIFY_OTP, 200, R"({"message":"ok","token":"fresh-token-91ab"})");
    Open();
    SendOtpTo("  98765 4321 ");
    EXPECT_EQ(Status(), "Enter a valid phone number") << "nine digits are no mobile number";
    EXPECT_EQ(Requests(APIDefinitions::SEND_OTP), 0u);

    // Leaves nothing of the rejected number in the field before the next one is typed.
    Screen().phoneInput->SetText("");
    // The outer spaces and the inner one go, the leading 0 is dropped, and the ten digits left get
    // the default country's code: 098765 43210 becomes +919876543210.
    SendOtpTo("  098765 43210 ");
    // Sent and shown as the backend keeps it.
    EXPECT_EQ(LastBody(APIDefinitions::SEND_OTP), R"({"phoneNumber":"+919876543210"})");
    EXPECT_EQ(Screen().phoneInput->text(), "+919876543210");
    EXPECT_TRUE(Shown(CANVAS + "Otpverifypanel"));
    EXPECT_EQ(Status(), "Enter the OTP sent to your phone.");
    EXPECT_EQ(Screen().otpInput->text(), "") << "no pre-filled password unless deployed with one";
    EXPECT_FALSE(OverlayShown());

    // The space before the password and the one after the referral code must both be gone from the
    // request body checked below.
    ASSERT_TRUE(Type(OTP + "OtpInput", " 123456"));
    ASSERT_TRUE(Type(OTP + "ReferCodeInput", "FRIEND7 "));
    ASSERT_TRUE(Tap(OTP + "VerifyOtpButton"));
    // Kept short because the status line must be read before the move to PelmoHome takes the
    // screen away.
    Run(0.1);
    // Compared as whole text, so the key names, their spelling and their order are all fixed by
    // this line.
    EXPECT_EQ(LastBody(APIDefinitions::VERIFY_OTP),
              R"({"phoneNumber":"+919876543210","otpValue":"123456","refferBy":"FRIEND7"})");
    EXPECT_EQ(Status(), "OTP Verify Success");
    EXPECT_EQ(Prefs::GetString(NetworkManager::TOKEN_KEY), "fresh-token-91ab");
    EXPECT_FALSE(Logged("fresh-token-91ab")) << "the token never reaches the log";
    EXPECT_TRUE(Logged("Verify Success: "));
    ASSERT_TRUE(StepUntil([&] { return eng->ActiveSceneName() == "PelmoHome"; }, 1));
}

struct InputCase {
    std::string name;
    std::string phone, otp;
    std::string status;
};
RUVI_CASE_PRINTS_NAME(InputCase)

class Inputs : public SignIn, public ::testing::WithParamInterface<InputCase> {};

// Covers the checks behind both buttons, sending and verifying, with one table of inputs.
TEST_P(Inputs, AreCheckedBeforeAnythingIsSent) {
    const InputCase& c = GetParam();
    // Any POST would be answered with a token, so an input that slipped past the checks would show
    // up in the status and in the request count.
    server.Reply("POST", ".*", 200, R"({"token":"t"})");
    Open();
    Screen().phoneInput->SetText(c.phone);
    Screen().otpInput->SetText(c.otp);
    // An empty password with a phone other than the good one tests the send button; everything
    // else tests the verify button. NoOtp has two spaces, which is not empty, so it goes to
    // verify, as does PhoneChangedBeforeVerify with its short phone and full password.
    if (c.otp.empty() && c.phone != "9876543210") {
        Screen().OnSendOtpClicked();
    } else {
        // Opens the panel directly, because going through the send button would add a request and
        // break the count of one below.
        Screen().ShowOtpPanel();
        // Set again after the panel opens, so the case's own value is what gets verified whatever
        // opening does to the field.
        Screen().otpInput->SetText(c.otp);
        ASSERT_TRUE(Tap(OTP + "VerifyOtpButton"));
    }
    Run(0.1);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(server.SeenCount(), 1u) << "only the configuration was asked for";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Inputs,
    ::testing::Values(InputCase{"NoPhone", "   ", "", "Enter phone number"},
                      InputCase{"ShortPhone", "98765", "", "Enter a valid phone number"},
                      InputCase{"LettersInPhone", "98765abc10", "", "Enter a valid phone number"},
                      InputCase{"LongPhone", "+9876543210123456", "", "Enter a valid phone number"},
                      InputCase{"ElevenDigitsWithoutTrunk", "98765432101", "", "Enter a valid phone number"},
                      InputCase{"IndiaWithNineDigits", "+91 98765 4321", "", "Enter a valid phone number"},
                      InputCase{"NoOtp", "9876543210", "  ", "Enter OTP"},
                      InputCase{"PhoneChangedBeforeVerify", "98765", "123456", "Enter a valid phone number"},
                      InputCase{"ShortOtp", "9876543210", "123", "Enter a valid OTP"},
                      InputCase{"LettersInOtp", "9876543210", "12a456", "Enter a valid OTP"}),
    CaseName());

struct VerifyCase {
    std::string name;
    int status;
    std::string reply;
    std::string text; // the status line ("" for the ban card)
};
RUVI_CASE_PRINTS_NAME(VerifyCase)

class VerifyReply : public SignIn, public ::testing::WithParamInterface<VerifyCase> {};

// Whatever the reply, a failed verification must store no token, take down the overlay and stay on
// the scene. The password panel remains open for another try unless the account is banned.
TEST_P(VerifyReply, ThatSignsNobodyInKeepsThePlayerHere) {
    const VerifyCase& c = GetParam();
    server.Reply("POST", APIDefinitions::SEND_OTP, 200, "{}");
    server.Reply("POST", APIDefinitions::VERIFY_OTP, c.status, c.reply);
    Open();
    SendOtpTo("9876543210");
    ASSERT_TRUE(Type(OTP + "OtpInput", "123456"));
    ASSERT_TRUE(Tap(OTP + "VerifyOtpButton"));
    // As long as the successful sign-in above is given to reach PelmoHome, so a wrong move there
    // would be seen.
    Run(1);
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoAuth");
    EXPECT_FALSE(Prefs::HasKey(NetworkManager::TOKEN_KEY));
    EXPECT_FALSE(OverlayShown());
    if (c.text.empty()) {
        EXPECT_TRUE(Shown(CANVAS + "BanPanel"));
        EXPECT_EQ(eng->Find(CANVAS + "BanPanel/Message")->GetComponent<Text>()->text, LoginScreen::BAN_TEXT);
        EXPECT_EQ(Status(), "") << "no stale line under the card";
    } else {
        EXPECT_EQ(Status(), c.text);
        EXPECT_TRUE(Shown(CANVAS + "Otpverifypanel"));
    }
}

// A token that is empty, absent, null or not a string counts as no token. Text that does not
// parse, or parses to something other than an object, is a parsing error instead. The two 403
// replies differ in wording and in capitals, and both must lead to the ban card.
INSTANTIATE_TEST_SUITE_P(
    Replies, VerifyReply,
    ::testing::Values(VerifyCase{"EmptyToken", 200, R"({"token":""})", "Login failed: No token received"},
                      VerifyCase{"MissingToken", 200, R"({"message":"ok"})",
                                 "Login failed: No token received"},
                      VerifyCase{"NullToken", 200, R"({"token":null})", "Login failed: No token received"},
                      VerifyCase{"NumberToken", 200, R"({"token":42})", "Login failed: No token received"},
                      VerifyCase{"BrokenJson", 200, R"({"token":"abc)", "Error parsing token."},
                      VerifyCase{"NotAnObject", 200, R"(["abc"])", "Error parsing token."},
                      VerifyCase{"WrongPassword", 400, R"({"message":"Invalid OTP"})",
                                 R"(Error: HTTP 400 Bad Request: {"message":"Invalid OTP"})"},
                      VerifyCase{"Banned", 403, R"({"message":"Account Banned"})", ""},
                      VerifyCase{"Suspended", 403, R"({"message":"account suspended"})", ""}),
    CaseName());

TEST_F(SignIn, AResendWaitsOutItsCountdown) {
    server.Reply("POST", APIDefinitions::SEND_OTP, 200, "{}");
    Open();
    SendOtpTo("9876543210");
    Button* resend = Screen().resendOtpButton;
    Text* label = eng->Find(OTP + "ResendOtpButton/Text")->GetComponent<Text>();
    EXPECT_EQ(label->text, "Resend OTP") << "the first send starts no countdown";
    ASSERT_TRUE(Tap(OTP + "ResendOtpButton"));
    Run(0.1);
    EXPECT_EQ(Requests(APIDefinitions::SEND_OTP), 2u);
    EXPECT_TRUE(Logged("[LoginScreen] Resending OTP..."));

    // Together with the run before it, about 10.1 seconds of the countdown have passed. With 50 on
    // the label, the count started from 60.
    Run(10);
    EXPECT_EQ(label->text, "Resend in 50s");
    EXPECT_FALSE(resend->interactable);
    // Calls the handler directly, since the disabled button takes no taps; the handler has to
    // refuse by itself.
    Screen().OnResendOtpClicked();
    Run(0.1);
    EXPECT_EQ(Requests(APIDefinitions::SEND_OTP), 2u) << "a resend inside the countdown is ignored";

    // Brings the total to about 60.2 seconds, just past the end of the countdown.
    Run(50);
    EXPECT_EQ(label->text, "Resend OTP");
    EXPECT_TRUE(resend->interactable);
    ASSERT_TRUE(Tap(OTP + "BackButton"));
    EXPECT_TRUE(Shown(CANVAS + "Loginscreenpanel"));
    EXPECT_EQ(Status(), "");
}

// ---------------------------------------------------------------- auto-login

struct AutoCase {
    std::string name;
    // The HTTP status of the profile reply; status_ with the underscore is the line shown on the
    // screen.
    int status;
    std::string reply;
    std::string scene;   // where the player ends up
    std::string token;   // the stored token afterwards
    std::string status_; // the status line ("" to skip)
};
RUVI_CASE_PRINTS_NAME(AutoCase)

class AutoLogin : public SignIn, public ::testing::WithParamInterface<AutoCase> {};

// Holds the profile reply at the gate to examine the screen in the middle of the attempt, then
// opens the gate and checks where the player and the token end up.
TEST_P(AutoLogin, TriesTheStoredTokenWithTheButtonsHeld) {
    const AutoCase& c = GetParam();
    // The handler keeps its own copy of the case. It must be registered before OpenHeld, which
    // sets off the request it answers.
    server.On("POST", APIDefinitions::GET_PROFILE,
              [this, c](const httplib::Request&, httplib::Response& res) {
                  server.gate.Wait();
                  res.status = c.status;
                  res.set_content(c.reply, "application/json");
              });
    OpenHeld();
    // The second argument is false for steps taken while the gate is closed and is left at its
    // default once the gate is open.
    Run(0.1, false);
    // While it runs: the overlay, a way out, and no second sign-in started beside it.
    EXPECT_TRUE(OverlayShown());
    EXPECT_EQ(LoadingManager::Instance->messageText->text, "Logging in automatically...");
    EXPECT_TRUE(Shown("AutoLoginCanvas/CancelAutoLoginButton"));
    EXPECT_FALSE(Screen().sendOtpButton->interactable);
    EXPECT_FALSE(Screen().googleLoginButton->interactable);

    server.gate.Open();
    // Success shows as a change of scene and failure as the overlay going away, so either one ends
    // the wait.
    ASSERT_TRUE(StepUntil([&] { return !OverlayShown() || eng->ActiveSceneName() != "PelmoAuth"; }, 2));
    Run(0.5);
    EXPECT_EQ(eng->ActiveSceneName(), c.scene);
    EXPECT_EQ(Prefs::GetString(NetworkManager::TOKEN_KEY), c.token);
    // Screen() has nothing to return once PelmoHome is active, so the widgets are checked only for
    // the cases that stay.
    if (c.scene == "PelmoAuth") {
        EXPECT_EQ(Status(), c.status_);
        EXPECT_TRUE(Screen().sendOtpButton->interactable);
        EXPECT_FALSE(Shown("AutoLoginCanvas/CancelAutoLoginButton"));
    }
}

// Only the 401 erases the stored token. An unreadable profile with status 200 also keeps the
// player here, but the token survives for a later attempt. A token in the profile replaces the
// stored one.
INSTANTIATE_TEST_SUITE_P(
    Profiles, AutoLogin,
    ::testing::Values(AutoCase{"ProfileWithoutTokenKeepsTheStoredOne", 200, R"({"_id":"p1","name":"Asha"})",
                               "PelmoHome", STORED, ""},
                      AutoCase{"ProfileWithANewToken", 200, R"({"_id":"p1","token":"renewed-55"})",
                               "PelmoHome", "renewed-55", ""},
                      AutoCase{"Refused", 401, R"({"message":"jwt expired"})", "PelmoAuth", "",
                               "Session expired. Please login again."},
                      AutoCase{"BrokenProfile", 200, "<html>", "PelmoAuth", STORED, "Error parsing token."}),
    CaseName());

// Running out of time gives the buttons back but does not abandon the request: its reply, arriving
// later, still takes the player home.
TEST_F(SignIn, ASlowAutoLoginHandsTheButtonsBackAndItsLateReplyStillSignsIn) {
    server.On("POST", APIDefinitions::GET_PROFILE, [this](const httplib::Request&, httplib::Response& res) {
        server.gate.Wait();
        res.set_content(R"({"_id":"p1"})", "application/json");
    });
    OpenHeld();
    Run(5.2, false);
    EXPECT_EQ(Status(), "Network slow. Please login manually.");
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(Screen().sendOtpButton->interactable);
    EXPECT_FALSE(Shown("AutoLoginCanvas/CancelAutoLoginButton"));
    EXPECT_EQ(Prefs::GetString(NetworkManager::TOKEN_KEY), STORED) << "a slow check keeps the token";
    server.gate.Open();
    ASSERT_TRUE(StepUntil([&] { return eng->ActiveSceneName() == "PelmoHome"; }, 2));
}

// Unlike the slow case above, cancelling makes the late reply void. The reply carries a new token
// on purpose, so an unchanged preference proves that nothing of it was used.
TEST_F(SignIn, CancellingTheAutoLoginDropsItsReply) {
    server.On("POST", APIDefinitions::GET_PROFILE, [this](const httplib::Request&, httplib::Response& res) {
        server.gate.Wait();
        res.set_content(R"({"token":"late-token"})", "application/json");
    });
    OpenHeld();
    Run(1, false);
    ASSERT_TRUE(Tap("AutoLoginCanvas/CancelAutoLoginButton", false)) << "the way out lies over the overlay";
    EXPECT_EQ(Status(), "Manual login enabled.");
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(Screen().googleLoginButton->interactable);
    server.gate.Open();
    // Gives the released reply as long as the slow case allows for reaching PelmoHome, so a reply
    // that was not dropped would show.
    Run(2);
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoAuth");
    EXPECT_EQ(Prefs::GetString(NetworkManager::TOKEN_KEY), STORED);
}

// Adds the component to an empty object with none of its fields set. The sign-in scene is not
// loaded, so any request seen could have come from this screen; it must log the missing panel and
// send nothing.
TEST_F(SignIn, ARequiredFieldMissingLeavesTheScreenInert) {
    StartBackend();
    SceneObject* o = eng->CreateObject("Bare");
    o->AddComponent<LoginScreen>();
    Run(0.2);
    EXPECT_TRUE(Logged("[LoginScreen] loginPanel not assigned!"));
    EXPECT_EQ(server.SeenCount(), 0u);
}

} // namespace
