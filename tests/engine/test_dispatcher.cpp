/*
 * Checks the queue through which other threads hand work to the thread that drains it. Enqueue may
 * be called from several threads at once, and Drain runs what is waiting on the caller's thread
 * and returns how many actions it took. Actions added during a drain wait for the next one, and an
 * action that throws is logged without stopping the rest.
 */
#include "engine/core/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/io/log.h"

using namespace engine;

TEST(MainThreadQueue, ActionsFromManyThreadsRunOnTheDrainingThreadInOrder) {
    MainThreadQueue queue;
    constexpr int THREADS = 4, EACH = 500;
    std::vector<std::vector<int>> seen(THREADS);
    std::vector<std::thread::id> ranOn;
    {
        // A jthread joins when it is destroyed, so the end of this block guarantees that the
        // enqueuing is done before the queue is counted.
        std::vector<std::jthread> workers;
        for (int t = 0; t < THREADS; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < EACH; ++i)
                    queue.Enqueue([&, t, i] {
                        // These vectors need no lock, because the actions run one after another in
                        // Drain and not on the workers.
                        seen[t].push_back(i);
                        ranOn.push_back(std::this_thread::get_id());
                    });
            });
    }
    EXPECT_EQ(queue.Pending(), static_cast<size_t>(THREADS * EACH));
    EXPECT_EQ(queue.Drain(), static_cast<size_t>(THREADS * EACH));
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(EACH));
        // Order is promised within one worker's actions; how the workers interleave is left open.
        for (int i = 0; i < EACH; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
    for (const auto id : ranOn)
        ASSERT_EQ(id, std::this_thread::get_id());
}

TEST(MainThreadQueue, ActionsQueuedWhileDrainingWaitAndAThrowingOneIsLogged) {
    Log::SetEcho(false);
    // Marks the place in the log, so that the search below sees only messages written after it.
    const uint64_t start = Log::LastSeq();
    MainThreadQueue queue;
    std::vector<std::string> order;
    queue.Enqueue([&] {
        order.push_back("first");
        queue.Enqueue([&] { order.push_back("next frame"); });
    });
    queue.Enqueue([] { throw std::runtime_error("boom"); });
    queue.Enqueue([&] { order.push_back("after the throw"); });

    // The throwing action counts as taken, which makes three; the one queued during this drain is
    // left for the next.
    EXPECT_EQ(queue.Drain(), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "after the throw"}));
    EXPECT_TRUE(Log::Contains("[MainThreadDispatcher] An action failed: boom", start));
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(order.back(), "next frame");
    EXPECT_EQ(queue.Drain(), 0u);
}
