// The cost of one frame of the engine: 2,000 objects, 50 running routines and 100 trigger
// areas, on the virtual clock and without drawing.
#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/core/trigger.h"
#include "engine/io/log.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// Fills one scene with components that work every frame, then times single frames of it. Spinner
// and Mover do their work in Update, while Pulser works in a routine that sleeps between beats.
// BuildScene hangs everything under one root, and the moving pawns cross the fixed squares so that
// the trigger areas have overlaps to find.
struct Spinner : Component {
    float angle = 0;
    void Update() override { angle += 90.0f * Time::deltaTime(); }
};

struct Pulser : Component {
    int beats = 0;
    Routine Pulse() {
        // Has no exit, so the number of running routines does not fall during the measurement.
        while (true) {
            co_await Wait(0.05);
            ++beats;
            // Odd beats set 1.1 and even beats 1.0, so the scale changes on every beat.
            gameObject().SetLocalScale(beats % 2 ? 1.1f : 1.0f);
        }
    }
};

struct Mover : Component {
    float t = 0;
    void Update() override {
        t += Time::deltaTime();
        // Moves 60 units a second and wraps at 1000, keeping y: at t = 20 the product 1200 becomes
        // x = 200.
        gameObject().SetLocalPosition({std::fmod(t * 60.0f, 1000.0f), gameObject().LocalPosition().y});
    }
};

void BuildScene(Engine& e) {
    auto* root = e.CreateObject("Root");
    for (int g = 0; g < 20; ++g) {
        auto* group = e.CreateObject("Group" + std::to_string(g), root);
        // 20 groups of 92 items make 1,840; with the groups, root, pulsers, squares and pawns the
        // scene holds 2,011 objects.
        for (int i = 0; i < 92; ++i) {
            auto* o = e.CreateObject("Item" + std::to_string(i), group);
            o->SetLocalPosition({static_cast<float>(i * 10), static_cast<float>(g * 90)});
            if (i % 4 == 0) o->AddComponent<Spinner>();
        }
    }
    // 50 routines
    for (int i = 0; i < 50; ++i) {
        auto* o = e.CreateObject("Pulse" + std::to_string(i), root);
        auto* p = o->AddComponent<Pulser>();
        p->StartRoutine(p->Pulse());
    }
    // 100 trigger areas: 20 moving pawns over 80 fixed squares
    for (int i = 0; i < 80; ++i) {
        auto* sq = e.CreateObject("Square" + std::to_string(i), root);
        sq->tag = "PathPoint";
        // Four rows of 20, 50 apart: square 47 lands at x 350, y 100. Boxes 40 wide leave gaps of
        // 10, so a pawn's overlaps change as it moves.
        sq->SetLocalPosition({static_cast<float>((i % 20) * 50), static_cast<float>((i / 20) * 50)});
        TriggerArea::AddBox(*sq, {40, 40});
    }
    for (int i = 0; i < 20; ++i) {
        auto* pawn = e.CreateObject("Pawn" + std::to_string(i), root);
        pawn->tag = "Yellow";
        // Puts five pawns on each of the four square rows, all starting at x 0.
        pawn->SetLocalPosition({0, static_cast<float>((i % 4) * 50)});
        pawn->AddComponent<Mover>();
        TriggerArea::AddCircle(*pawn, 15);
    }
}

void BM_EngineTick(benchmark::State& state) {
    Log::SetEcho(false);
    Engine e;
    BuildScene(e);
    // Two frames run before timing, which keeps first-frame work out of the result.
    e.StepFrames(2);
    for (auto _ : state)
        e.StepFrames(1);
    state.counters["objects"] = static_cast<double>(e.ObjectCount());
    state.counters["routines"] = static_cast<double>(e.TaskCount());
}
BENCHMARK(BM_EngineTick)->Unit(benchmark::kMicrosecond);

} // namespace
