/*
 * A mutex-guarded queue whose lock covers only access to the list, never the running of an action.
 */
#include "engine/core/dispatcher.h"

#include <exception>
#include <string>

#include "engine/io/log.h"

namespace engine {

MainThreadQueue& MainThreadQueue::Main() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Enqueue(std::function<void()> action) {
    // Calling an empty function would throw during the drain, so it is dropped here.
    if (!action) return;
    std::lock_guard lock(mutex);
    actions.push_back(std::move(action));
}

size_t MainThreadQueue::Drain() {
    std::deque<std::function<void()>> batch;
    {
        // Run outside the lock: an action may enqueue, and workers must not wait on our work.
        std::lock_guard lock(mutex);
        // The swap leaves the shared queue empty, so new arrivals collect there while this batch
        // runs.
        batch.swap(actions);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string("[MainThreadDispatcher] An action failed: ") + e.what());
        } catch (...) {
            Log::Error("[MainThreadDispatcher] An action failed");
        }
    }
    // Actions that threw are counted too.
    return batch.size();
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex);
    return actions.size();
}

void MainThreadQueue::Clear() {
    // A batch already taken by Drain is unaffected and still runs.
    std::lock_guard lock(mutex);
    actions.clear();
}

} // namespace engine
