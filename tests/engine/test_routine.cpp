/*
 * Drives the engine in small time steps to check when routines resume, when their coroutine frames
 * are freed, and when trigger areas report contact. The routine tests share a fixture with one
 * object and a host component: a test starts a routine there, advances the engine, then reads
 * counters or a log that the routine wrote. Starting a routine runs its body at once up to the
 * first wait; after that it moves only when the engine is stepped. The trigger test steps frames
 * in the same way and compares strings recorded by the contact callbacks.
 */
#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/core/trigger.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using ruvi_test::EngineTest;

namespace {

// A local whose destructor tells the test that the routine's frame was released.
struct Witness {
    explicit Witness(int* c) : counter(c) {}
    // The write goes through a borrowed pointer, so the counter must outlive the coroutine frame
    // that holds this object.
    ~Witness() { ++*counter; }
    int* counter;
};

struct Host : Component {};

class RoutineTest : public EngineTest {
public:
    void SetUp() override {
        // The base set-up has to run first, because the next line already uses `eng`.
        EngineTest::SetUp();
        obj = eng->CreateObject("Host");
        host = obj->AddComponent<Host>();
    }
    SceneObject* obj = nullptr;
    Host* host = nullptr;
    int released = 0;
    int stepsRun = 0;

    // The two counters tell apart how the routine ended. A finished run leaves stepsRun at 2 and
    // released at 1; one cut off during the wait leaves both at 1, since destroying the suspended
    // frame still destroys its locals.
    Routine Waiter(double seconds) {
        Witness w(&released);
        ++stepsRun;
        co_await Wait(seconds);
        ++stepsRun; // must never run once the routine is stopped
    }
};

} // namespace

TEST_F(RoutineTest, StoppingHidingOrDestroyingReleasesTheFrameAndRunsNoMoreCode) {
    struct Case {
        const char* name;
        std::function<void(RoutineTest&, const RoutineHandle&)> stop;
    };
    const std::vector<Case> cases = {
        {"stop", [](RoutineTest& t, const RoutineHandle& h) { t.host->StopRoutine(h); }},
        {"stop all", [](RoutineTest& t, const RoutineHandle&) { t.host->StopAllRoutines(); }},
        {"hide", [](RoutineTest& t, const RoutineHandle&) { t.obj->SetActive(false); }},
        {"hide parent",
         [](RoutineTest& t, const RoutineHandle&) {
             auto* p = t.eng->CreateObject("Parent");
             t.obj->SetParent(p);
             // Only the parent is switched off here, so the routine has to stop because its object
             // is hidden through the hierarchy.
             p->SetActive(false);
         }},
        {"destroy", [](RoutineTest& t, const RoutineHandle&) { t.eng->Destroy(t.obj); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own object, because the previous one may have been hidden or
        // destroyed.
        obj = eng->CreateObject(std::string("Host ") + c.name);
        host = obj->AddComponent<Host>();
        auto h = host->StartRoutine(Waiter(1.0));
        EXPECT_EQ(stepsRun, 1);
        EXPECT_TRUE(h.IsRunning());
        eng->Step(0.5);
        c.stop(*this, h);
        // The wait lasts 1.0 s. It was stopped at 0.5 s, and this step takes the clock to 1.5 s,
        // so a routine that was still alive would have resumed and raised stepsRun to 2.
        eng->Step(1.0);
        EXPECT_EQ(released, 1);
        EXPECT_EQ(stepsRun, 1);
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(eng->TaskCount(), 0u);
        // The checks compare with absolute counts, so both counters must start each case at zero.
        released = stepsRun = 0;
    }
}

TEST_F(RoutineTest, WaitsFollowGameTimeFramesAndRealTime) {
    std::vector<std::string> log;
    // The closure is kept in a named local because a coroutine lambda reaches its captures through
    // the closure object, which has to exist at every resume.
    auto routine = [&]() -> Routine {
        co_await NextFrame();
        log.push_back("frame " + std::to_string(Time::frameCount()));
        co_await Wait(1.0);
        log.push_back("game");
        co_await WaitRealtime(1.0);
        log.push_back("real");
    };
    host->StartRoutine(routine());
    EXPECT_TRUE(log.empty());
    eng->StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"frame 1"}));
    Time::SetTimeScale(0.5f); // game time now runs at half speed
    // 1.5 s at half speed is 0.75 s of game time, short of the 1.0 s wait. The next 0.55 s adds
    // 0.275 s, which makes 1.025 s and ends it.
    eng->Step(1.5);
    EXPECT_EQ(log.size(), 1u);
    eng->Step(0.55);
    EXPECT_EQ(log.size(), 2u);
    const double realStart = Time::realtimeSinceStartup();
    eng->Step(0.9);
    EXPECT_EQ(log.size(), 2u); // real time ignores the scale
    // 0.9 + 0.15 gives 1.05 s of real time, enough for the wait. Measured in game time it would be
    // only 0.525 s, and "real" would be missing.
    eng->Step(0.15);
    EXPECT_EQ(log.back(), "real");
    EXPECT_GE(Time::realtimeSinceStartup() - realStart, 1.0);
}

