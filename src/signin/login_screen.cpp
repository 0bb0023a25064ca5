/*
 * Runs the sign-in screen from its first frame to the step home. Start asks for the app
 * configuration, whose reply can hold the player at a maintenance or critical update panel;
 * otherwise a stored token is tried silently. The manual route goes from the send button to the
 * OTP panel and on to the verify reply. Routes that bring a new token meet in StoreTokenAndGoHome,
 * which keeps it before the walk home begins. Requests run as routines of this component and
 * report through callbacks that change its panels, buttons and status line.
 */
#include "signin/login_screen.h"

#include <cmath>

#include "backend/api_definitions.h"
#include "backend/backend_records.h"
#include "backend/network_manager.h"
#include "engine/core/engine.h"
#include "engine/core/platform.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/io/settings.h"
#include "shell/loading_manager.h"
#include "shell/lobby_scenes.h"
#include "shell/version_check.h"
#include "signin/login_input.h"

namespace Ruvi::UI {

namespace {

using engine::Log;

// A missing button or a button without a text child is passed over quietly, since several buttons
// of this screen are optional.
void SetLabel(engine::Button* button, const std::string& text) {
    if (!button) return;
    if (auto* label = button->gameObject().GetComponentInChildren<engine::Text>(true)) label->text = text;
}

void SetShown(engine::Button* button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

// The token of a reply is a secret from the moment it is read, so no log line shows it.
std::string MaskedReply(const std::string& reply) {
    auto parsed = engine::ParseJson(reply);
    if (parsed && parsed->is_object()) {
        auto it = parsed->find("token");
        if (it != parsed->end() && it->is_string()) Log::AddSecret(it->get<std::string>());
    }
    // The text goes back unchanged; hiding the token rests on AddSecret having run. Callers nest
    // this call in the argument of Log::Info, so it is evaluated before the line is written.
    return reply;
}

} // namespace

// ---------------------------------------------------------------- start and panels

bool LoginScreen::RequiredFieldsPresent() const {
    // Fields outside this table may stay unassigned, and the code tests them before use. The
    // search ends at the first one missing, so the log names one field per start.
    const std::pair<const char*, bool> required[] = {
        {"loginPanel", bool(loginPanel)},           {"otpPanel", bool(otpPanel)},
        {"phoneInput", bool(phoneInput)},           {"sendOtpButton", bool(sendOtpButton)},
        {"verifyOtpButton", bool(verifyOtpButton)}, {"otpInput", bool(otpInput)},
    };
    for (const auto& [name, present] : required)
        if (!present) {
            Log::Error(std::string("[LoginScreen] ") + name + " not assigned!");
            return false;
        }
    return true;
}

void LoginScreen::Start() {
    if (!RequiredFieldsPresent()) return;
    // The configuration decides whether anyone may sign in; its reply comes later.
    if (NetworkManager::Instance) {
        StartRoutine(NetworkManager::Instance->GetRequest(
            APIDefinitions::GET_APP_CONFIG, [this](const std::string& reply) { OnAppConfig(reply); },
            [this](const std::string& error) {
                Log::Warning("AppConfig Error: " + error);
                AutoLoginCheck();
            }));
    } else {
        AutoLoginCheck();
    }
    BindButtons();
    SetShown(cancelAutoLoginButton, false);
    SetShown(updateLaterButton, false);
    ShowLoginPanel();
}

void LoginScreen::BindButtons() {
    // Listeners add up rather than replace each other, so this belongs in a single call per
    // screen; binding twice would make one tap act twice.
    auto bind = [](engine::Button* b, std::function<void()> action) {
        if (b) b->onClick.AddListener(std::move(action));
    };
    bind(sendOtpButton, [this] { OnSendOtpClicked(); });
    bind(verifyOtpButton, [this] { OnVerifyOtpClicked(); });
    bind(resendOtpButton, [this] { OnResendOtpClicked(); });
    bind(backButton, [this] { ShowLoginPanel(); });
    bind(googleLoginButton, [this] { OnGoogleLoginClicked(); });
    bind(maintenanceExitButton, [this] { QuitApp(); });
    bind(updateExitButton, [this] { QuitApp(); });
    bind(cancelAutoLoginButton, [this] { CancelAutoLogin(); });
    bind(updateLaterButton, [this] { ShowLoginPanel(); });
}

void LoginScreen::ShowPanel(engine::SceneObject* panel) {
    // Hiding all five before showing one keeps the panels exclusive. A null argument leaves none
    // of them visible. The status line is not touched here, so callers set or clear it themselves.
    for (engine::SceneObject* p :
         {loginPanel.get(), otpPanel.get(), banPanel.get(), maintenancePanel.get(), updatePanel.get()})
        if (p) p->SetActive(false);
    if (panel) panel->SetActive(true);
}

void LoginScreen::ShowLoginPanel() {
    // Back and Later lead here too, and clearing the status removes the line written for the panel
    // they leave.
    ShowPanel(loginPanel);
    UpdateStatus("");
}

void LoginScreen::ShowOtpPanel() {
    ShowPanel(otpPanel);
    // The pre-fill is a deployment setting, empty unless a test deployment names one.
    if (otpInput) otpInput->SetText(engine::Settings::Current().defaultOtp);
    UpdateStatus("Enter the OTP sent to your phone.");
}

void LoginScreen::UpdateStatus(const std::string& msg) {
    if (statusText) statusText->text = msg;
}

void LoginScreen::QuitApp() {
    Log::Info("Exiting Application...");
    engine::Platform::Current().Quit();
}

// ---------------------------------------------------------------- configuration gate

void LoginScreen::OnAppConfig(const std::string& reply) {
    // Only a readable, successful reply with a config in it can hold the player back. Anything
    // else goes on to the stored token, just as a failed request does.
    auto config = engine::ReadRecord<AppConfigResponse>(reply, "AppConfigResponse");
    if (!config) {
        Log::Error("AppConfig Parse Error: " + config.error());
        AutoLoginCheck();
        return;
    }
    if (!config->success || !config->config) {
        AutoLoginCheck();
        return;
    }
    const AppConfig& c = *config->config;
    // Maintenance is tested before the update, so it wins when both are announced. Returning
    // without AutoLoginCheck keeps a stored token from carrying the player past the panel.
    if (c.maintenance && c.maintenance->enabled) {
        ShowPanel(maintenancePanel);
        if (maintenanceText && c.maintenance->message) maintenanceText->text = *c.maintenance->message;
        return;
    }
    if (!c.forceUpdate) {
        AutoLoginCheck();
        return;
    }
    // The presence of this entry does not yet show the panel: the installed version must also fall
    // short of minVersion. The enabled flag then only chooses between a critical and an optional
    // update.
    const UpdateInfo& update = *c.forceUpdate;
    if (!IsUpdateRequired(engine::Platform::Current().AppVersion(), update.minVersion)) {
        AutoLoginCheck();
        return;
    }
    ShowPanel(updatePanel);
    if (updateText) updateText->text = update.enabled ? CRITICAL_UPDATE_TEXT : OPTIONAL_UPDATE_TEXT;
    if (updateExitButton && !update.updateUrl.empty()) {
        // BindButtons gave this button QuitApp; unless that listener goes, one tap would both open
        // the page and quit. Without an update URL the button keeps quitting.
        updateExitButton->onClick.RemoveAllListeners();
        // Copied because the config record ends with this call, while the listener lives on with
        // the button.
        const std::string url = update.updateUrl;
        // Through the platform, which opens only the schemes it allows.
        updateExitButton->onClick.AddListener([url] { engine::Platform::Current().OpenUrl(url); });
        SetLabel(updateExitButton, "UPDATE NOW");
    }
    // A critical update hides Later and stops here. An optional one leaves its panel up while the
    // stored token is tried, so an accepted token takes the player home without a tap.
    SetShown(updateLaterButton, !update.enabled);
    if (update.enabled) return;
    AutoLoginCheck();
}

// ---------------------------------------------------------------- auto-login

void LoginScreen::AutoLoginCheck() {
    // Without a stored token nothing happens, and whichever panel is showing stays.
    if (NetworkManager::Instance && NetworkManager::Instance->HasAuthToken()) StartRoutine(AutoLogin());
}

void LoginScreen::SetManualButtons(bool interactable) {
    // These two buttons begin a manual sign-in; locking them keeps one from starting beside the
    // automatic attempt.
    if (googleLoginButton) googleLoginButton->interactable = interactable;
    if (sendOtpButton) sendOtpButton->interactable = interactable;
}

engine::Routine LoginScreen::AutoLogin() {
    Log::Info("[LoginScreen] Found existing token. Attempting auto-login...");
    ShowLoading("Logging in automatically...");
    SetShown(cancelAutoLoginButton, true);
    SetManualButtons(false);

    const double started = engine::Time::realtimeSinceStartup();
    // Cleared before the request starts, because its callbacks set the flag; clearing it
    // afterwards could wipe out an early answer and leave the loop below waiting for its time
    // limit.
    autoLoginComplete = false;
    StartRoutine(NetworkManager::Instance->PostRequest(
        APIDefinitions::GET_PROFILE, "{}",
        [this](const std::string& reply) {
            autoLoginComplete = true;
            Log::Info("[LoginScreen] Auto-login success!");
            SetManualButtons(true);
            SetShown(cancelAutoLoginButton, false);
            OnAutoLoginProfile(reply);
        },
        [this](const std::string& error) {
            autoLoginComplete = true;
            Log::Warning("[LoginScreen] Auto-login failed: " + error + ". Falling back to manual login.");
            SetManualButtons(true);
            SetShown(cancelAutoLoginButton, false);
            HideLoading();
            UpdateStatus("Session expired. Please login again.");
            if (NetworkManager::Instance) NetworkManager::Instance->ClearAuthToken();
        }));

    // A slow backend hands the buttons back; its reply, when it comes, is still handled.
    while (!autoLoginComplete) {
        // Measured from the moment the attempt began: with started at 12.0, the first frame at or
        // after 17.0 gives up. Leaving the loop ends only the waiting, as the request is a routine
        // of its own.
        if (engine::Time::realtimeSinceStartup() - started >= AUTO_LOGIN_PATIENCE_SECONDS) {
            Log::Warning("[LoginScreen] Auto-login taking too long. Enabling manual login.");
            HideLoading();
            SetManualButtons(true);
            SetShown(cancelAutoLoginButton, false);
            UpdateStatus("Network slow. Please login manually.");
            co_return;
        }
        // Handing control back each frame lets the request proceed and set the flag; a loop
        // without it would block the thread.
        co_await engine::NextFrame();
    }
}

void LoginScreen::OnAutoLoginProfile(const std::string& reply) {
    // The profile reply proves the stored token; one that brings a new token hands it over.
    auto parsed = engine::ParseJson(reply);
    // Each test guards the next one: a number under "token" stops at is_string and never reaches
    // the read as a string.
    const bool hasToken = parsed && parsed->is_object() && parsed->contains("token") &&
                          (*parsed)["token"].is_string() && !(*parsed)["token"].get<std::string>().empty();
    // A reply that is no JSON object goes this way too, so it is not taken as proof of the stored
    // token. An object with a missing or empty token, such as {"token":""}, continues below with
    // the stored one.
    if (hasToken || !parsed || !parsed->is_object()) {
        OnLoginSuccess(reply);
        return;
    }
    HideLoading();
    Log::Info("[LoginScreen] Stored token accepted. Navigating home...");
    UpdateStatus("Login Success");
    StartRoutine(WaitAndGoHome());
}

void LoginScreen::CancelAutoLogin() {
    // The profile request was started as a separate routine, so it has to be stopped along with
    // the waiting loop. The stored token is kept, and a later start tries it again unless a manual
    // sign-in replaces it.
    StopAllRoutines();
    HideLoading();
    SetManualButtons(true);
    SetShown(cancelAutoLoginButton, false);
    UpdateStatus("Manual login enabled.");
}

// ---------------------------------------------------------------- one-time password

void LoginScreen::OnSendOtpClicked() {
    // Trimming comes first so that a field of spaces gets the prompt to enter a number, not the
    // complaint about an invalid one.
    const std::string phone = TrimText(phoneInput ? phoneInput->text() : "");
    if (phone.empty()) {
        UpdateStatus("Enter phone number");
        return;
    }
    const auto e164 = PhoneToSend(phone);
    if (!e164) {
        UpdateStatus("Enter a valid phone number");
        return;
    }
    // The player sees the number as it is sent and kept.
    if (phoneInput) phoneInput->SetText(*e164);
    SendOtp(*e164);
}

void LoginScreen::OnResendOtpClicked() {
    // nextResendTime starts at 0, so the first resend need not wait. With the default cooldown of
    // 60, a resend at 100.0 blocks further ones until 160.0.
    if (engine::Time::realtimeSinceStartup() < nextResendTime) return;
    Log::Info("[LoginScreen] Resending OTP...");
    OnSendOtpClicked();
    nextResendTime = engine::Time::realtimeSinceStartup() + resendCooldown;
}

void LoginScreen::SendOtp(const std::string& phone) {
    // A missing loading manager costs only the indicator; the request still goes out.
    if (!ShowLoading("Sending OTP..."))
        Log::Warning("LoadingManager instance is null. Make sure it is added to the scene.");
    if (!NetworkManager::Instance) {
        Log::Error("NetworkManager.Instance is null!");
        UpdateStatus("Error: NetworkManager missing.");
        HideLoading();
        return;
    }
    engine::OrderedJson body;
    body["phoneNumber"] = phone;
    // The OTP panel opens only on a successful reply. After an error the login panel stays, unless
    // OnError puts the ban card in its place.
    StartRoutine(NetworkManager::Instance->PostRequest(
        APIDefinitions::SEND_OTP, engine::DumpJson(body),
        [this](const std::string& reply) {
            HideLoading();
            Log::Info("OTP Sent: " + reply);
            ShowOtpPanel();
        },
        [this](const std::string& error) { OnError(error); }));
}

void LoginScreen::Update() {
    // The countdown is worked out afresh from the clock in each frame the OTP panel is visible, so
    // no timer has to be kept in step while it is hidden.
    if (!resendOtpButton || !otpPanel || !otpPanel->activeInHierarchy()) return;
    const double left = nextResendTime - engine::Time::realtimeSinceStartup();
    if (left > 0) {
        resendOtpButton->interactable = false;
        // Rounding up keeps the label from reading 0s while the button is still locked: 59.2 left
        // shows 60s, and 0.3 shows 1s.
        SetLabel(resendOtpButton,
                 "Resend in " + std::to_string(static_cast<long long>(std::ceil(left))) + "s");
    } else {
        resendOtpButton->interactable = true;
        SetLabel(resendOtpButton, "Resend OTP");
    }
}

void LoginScreen::OnVerifyOtpClicked() {
    const std::string phone = TrimText(phoneInput ? phoneInput->text() : "");
    const std::string otp = TrimText(otpInput ? otpInput->text() : "");
    const std::string referral = TrimText(referCodeInput ? referCodeInput->text() : "");
    if (otp.empty()) {
        UpdateStatus("Enter OTP");
        return;
    }
    if (!IsValidOtp(otp)) {
        UpdateStatus("Enter a valid OTP");
        return;
    }
    // Read from the field again, since no member keeps the number the OTP was sent to. Editing the
    // field in between therefore changes the number being verified.
    const auto e164 = PhoneToSend(phone);
    if (!e164) {
        UpdateStatus("Enter a valid phone number");
        return;
    }
    // Shown only once the field checks have passed, so the early returns above have no indicator
    // to take down.
    ShowLoading("Verifying...");
    if (!NetworkManager::Instance) {
        Log::Error("NetworkManager.Instance is null!");
        UpdateStatus("Error: NetworkManager missing.");
        HideLoading();
        return;
    }
    engine::OrderedJson body;
    body["phoneNumber"] = *e164;
    body["otpValue"] = otp;
    // An empty referral code is sent as an empty text, not left out.
    body["refferBy"] = referral;
    StartRoutine(NetworkManager::Instance->PostRequest(
        APIDefinitions::VERIFY_OTP, engine::DumpJson(body),
        [this](const std::string& reply) { OnVerifyReply(reply); },
        [this](const std::string& error) { OnError(error); }));
}

void LoginScreen::OnVerifyReply(const std::string& reply) {
    HideLoading();
    Log::Info("Verify Success: " + MaskedReply(reply));
    if (const auto token = TokenOf(reply, "Parse Error: ")) StoreTokenAndGoHome(*token, "OTP Verify Success");
}

std::optional<std::string> LoginScreen::TokenOf(const std::string& reply, const char* parseErrorLog) {
    // An unreadable reply and an empty token both end in nullopt with a status line already set,
    // so callers just stop. parseErrorLog is only the prefix of the log line.
    auto login = engine::ReadRecord<LoginResponse>(reply, "LoginResponse");
    if (!login) {
        UpdateStatus("Error parsing token.");
        Log::Error(parseErrorLog + login.error());
        return std::nullopt;
    }
    // An empty token would sign the player in as nobody.
    if (login->token.empty()) {
        Log::Error("[LoginScreen] Login failed: No token in response or response null");
        UpdateStatus("Login failed: No token received");
        return std::nullopt;
    }
    return login->token;
}

// ---------------------------------------------------------------- outcomes

void LoginScreen::OnLoginSuccess(const std::string& response) {
    // The automatic sign-in arrives here with its loading indicator still up, because its success
    // callback leaves hiding it to this method or to OnAutoLoginProfile.
    HideLoading();
    Log::Info("[LoginScreen] Backend Response: " + MaskedReply(response));
    const auto token = TokenOf(response, "[LoginScreen] Parse Error: ");
    if (!token) return;
    Log::Info("[LoginScreen] Token valid. Storing and navigating home...");
    StoreTokenAndGoHome(*token, "Login Success");
}

void LoginScreen::StoreTokenAndGoHome(const std::string& token, const char* status) {
    // The token is put in place before the routine starts, so it is set by the time the home scene
    // can open.
    if (NetworkManager::Instance) NetworkManager::Instance->SetAuthToken(token);
    UpdateStatus(status);
    StartRoutine(WaitAndGoHome());
}

engine::Routine LoginScreen::WaitAndGoHome() {
    Log::Info("[LoginScreen] WaitAndGoHome started. Waiting 0.2s...");
    // The pause leaves the status line just written on screen for a moment before the scene
    // changes.
    co_await engine::Wait(0.2);
    if (!NavigatorExists()) {
        Log::Info("[LoginScreen] UIManager.Instance is null. Attempting to create/find...");
        CreateNavigator();
        // The navigator is looked up again after this frame ends instead of being assumed, so a
        // failed creation reaches the error branch below.
        co_await engine::EndOfFrame();
    }
    if (NavigatorExists()) {
        Log::Info("[LoginScreen] Calling UIManager.Instance.ShowHome()");
        NavigatorShowHome();
    } else {
        Log::Error("[LoginScreen] Failed to ensure UIManager.");
        UpdateStatus("Error: Unable to proceed.");
    }
}

void LoginScreen::OnError(const std::string& error) {
    HideLoading();
    Log::Error("Error: " + error);
    // The search is for case-sensitive parts of the text, which is why "Account Banned" stands
    // beside "banned". "user banned" brings up the card, while "BANNED" falls through to the plain
    // error line. AutoLogin handles its own errors and does not call this.
    for (const char* word : {"Account Suspended", "Account Banned", "banned", "suspended"})
        if (error.find(word) != std::string::npos) {
            ShowPanel(banPanel);
            if (banReasonText) banReasonText->text = BAN_TEXT;
            // The card says it all; a line left from the panel before would contradict it.
            UpdateStatus("");
            return;
        }
    UpdateStatus("Error: " + error);
}

} // namespace Ruvi::UI
