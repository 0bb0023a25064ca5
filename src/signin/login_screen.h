// The sign-in scene's one screen: the configuration gate (maintenance, update), a silent
// sign-in with the stored token, and the manual sign-in by phone number and one-time password
// or through Google. A signed-in player goes home; a suspended or banned account sees why.
#pragma once

#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Ruvi::UI {

class LoginScreen : public engine::Component {
public:
    // Status lines the player reads.
    static constexpr const char* BAN_TEXT = "Your account has been suspended/banned. Contact support.";
    static constexpr const char* CRITICAL_UPDATE_TEXT = "A critical update is required to continue playing.";
    static constexpr const char* OPTIONAL_UPDATE_TEXT = "A newer version of Ruvi Varnak is available!";
    static constexpr double AUTO_LOGIN_PATIENCE_SECONDS = 5.0;

    engine::Ref<engine::SceneObject> loginPanel, otpPanel, banPanel, maintenancePanel, updatePanel;
    engine::Ref<engine::InputField> phoneInput, otpInput, referCodeInput;
    engine::Ref<engine::Button> sendOtpButton, verifyOtpButton, resendOtpButton, backButton,
        googleLoginButton, cancelAutoLoginButton, maintenanceExitButton, updateExitButton;
    // Offered with an optional update, so that a player without a valid token can still sign in.
    engine::Ref<engine::Button> updateLaterButton;
    engine::Ref<engine::Text> statusText, banReasonText, maintenanceText, updateText;

    float resendCooldown = 60;
    double nextResendTime = 0;

    const char* TypeName() const override { return "LoginScreen"; }
    void Start() override;
    void Update() override;

    void ShowPanel(engine::SceneObject* panel);
    void ShowLoginPanel();
    void ShowOtpPanel();
    void UpdateStatus(const std::string& msg);
    void QuitApp();

    void OnSendOtpClicked();
    void OnResendOtpClicked();
    void OnVerifyOtpClicked();
    void OnGoogleLoginClicked();
    void CancelAutoLogin();

    void SendGoogleTokenToBackend(const std::string& idToken);
    void OnLoginSuccess(const std::string& response);
    void OnError(const std::string& error);

private:
    bool RequiredFieldsPresent() const;
    void BindButtons();
    void OnAppConfig(const std::string& reply);
    void AutoLoginCheck();
    engine::Routine AutoLogin();
    void OnAutoLoginProfile(const std::string& reply);
    void SetManualButtons(bool interactable);
    void SendOtp(const std::string& phone);
    void OnVerifyReply(const std::string& reply);
    void StoreTokenAndGoHome(const std::string& token, const char* status);
    // The token of a sign-in reply; nothing once the player has been told why there is none.
    std::optional<std::string> TokenOf(const std::string& reply, const char* parseErrorLog);
    engine::Routine WaitAndGoHome();

    bool autoLoginComplete = false;
};

} // namespace Ruvi::UI
