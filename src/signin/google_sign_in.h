// Google sign-in through the host app: the app never talks to Google itself. It starts the
// host's sign-in activity with the OAuth web client ID and waits for the activity to report an
// ID token or an error back, by method name, to the object "GoogleSignIn". A sign-in that is
// never answered fails after a time-out, or soon after the app comes back to the foreground.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"

struct GoogleSignInConfiguration {
    std::string WebClientId;
    bool RequestIdToken = false;
    bool RequestEmail = false;
};

struct GoogleSignInUser {
    std::string IdToken;
    std::string Email;
    std::string DisplayName;
    std::string UserId;
};

// The outcome of one sign-in, completed once; a continuation attached before or after the
// outcome runs exactly once, on the thread that completes it (or the one that attaches it).
class GoogleSignInTask {
public:
    enum class State { Pending, Completed, Failed, Cancelled };
    using Continuation = std::function<void(const GoogleSignInTask&)>;

    State state() const;
    bool IsFinished() const { return state() != State::Pending; }
    const GoogleSignInUser& Result() const { return user; }
    const std::string& Error() const { return error; }

    // False when the task had already finished.
    bool TrySetResult(GoogleSignInUser result);
    bool TrySetError(std::string message);
    bool TrySetCanceled();
    void ContinueWith(Continuation next);

private:
    bool Finish(State outcome);

    mutable std::mutex mutex;
    State state_ = State::Pending;
    GoogleSignInUser user;
    std::string error;
    Continuation continuation;
};

class GoogleSignIn : public engine::Component {
public:
    static constexpr const char* OBJECT_NAME = "GoogleSignIn";
    static constexpr const char* ACTIVITY_CLASS = "riv.oroz.varnak.GoogleSignInActivity";
    static constexpr const char* CLIENT_ID_EXTRA = "web_client_id";
    // How long a started activity may stay silent, and how long after the app comes back.
    static constexpr double ANSWER_TIMEOUT_SECONDS = 90.0;
    static constexpr double RETURN_GRACE_SECONDS = 3.0;

    static std::optional<GoogleSignInConfiguration> Configuration;

    // The bridge, made on first use as a persistent object named "GoogleSignIn".
    static GoogleSignIn* DefaultInstance();

    const char* TypeName() const override { return "GoogleSignIn"; }
    void Awake() override;
    void OnApplicationPause(bool paused) override;

    // Starts a sign-in; an earlier pending one is dropped and never completes.
    std::shared_ptr<GoogleSignInTask> SignIn();

    // The host activity's reports.
    void OnGoogleSignInSuccess(const std::string& idToken);
    void OnGoogleSignInFailed(const std::string& errorMessage);

private:
    void StartAndroidSignIn(const std::string& webClientId);
    engine::Routine FailWhenSilent(double seconds, std::string message);

    std::shared_ptr<GoogleSignInTask> _signInTcs;
    engine::RoutineHandle watch;
};
