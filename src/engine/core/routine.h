// Routines: C++20 coroutines owned by a component and resumed by the frame loop. A routine
// waits with co_await on time, frames, the end of the frame, a condition, another routine
// or an asynchronous operation. Stopping it (or hiding or destroying its object) destroys
// its frame at the suspension point, so none of its code runs afterwards.
#pragma once

#include "engine/core/object.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace engine {

enum class WaitKind { None, Frame, GameTime, RealTime, EndOfFrame, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;   // GameTime / RealTime: resume when the clock reaches this
    uint64_t frame = 0; // resume no earlier than this frame
    std::function<bool()> predicate;
};

struct PromiseBase {
    RoutineTask* task = nullptr;
    std::coroutine_handle<> self;
    std::coroutine_handle<> parent; // the routine that awaits this one, when nested
    PromiseBase* parentPromise = nullptr;
    WaitState wait;
    bool failed = false;
};

// One scheduled routine: the root coroutine plus the innermost one it is waiting in.
struct RoutineTask {
    RoutineTask(Component* owner, std::coroutine_handle<> root, PromiseBase* rootPromise);
    ~RoutineTask();
    RoutineTask(const RoutineTask&) = delete;
    RoutineTask& operator=(const RoutineTask&) = delete;

    Component* owner;
    std::coroutine_handle<> root;
    PromiseBase* current;
    bool running = false;  // its code is on the stack right now
    bool finished = false; // ran to its end (or failed)
    bool stopRequested = false;
    size_t slot = 0; // index in the engine's task list
    Engine* engine = nullptr;

    // Runs the innermost coroutine up to its next suspension.
    void Resume();
};

namespace detail {
// Clocks the awaiters read when they suspend.
double NowGameTime();
double NowRealTime();
uint64_t NowFrame();
bool InEndOfFramePhase();

template <class T>
struct ValueSlot {
    std::optional<T> value;
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};
template <>
struct ValueSlot<void> {
    void return_void() {}
};
} // namespace detail

template <class T = void>
class [[nodiscard]] RoutineOf {
public:
    struct promise_type : PromiseBase, detail::ValueSlot<T> {
        RoutineOf get_return_object() {
            auto h = std::coroutine_handle<promise_type>::from_promise(*this);
            self = h;
            return RoutineOf(h);
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.task) {
                    if (p.parent && !p.failed) {
                        p.task->current = p.parentPromise;
                        return p.parent;
                    }
                    p.task->finished = true;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    RoutineOf() = default;
    explicit RoutineOf(Handle h) : h_(h) {}
    RoutineOf(RoutineOf&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    RoutineOf& operator=(RoutineOf&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    RoutineOf(const RoutineOf&) = delete;
    RoutineOf& operator=(const RoutineOf&) = delete;
    ~RoutineOf() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return h_ && h_.done(); }
    Handle handle() const { return h_; }
    // Hands the coroutine over to the scheduler (StartRoutine).
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it nested: it starts at once and the caller resumes when it ends.
    bool await_ready() const noexcept { return !h_; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) {
        PromiseBase& pp = caller.promise();
        PromiseBase& cp = h_.promise();
        cp.task = pp.task;
        cp.parent = caller;
        cp.parentPromise = &pp;
        pp.wait = {};
        if (pp.task) pp.task->current = &cp;
        return h_;
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) {
            auto& slot = h_.promise().value;
            if (slot) return std::move(*slot);
            return T{};
        }
    }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

void LogRoutineFailure();

template <class T>
void RoutineOf<T>::promise_type::unhandled_exception() noexcept {
    failed = true;
    LogRoutineFailure();
}

// A handle to a started routine; reads as not running once it ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineTask> t) : task_(std::move(t)) {}
    bool IsRunning() const {
        auto t = task_.lock();
        return t && !t->finished && !t->stopRequested;
    }
    std::shared_ptr<RoutineTask> lock() const { return task_.lock(); }
    explicit operator bool() const { return IsRunning(); }

    // Awaiting a handle waits until that routine has ended.
    bool await_ready() const { return !IsRunning(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto weak = task_;
        h.promise().wait = {WaitKind::Until, 0, detail::NowFrame(), [weak] {
                                auto t = weak.lock();
                                return !t || t->finished || t->stopRequested;
                            }};
    }
    void await_resume() const {}

private:
    std::weak_ptr<RoutineTask> task_;
};

struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        h.promise().wait = std::move(state);
    }
    void await_resume() const noexcept {}
};

// Game time (scaled). Always resumes in a later frame, even for 0 seconds.
WaitAwaiter Wait(double seconds);
// Real time, unaffected by the time scale.
WaitAwaiter WaitRealtime(double seconds);
// The routine phase of the next frame.
WaitAwaiter NextFrame();
// The end of the current frame, after drawing (or of the next frame when already there).
WaitAwaiter EndOfFrame();

// Resumes as soon as the condition holds, checked once per frame; no wait if it holds now.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> pred) : predicate(std::move(pred)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        h.promise().wait = {WaitKind::Until, 0, detail::NowFrame() + 1, predicate};
    }
    void await_resume() const noexcept {}
};

// The state shared by an asynchronous operation and the routine that awaits it. The
// producer calls Complete; if the awaiting side goes away first, the cancel hook runs.
template <class T>
struct AsyncState {
    bool done = false;
    std::optional<T> value;
    std::function<void()> onCancel;
    void Complete(T v) {
        if (done) return;
        value.emplace(std::move(v));
        done = true;
    }
};

// An awaitable operation that yields a value: `bool sent = co_await socket.Join(...)`.
template <class T>
class Async {
public:
    Async() = default;
    explicit Async(std::shared_ptr<AsyncState<T>> s) : state_(std::move(s)) {}
    static Async Ready(T v) {
        auto s = std::make_shared<AsyncState<T>>();
        s->Complete(std::move(v));
        return Async(s);
    }
    Async(Async&& o) noexcept = default;
    Async& operator=(Async&& o) noexcept {
        if (this != &o) {
            Cancel();
            state_ = std::move(o.state_);
        }
        return *this;
    }
    Async(const Async&) = delete;
    Async& operator=(const Async&) = delete;
    ~Async() { Cancel(); }

    const std::shared_ptr<AsyncState<T>>& state() const { return state_; }
    bool done() const { return state_ && state_->done; }

    bool await_ready() const { return !state_ || state_->done; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto s = state_;
        h.promise().wait = {WaitKind::Until, 0, detail::NowFrame(), [s] { return s->done; }};
    }
    T await_resume() {
        if (!state_ || !state_->value) return T{};
        return std::move(*state_->value);
    }

private:
    void Cancel() {
        if (state_ && !state_->done && state_->onCancel) {
            auto cancel = std::move(state_->onCancel);
            state_->onCancel = nullptr;
            cancel();
        }
        state_.reset();
    }
    std::shared_ptr<AsyncState<T>> state_;
};

} // namespace engine
