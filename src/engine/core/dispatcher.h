// Hands work from other threads (a sign-in continuation, an I/O callback) to the main thread,
// which owns every scene object. Any thread may enqueue; the frame loop drains the queue once
// per frame and runs the actions there, in the order they were enqueued.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace engine {

class MainThreadQueue {
public:
    // The app's queue, drained by the frame loop.
    static MainThreadQueue& Main();

    void Enqueue(std::function<void()> action);
    // Runs what was queued before the call; actions they enqueue wait for the next drain, so a
    // self-rescheduling action cannot hold up the frame. An action that throws is logged and
    // the rest still run. Returns how many ran.
    size_t Drain();
    size_t Pending() const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::deque<std::function<void()>> actions;
};

} // namespace engine
