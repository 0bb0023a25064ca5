// The one REST client of the app: it keeps the signed-in player's bearer token (also in the
// stored setting "AuthToken") and sends GET, POST and PUT requests to the backend. It knows no
// endpoint: each screen builds its path and body and reads its own reply.
//
//   if (!NetworkManager::Instance) return;
//   StartRoutine(NetworkManager::Instance->GetRequest(APIDefinitions::GET_APP_CONFIG,
//       [this](const std::string& body) { ... }, [this](const std::string& error) { ... }));
//
// The routine belongs to the component that starts it: hiding or destroying that object drops
// the request, and neither callback runs.
//
// Signing out (Logout) ends the session at the backend and forgets the player on this device;
// the layers above connect what else it closes (ConnectSignOut).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"

class NetworkManager : public engine::Component {
public:
    using Callback = std::function<void(const std::string&)>;

    static constexpr const char* TOKEN_KEY = "AuthToken";
    static constexpr double TIMEOUT_SECONDS = 10.0;
    // Every stored setting that belongs to the signed-in player: what signing out forgets. The
    // device's own ("sound", "vibration", the offline board's "name" and "avatar",
    // "TimerEndTime") stay.
    static constexpr const char* PLAYER_KEYS[] = {
        TOKEN_KEY,   "PlayerId",       "PlayerName",     "UserAmount",       "UserDepositAmount",
        "UserCoins", "userWinnings",   "userDeposit",    "userCoins",        "userName",
        "userPhone", "IsAdvancedDice", "selectedSlotId", "selectedEntryFee", "ActiveWaitingSlotId",
    };

    // What signing out does beyond this client, connected by the layers above it (the game link
    // is the online layer's, the sign-in scene the navigator's). Either may be empty.
    struct SignOutCalls {
        std::function<void()> closeGameLink;
        std::function<void()> showSignIn;
    };
    static void ConnectSignOut(SignOutCalls calls);

    // The live instance, or empty.
    static engine::Ref<NetworkManager> Instance;

    // Handed to Google sign-in; comes from the settings.
    std::string googleWebClientId;
    // In-memory copy of the token; empty when signed out.
    std::string authToken;

    const char* TypeName() const override { return "NetworkManager"; }
    void Awake() override;

    // Reloads the token from the stored settings when the in-memory one is empty.
    bool HasAuthToken();
    // Both write the stored settings to disk at once.
    void SetAuthToken(const std::string& token);
    void ClearAuthToken();

    // Signs the player out: forgets the player on this device, closes the game link, asks the
    // backend to revoke the token (POST LOGOUT; whatever its answer, since a backend out of reach
    // must not keep anyone signed in here) and shows the sign-in scene; `done` runs last. The
    // routine runs on this object, so it outlives the screen that asked for it.
    void Logout(std::function<void()> done = {});
    // Forgets the player on this device: every setting of PLAYER_KEYS, the token among them,
    // deleted and saved at once.
    void ForgetPlayer();

    // Request routines: nothing is sent until the caller starts the routine. On a complete
    // reply with a status below 400, onSuccess gets the body; otherwise onError gets the
    // transport's description, ": " and the body (empty when no reply came). Either callback
    // may be empty.
    engine::Routine GetRequest(std::string endpoint, Callback onSuccess = {}, Callback onError = {});
    engine::Routine PostRequest(std::string endpoint, std::string jsonBody, Callback onSuccess = {},
                                Callback onError = {});
    engine::Routine PutRequest(std::string endpoint, std::string jsonBody, Callback onSuccess = {},
                               Callback onError = {});
};
