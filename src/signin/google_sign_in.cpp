/*
 * Carries one Google sign-in from the host's activity to a task the caller waits on. SignIn
 * creates the task and StartAndroidSignIn launches the activity, whose report comes back through
 * the methods exposed in Awake and settles the task. FailWhenSilent settles it when no report
 * comes. The first outcome wins, since the task refuses a second one. These steps share
 * _signInTcs, the current attempt, and watch, its running timer.
 */
#include "signin/google_sign_in.h"

#include "engine/core/engine.h"
#include "engine/core/platform.h"
#include "engine/io/log.h"

namespace {

engine::Ref<GoogleSignIn>& Slot() {
    static engine::Ref<GoogleSignIn> slot;
    return slot;
}

// Shortens the ID for the log. substr stops at the end of a shorter text, so a 12-character ID is
// logged whole, still followed by the dots.
std::string First20(const std::string& id) {
    return id.substr(0, 20) + "...";
}

} // namespace

std::optional<GoogleSignInConfiguration> GoogleSignIn::Configuration;

// ---------------------------------------------------------------- task

GoogleSignInTask::State GoogleSignInTask::state() const {
    std::lock_guard lock(mutex);
    return state_;
}

bool GoogleSignInTask::Finish(State outcome) {
    Continuation next;
    {
        std::lock_guard lock(mutex);
        if (state_ != State::Pending) return false;
        state_ = outcome;
        // Taken out under the lock but run after it: the continuation may call state(), which
        // takes the same non-recursive mutex and would deadlock.
        next = std::move(continuation);
    }
    if (next) next(*this);
    return true;
}

bool GoogleSignInTask::TrySetResult(GoogleSignInUser result) {
    {
        std::lock_guard lock(mutex);
        if (state_ != State::Pending) return false;
        // Stored while the state is still Pending, so a reader that sees Completed also finds the
        // user. The lock ends with this block because Finish takes it again.
        user = std::move(result);
    }
    return Finish(State::Completed);
}

bool GoogleSignInTask::TrySetError(std::string message) {
    {
        std::lock_guard lock(mutex);
        if (state_ != State::Pending) return false;
        error = std::move(message);
    }
    return Finish(State::Failed);
}

bool GoogleSignInTask::TrySetCanceled() {
    return Finish(State::Cancelled);
}

// One continuation is kept: a second call while pending replaces the first. On a finished task it
// runs here, before the call returns and outside the lock.
void GoogleSignInTask::ContinueWith(Continuation next) {
    {
        std::lock_guard lock(mutex);
        if (state_ == State::Pending) {
            continuation = std::move(next);
            return;
        }
    }
    next(*this);
}

// ---------------------------------------------------------------- bridge

GoogleSignIn* GoogleSignIn::DefaultInstance() {
    // An instance already marked for destruction counts as gone and is replaced. The new one is
    // read back from the slot, which its Awake claims.
    if (GoogleSignIn* live = Slot().get(); live && !live->IsDestroyPending()) return live;
    engine::Engine* e = engine::Engine::Current();
    if (!e) return nullptr;
    e->CreateObject(OBJECT_NAME)->AddComponent<GoogleSignIn>();
    return Slot().get();
}

void GoogleSignIn::Awake() {
    if (!engine::ClaimSingleInstance(this, Slot(), true)) return;
    ExposeMethod("OnGoogleSignInSuccess", [this](const std::string& token) { OnGoogleSignInSuccess(token); });
    ExposeMethod("OnGoogleSignInFailed", [this](const std::string& error) { OnGoogleSignInFailed(error); });
}

std::shared_ptr<GoogleSignInTask> GoogleSignIn::SignIn() {
    StopRoutine(watch);
    _signInTcs = std::make_shared<GoogleSignInTask>();
    auto task = _signInTcs;
    if (!Configuration || Configuration->WebClientId.empty()) {
        // The task is returned already failed; a continuation attached to it afterwards runs at
        // once.
        task->TrySetError("Google Sign-In is not configured: no web client ID");
        return task;
    }
    const std::string id = Configuration->WebClientId;
    engine::Log::Info("[GoogleSignIn] Starting Sign-In flow. WebClientId: " + First20(id));
    StartAndroidSignIn(id);
    // An activity that never answers must not leave the screen waiting for good.
    if (!task->IsFinished())
        watch = StartRoutine(FailWhenSilent(ANSWER_TIMEOUT_SECONDS, "Google Sign-In timed out"));
    return task;
}

void GoogleSignIn::StartAndroidSignIn(const std::string& webClientId) {
    engine::Log::Info("[GoogleSignIn] Starting Android Google Sign-In via Activity...");
    engine::Log::Info("[GoogleSignIn] WebClientId: " + First20(webClientId));
    engine::HostActivity* activity = engine::Platform::Current().CurrentActivity();
    // Each failure below settles the task itself, so SignIn finds it finished and starts no timer.
    if (!activity) {
        engine::Log::Error("[GoogleSignIn] currentActivity is null!");
        _signInTcs->TrySetError("Android currentActivity is null");
        return;
    }
    engine::Intent intent;
    intent.activityClass = ACTIVITY_CLASS;
    intent.extras[CLIENT_ID_EXTRA] = webClientId;
    auto started = activity->StartActivity(intent);
    if (!started) {
        engine::Log::Error("[GoogleSignIn] StartAndroidSignIn EXCEPTION: " + started.error() + "\n");
        _signInTcs->TrySetError(started.error());
        return;
    }
    engine::Log::Info("[GoogleSignIn] GoogleSignInActivity launched successfully!");
}

void GoogleSignIn::OnApplicationPause(bool paused) {
    // Coming back from the activity: its report, if any, arrives right behind the resume.
    if (paused || !_signInTcs || _signInTcs->IsFinished()) return;
    // The long wait is stopped first, so that only the 3-second one is left to run.
    StopRoutine(watch);
    watch = StartRoutine(FailWhenSilent(RETURN_GRACE_SECONDS, "Google Sign-In closed without an answer"));
}

engine::Routine GoogleSignIn::FailWhenSilent(double seconds, std::string message) {
    // Remembers which attempt this wait belongs to. If SignIn has replaced it meanwhile, the
    // comparison below fails and the newer attempt is left alone; if it was answered, TrySetError
    // returns false and nothing is logged.
    auto task = _signInTcs;
    co_await engine::WaitRealtime(seconds);
    if (task && task == _signInTcs && task->TrySetError(message))
        engine::Log::Error("[GoogleSignIn] Sign-in failed: " + message);
}

void GoogleSignIn::OnGoogleSignInSuccess(const std::string& idToken) {
    engine::Log::Info("[GoogleSignIn] Sign-in successful! Token received.");
    engine::Log::AddSecret(idToken);
    // A report that comes after the time-out finds the task finished and changes nothing.
    if (_signInTcs && !_signInTcs->IsFinished()) {
        StopRoutine(watch);
        GoogleSignInUser user;
        user.IdToken = idToken;
        _signInTcs->TrySetResult(std::move(user));
    }
}

void GoogleSignIn::OnGoogleSignInFailed(const std::string& errorMessage) {
    engine::Log::Error("[GoogleSignIn] Sign-in failed: " + errorMessage);
    if (_signInTcs && !_signInTcs->IsFinished()) {
        StopRoutine(watch);
        _signInTcs->TrySetError("Google Sign-In failed: " + errorMessage);
    }
}