TEST_F(RoutineTest, NestedRoutinesValuesConditionsAndEndOfFrame) {
    bool flag = false;
    std::vector<std::string> order;
    auto child = [&]() -> RoutineOf<int> {
        co_await Wait(0.2);
        co_return 42;
    };
    // The test and the waiting routine share this state, so the test can finish the operation from
    // outside.
    auto op = std::make_shared<AsyncState<std::string>>();
    auto parent = [&]() -> Routine {
        const int v = co_await child();
        order.push_back("child " + std::to_string(v));
        co_await WaitUntil([&] { return flag; });
        order.push_back("flag");
        std::string reply = co_await Async<std::string>(op);
        order.push_back("reply " + reply);
        co_await EndOfFrame();
        order.push_back("end of frame");
    };
    struct Drawer : Component {
        std::vector<std::string>* order;
        void Update() override { order->push_back("update"); }
    };
    host->StartRoutine(parent());
    eng->Step(0.25);
    EXPECT_EQ(order.back(), "child 42");
    flag = true;
    eng->StepFrames(1);
    EXPECT_EQ(order.back(), "flag");
    // Completing the operation does not resume the routine on the spot: the log is cleared below,
    // yet "reply ok" still turns up in the next frame.
    op->Complete("ok");
    // The pointer must be set before the next step, because Update writes through it.
    obj->AddComponent<Drawer>()->order = &order;
    order.clear();
    eng->StepFrames(1);
    // The reply arrives in the routine phase, after Update; the end-of-frame step comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"update", "reply ok", "end of frame"}));
}

TEST_F(RoutineTest, CancellingAnAwaitedOperationRunsItsCancelHook) {
    auto op = std::make_shared<AsyncState<int>>();
    bool cancelled = false;
    op->onCancel = [&] { cancelled = true; };
    auto routine = [&]() -> Routine {
        Witness w(&released);
        co_await Async<int>(op);
        ++stepsRun;
    };
    host->StartRoutine(routine());
    eng->StepFrames(2);
    // Hiding the object stops the routine while the operation is still pending, which fires the
    // hook and frees the frame.
    obj->SetActive(false);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(released, 1);
    // A late result must find nothing to resume, and showing the object again must not revive the
    // routine; stepsRun staying 0 covers both.
    op->Complete(5);
    obj->SetActive(true);
    eng->StepFrames(2);
    EXPECT_EQ(stepsRun, 0);
}

TEST_F(RoutineTest, ARoutineThatHidesItsOwnObjectStopsAtItsNextWait) {
    auto routine = [&]() -> Routine {
        Witness w(&released);
        obj->SetActive(false);
        ++stepsRun; // still runs: the routine only stops at its next suspension
        co_await NextFrame();
        ++stepsRun;
    };
    host->StartRoutine(routine());
    EXPECT_EQ(stepsRun, 1);
    // The frame is freed when the body reaches NextFrame, still inside StartRoutine, so no engine
    // step is needed before this check.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(eng->TaskCount(), 0u);
    // Starting on an inactive object is refused with a warning.
    EXPECT_FALSE(host->StartRoutine(Waiter(1)).IsRunning());
    EXPECT_TRUE(Logged("is inactive"));
}

