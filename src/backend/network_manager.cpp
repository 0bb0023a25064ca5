#include "backend/network_manager.h"

#include "backend/api_definitions.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/http.h"

engine::Ref<NetworkManager> NetworkManager::Instance;

namespace {

// A free routine rather than a member one: it holds the manager weakly, so a manager that goes
// away while a screen's request is in flight leaves nothing dangling.
// `bearer`, when given, is sent in place of the manager's token (a sign-out's, already forgotten).
engine::Routine SendRequest(engine::Ref<NetworkManager> manager, const char* method, std::string endpoint,
                            std::optional<std::string> jsonBody, NetworkManager::Callback onSuccess,
                            NetworkManager::Callback onError,
                            std::optional<std::string> bearer = std::nullopt) {
    // Build the request now that the routine runs: the token is read at this moment.
    engine::HttpRequest request;
    request.method = method;
    request.url = APIDefinitions::BASE_URL() + endpoint;
    request.timeoutSeconds = NetworkManager::TIMEOUT_SECONDS;
    if (jsonBody) {
        request.body = std::move(*jsonBody);
        request.headers.emplace_back("Content-Type", "application/json");
    }
    const std::string token = bearer ? *bearer : manager ? manager->authToken : std::string();
    if (!token.empty()) {
        request.headers.emplace_back("Authorization", "Bearer " + token);
    } else if (std::string_view(method) != "PUT") {
        engine::Log::Warning(std::string("[NetworkManager] Sending ") + method +
                             " without token to: " + endpoint);
    }

    // Wait for the reply; destroying this routine cancels the transfer.
    engine::HttpResponse reply = co_await engine::Http::Send(std::move(request));

    // Success gets the body; a failure the transport's error and the body.
    if (reply.ok()) {
        if (onSuccess) onSuccess(reply.body);
    } else if (onError) {
        onError(reply.error + ": " + reply.body);
    }
}

NetworkManager::SignOutCalls& SignOut() {
    static NetworkManager::SignOutCalls calls;
    return calls;
}

// Each step happens even when the one before failed: the player asked to be signed out.
engine::Routine LogoutRoutine(engine::Ref<NetworkManager> manager, std::function<void()> done) {
    engine::Log::Info("[NetworkManager] Logging out...");
    const std::string token = manager && manager->HasAuthToken() ? manager->authToken : std::string();
    // Forgotten first, so that nothing reconnects or asks in the player's name meanwhile...
    if (manager) manager->ForgetPlayer();
    if (SignOut().closeGameLink) SignOut().closeGameLink();
    if (!token.empty()) {
        std::string refused;
        co_await SendRequest(
            manager, "POST", APIDefinitions::LOGOUT, "{}", {},
            [&refused](const std::string& error) { refused = error; }, token);
        if (!refused.empty())
            engine::Log::Warning("[NetworkManager] The backend did not end the session (" + refused +
                                 "); forgotten on this device all the same");
    }
    // ... and again, for what a screen still open stored while the backend answered.
    if (manager) manager->ForgetPlayer();
    if (SignOut().showSignIn) SignOut().showSignIn();
    if (done) done();
}

} // namespace

void NetworkManager::ConnectSignOut(SignOutCalls calls) {
    SignOut() = std::move(calls);
}

void NetworkManager::Logout(std::function<void()> done) {
    StartRoutine(LogoutRoutine(this, std::move(done)));
}

void NetworkManager::ForgetPlayer() {
    authToken.clear();
    for (const char* key : PLAYER_KEYS)
        engine::Prefs::DeleteKey(key);
    engine::Prefs::Save();
}

void NetworkManager::Awake() {
    // A duplicate removes its whole game object and leaves Instance alone. An instance already
    // waiting to be destroyed doesn't count, so its replacement can take over.
    if (Instance && Instance.get() != this && !Instance->IsDestroyPending()) {
        gameObject().engine().Destroy(&gameObject());
        return;
    }
    Instance = this;
    gameObject().SetParent(nullptr);
    gameObject().engine().DontDestroyOnLoad(&gameObject());
    // An id set before Awake wins over the settings.
    if (googleWebClientId.empty()) googleWebClientId = engine::Settings::Current().googleClientId;
    // Besides answering for the log line, this call loads the stored token into memory for the
    // first request.
    const bool present = HasAuthToken();
    engine::Log::Info(std::string("[NetworkManager] Initialized. Token present: ") +
                      (present ? "True" : "False"));
}

bool NetworkManager::HasAuthToken() {
    if (authToken.empty()) {
        authToken = engine::Prefs::GetString(TOKEN_KEY, "");
        engine::Log::AddSecret(authToken);
    }
    return !authToken.empty();
}

void NetworkManager::SetAuthToken(const std::string& token) {
    authToken = token;
    engine::Log::AddSecret(token);
    engine::Prefs::SetString(TOKEN_KEY, token);
    engine::Prefs::Save();
}

void NetworkManager::ClearAuthToken() {
    authToken.clear();
    // Clearing memory alone would not sign out: the next HasAuthToken would load the old token
    // again.
    engine::Prefs::DeleteKey(TOKEN_KEY);
    engine::Prefs::Save();
}

engine::Routine NetworkManager::GetRequest(std::string endpoint, Callback onSuccess, Callback onError) {
    // The arguments are moved into the routine because it runs after this call has returned.
    return SendRequest(this, "GET", std::move(endpoint), std::nullopt, std::move(onSuccess),
                       std::move(onError));
}

engine::Routine NetworkManager::PostRequest(std::string endpoint, std::string jsonBody, Callback onSuccess,
                                            Callback onError) {
    return SendRequest(this, "POST", std::move(endpoint), std::move(jsonBody), std::move(onSuccess),
                       std::move(onError));
}

engine::Routine NetworkManager::PutRequest(std::string endpoint, std::string jsonBody, Callback onSuccess,
                                           Callback onError) {
    return SendRequest(this, "PUT", std::move(endpoint), std::move(jsonBody), std::move(onSuccess),
                       std::move(onError));
}
