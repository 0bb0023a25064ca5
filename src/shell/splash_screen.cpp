#include "shell/splash_screen.h"

#include "backend/api_definitions.h"
#include "backend/backend_records.h"
#include "backend/network_manager.h"
#include "engine/core/engine.h"
#include "engine/core/platform.h"
#include "engine/io/log.h"
#include "shell/loading_manager.h"
#include "shell/lobby_scenes.h"
#include "shell/version_check.h"

namespace Ruvi::UI {

void SplashScreen::Start() {
    StartRoutine(Flow());
}

engine::Routine SplashScreen::Flow() {
    co_await engine::Wait(0.5);
    ShowLoading("Checking for updates...");

    // Configuration: maintenance or a mandatory update blocks; the request's own time-out ends
    // the wait.
    isBlocked = false;
    configComplete = false;
    if (NetworkManager::Instance)
        StartRoutine(CheckConfiguration());
    else
        configComplete = true;
    while (!configComplete)
        co_await engine::Wait(0.1);

    if (isBlocked) {
        // The sign-in screen fetches the configuration again and shows why; the token stays.
        HideLoading();
        gameObject().engine().LoadScene(LOGIN_SCENE);
        co_return;
    }

    // The stored token: any successful profile reply accepts it.
    ShowLoading("Verifying session...");
    verificationSuccess = false;
    verificationComplete = false;
    if (NetworkManager::Instance && NetworkManager::Instance->HasAuthToken()) {
        StartRoutine(NetworkManager::Instance->PostRequest(
            APIDefinitions::GET_PROFILE, "{}",
            [this](const std::string&) {
                verificationSuccess = true;
                verificationComplete = true;
            },
            [this](const std::string&) {
                verificationSuccess = false;
                verificationComplete = true;
            }));
        verifyTimeout = TOKEN_CHECK_SECONDS;
        while (!verificationComplete && verifyTimeout > 0) {
            verifyTimeout -= 0.1;
            co_await engine::Wait(0.1);
        }
    }
    // A late reply must not decide after the target is chosen.
    const bool accepted = verificationSuccess && verificationComplete;

    const std::string target = accepted ? HOME_SCENE : LOGIN_SCENE;
    // A refused token, one that met a network error or whose check ran out of time is dropped.
    if (!accepted && NetworkManager::Instance && NetworkManager::Instance->HasAuthToken())
        NetworkManager::Instance->ClearAuthToken();

    engine::Engine& e = gameObject().engine();
    if (e.ActiveSceneName() == target) {
        HideLoading();
        engine::Log::Info("[SplashScreen] Already in target scene: " + target);
        co_return;
    }
    HideLoading();
    if (!NavigatorExists())
        e.LoadScene(target);
    else if (accepted)
        NavigatorLoadHomeScene();
    else
        NavigatorLoadLoginScene();
}

engine::Routine SplashScreen::CheckConfiguration() {
    co_await NetworkManager::Instance->GetRequest(
        APIDefinitions::GET_APP_CONFIG,
        [this](const std::string& reply) {
            auto config = engine::ReadRecord<AppConfigResponse>(reply, "AppConfigResponse");
            if (config && config->success && config->config) {
                const AppConfig& c = *config->config;
                if (c.maintenance && c.maintenance->enabled) isBlocked = true;
                if (c.forceUpdate && c.forceUpdate->enabled &&
                    IsVersionBelow(engine::Platform::Current().AppVersion(), c.forceUpdate->minVersion))
                    isBlocked = true;
            }
            configComplete = true;
        },
        [this](const std::string&) { configComplete = true; });
    configComplete = true;
}

} // namespace Ruvi::UI
