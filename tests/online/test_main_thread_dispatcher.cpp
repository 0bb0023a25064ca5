// Work finished on other threads runs on the main thread, in order, in the next frame.
#include "online/main_thread_dispatcher.h"

#include "engine_fixture.h"

#include <thread>

namespace {

// Queues work on MainThreadDispatcher from a worker thread and checks that it waits for the next
// stepped frame, then runs in queue order on the thread that steps the engine. A second test
// checks that a later dispatcher removes its own object and leaves the first in place.
class MainThreadDispatcherTest : public ruvi_test::EngineTest {};

TEST_F(MainThreadDispatcherTest, ActionsFromOtherThreadsRunOnTheMainThreadInOrder) {
    auto* dispatcher = MainThreadDispatcher::Instance();
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_EQ(dispatcher->gameObject().name, "MainThreadDispatcher");
    EXPECT_TRUE(dispatcher->gameObject().IsPersistent());
    EXPECT_EQ(MainThreadDispatcher::Instance(), dispatcher) << "one instance";

    const auto mainThread = std::this_thread::get_id();
    std::vector<int> ran;
    bool allOnMain = true;
    std::thread worker([&] {
        // Each action copies i, because the loop variable has moved on by the time the action
        // runs.
        for (int i = 0; i < 50; ++i)
            MainThreadDispatcher::Enqueue([&, i] {
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                ran.push_back(i);
            });
    });
    // Joining first guarantees that all 50 actions are queued before the frame is stepped.
    worker.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before the frame";
    eng->StepFrames(1);
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ran[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST_F(MainThreadDispatcherTest, ASecondDispatcherDestroysItself) {
    auto* first = MainThreadDispatcher::Instance();
    auto* other = eng->CreateObject("Another")->AddComponent<MainThreadDispatcher>();
    eng->StepFrames(1);
    EXPECT_EQ(eng->Find("Another"), nullptr);
    EXPECT_EQ(MainThreadDispatcher::Instance(), first);
    (void)other;
}

} // namespace
