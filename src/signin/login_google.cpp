// The sign-in screen's side of Google sign-in: start the host's sign-in, then hand the ID
// token to the backend and finish like any other sign-in.
#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "engine/core/dispatcher.h"
#include "engine/io/json.h"
#include "engine/io/log.h"
#include "shell/loading_manager.h"
#include "signin/google_sign_in.h"
#include "signin/login_screen.h"

namespace Ruvi::UI {

void LoginScreen::OnGoogleLoginClicked() {
    engine::Log::Info("[LoginScreen] Google Login Button Clicked!");
    ShowLoading("Connecting Google...");
    GoogleSignInConfiguration config;
    // Without a NetworkManager the ID is empty, and SignIn then fails the task at once with a "not
    // configured" error that reaches the player through the continuation below.
    config.WebClientId = NetworkManager::Instance ? NetworkManager::Instance->googleWebClientId : "";
    config.RequestIdToken = true;
    config.RequestEmail = true;
    GoogleSignIn::Configuration = config;

    GoogleSignIn* bridge = GoogleSignIn::DefaultInstance();
    if (!bridge) return;
    // The answer can come after the screen is gone, so the lambdas hold this reference and test it
    // when they run on the main thread.
    engine::Ref<LoginScreen> self = this;
    // May run on any thread: it only logs and queues its screen work for the main thread.
    bridge->SignIn()->ContinueWith([self](const GoogleSignInTask& task) {
        if (task.state() == GoogleSignInTask::State::Completed) {
            // Copied, because the queued lambda may run after the task itself has gone.
            const std::string token = task.Result().IdToken;
            engine::Log::Info(std::string("[GoogleLogin] ID Token received: ") +
                              (token.empty() ? "NULL" : "VALID") + ". Sending to backend...");
            engine::MainThreadQueue::Main().Enqueue([self, token] {
                if (self) self->SendGoogleTokenToBackend(token);
            });
            return;
        }
        // A time-out, for instance, leaves its text in Error and the player reads "Login Error:
        // Google Sign-In timed out"; a failure without text becomes "Unknown Error".
        std::string detail = task.state() == GoogleSignInTask::State::Cancelled ? "Canceled" : task.Error();
        if (detail.empty()) detail = "Unknown Error";
        engine::Log::Error("[GoogleLogin] Error: " + detail);
        engine::MainThreadQueue::Main().Enqueue([self, detail] {
            if (!self) return;
            HideLoading();
            self->UpdateStatus("Login Error: " + detail);
        });
    });
}

// The loading view raised by the click is still up here. OnLoginSuccess and OnError each take it
// down, and the branch without a NetworkManager must do so itself because no reply will come.
void LoginScreen::SendGoogleTokenToBackend(const std::string& idToken) {
    engine::Log::Info("[LoginScreen] Sending Token to Backend: " + APIDefinitions::GOOGLE_LOGIN);
    if (!NetworkManager::Instance) {
        engine::Log::Error("[LoginScreen] NetworkManager.Instance is null!");
        UpdateStatus("Error: NetworkManager missing.");
        HideLoading();
        return;
    }
    engine::OrderedJson body;
    body["idToken"] = idToken;
    StartRoutine(NetworkManager::Instance->PostRequest(
        APIDefinitions::GOOGLE_LOGIN, engine::DumpJson(body),
        [this](const std::string& reply) { OnLoginSuccess(reply); },
        [this](const std::string& error) { OnError(error); }));
}

} // namespace Ruvi::UI