TEST_F(RoutineTest, ExceptionInARoutineIsLoggedAndEndsIt) {
    auto routine = [&]() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("bad frame");
    };
    auto h = host->StartRoutine(routine());
    eng->StepFrames(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(Logged("Routine stopped by an exception: bad frame"));
}

// ---------------------------------------------------------------- trigger areas

namespace {
// Each entry carries the other side's tag, so the square's log names the pawn and the pawn's log
// names the square.
struct ContactLog : Component {
    std::vector<std::string> events;
    void OnTriggerEnter(TriggerArea& o) override { events.push_back("enter " + o.tag()); }
    void OnTriggerStay(TriggerArea& o) override { events.push_back("stay " + o.tag()); }
    void OnTriggerExit(TriggerArea& o) override { events.push_back("exit " + o.tag()); }
};
} // namespace

TEST_F(EngineTest, TriggerAreasReportEnterStayExitAndDisable) {
    auto* square = eng->CreateObject("Square");
    square->tag = "PathPoint";
    TriggerArea::AddBox(*square, {40, 40});
    auto* squareLog = square->AddComponent<ContactLog>();
    auto* pawn = eng->CreateObject("Pawn");
    pawn->tag = "Yellow";
    auto* area = TriggerArea::AddCircle(*pawn, 10);
    auto* pawnLog = pawn->AddComponent<ContactLog>();
    pawn->SetPosition({100, 0});

    eng->StepFrames(1);
    EXPECT_TRUE(squareLog->events.empty());
    // The box reaches x = 20 and the circle spans 15 to 35, so they overlap although the circle's
    // centre is outside the box.
    pawn->SetPosition({25, 0}); // circle edge reaches into the box
    eng->StepFrames(2);
    EXPECT_EQ(squareLog->events, (std::vector<std::string>{"enter Yellow", "stay Yellow"}));
    EXPECT_EQ(pawnLog->events, (std::vector<std::string>{"enter PathPoint", "stay PathPoint"}));

    area->SetEnabled(false);
    eng->StepFrames(1);
    EXPECT_EQ(squareLog->events.back(), "exit Yellow");
    // Enabling the area again starts a new contact, so the next event is an enter and not a stay.
    area->SetEnabled(true);
    eng->StepFrames(1);
    EXPECT_EQ(squareLog->events.back(), "enter Yellow");
    pawn->SetActive(false);
    eng->StepFrames(1);
    EXPECT_EQ(squareLog->events.back(), "exit Yellow");
    pawn->SetActive(true);
    pawn->SetPosition({200, 0});
    squareLog->events.clear();
    eng->StepFrames(1);
    EXPECT_TRUE(squareLog->events.empty()); // apart now: no new contact

    // A destroyed area ends its contacts too: the square hears the pawn leave.
    pawn->SetPosition({0, 0});
    eng->StepFrames(1);
    EXPECT_EQ(squareLog->events.back(), "enter Yellow");
    eng->Destroy(pawn);
    // Two frames are needed: the full list below has a "stay" between enter and exit, so the
    // destroyed pawn still counts in the first frame. The exit callback also reads its tag, so the
    // area must still be readable then.
    eng->StepFrames(2);
    EXPECT_EQ(squareLog->events.back(), "exit Yellow");

    // Frames where nothing moves keep their contacts; an area that takes the place of a
    // destroyed one on the same spot is a new contact; moving a parent moves its areas.
    auto* holder = eng->CreateObject("Holder");
    auto* second = eng->CreateObject("Pawn", holder);
    second->tag = "Red";
    TriggerArea::AddCircle(*second, 10);
    eng->StepFrames(3);
    EXPECT_EQ(squareLog->events, (std::vector<std::string>{"enter Yellow", "stay Yellow", "exit Yellow",
                                                           "enter Red", "stay Red", "stay Red"}));
    holder->SetPosition({300, 0});
    eng->StepFrames(1);
    EXPECT_EQ(squareLog->events.back(), "exit Red");
}
