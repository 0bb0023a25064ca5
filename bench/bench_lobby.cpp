// The lobby's two heavy moments: the slot list of 200 tables built and laid out (rows made
// from the template, then the same rows set up again as a refresh does), and the home scene
// from its load to the end of its first frame. Headless, no backend: the screens only log.
#include <benchmark/benchmark.h>

#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/render/render.h"
#include "lobby/slot_screen.h"
#include "scenes/scenes.h"

namespace {

std::vector<Slot> Tables(int n) {
    std::vector<Slot> slots(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Slot& s = slots[static_cast<size_t>(i)];
        s._id = "slot-" + std::to_string(i);
        s.text = "Table " + std::to_string(i);
        s.entryFee = 10.5f + static_cast<float>(i);
        s.poolPrice = 19.25f + 2.0f * static_cast<float>(i);
        s.player = 2;
        s.currentPlayers = i % 3;
    }
    return slots;
}

struct Lobby {
    engine::Engine eng;
    Ruvi::UI::SlotScreen* screen = nullptr;
    Lobby() {
        engine::Log::SetEcho(false);
        engine::SilentAudio::InstallNew();
        engine::Prefs::OpenInMemory();
        scenes::RegisterAll(eng);
        eng.LoadSceneNow("PelmoHome");
        eng.Tick();
        screen = eng.Find("HomeCanvas/SlotPanel", true)->GetComponent<Ruvi::UI::SlotScreen>();
        eng.Find("HomeCanvas/SlotPanel", true)->SetActive(true);
        screen->currentSlots = Tables(200);
    }
    void DropRows() {
        for (const auto& row : eng.Find("HomeCanvas/SlotPanel/SlotsContainer", true)->Children())
            eng.Destroy(row.get());
        eng.Tick();
    }
};

void BM_SlotList200Built(benchmark::State& state) {
    Lobby lobby;
    for (auto _ : state) {
        state.PauseTiming();
        lobby.DropRows();
        state.ResumeTiming();
        lobby.screen->BuildRows();
    }
}
BENCHMARK(BM_SlotList200Built)->Unit(benchmark::kMillisecond);

void BM_SlotList200Refreshed(benchmark::State& state) {
    Lobby lobby;
    lobby.screen->BuildRows();
    for (auto _ : state)
        lobby.screen->BuildRows();
}
BENCHMARK(BM_SlotList200Refreshed)->Unit(benchmark::kMillisecond);

void BM_HomeSceneToFirstFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    engine::SilentAudio::InstallNew();
    engine::Prefs::OpenInMemory();
    engine::Engine eng;
    scenes::RegisterAll(eng);
    for (auto _ : state) {
        eng.LoadSceneNow("PelmoHome");
        eng.Tick();
    }
}
BENCHMARK(BM_HomeSceneToFirstFrame)->Unit(benchmark::kMillisecond);

// The same with the first frame drawn by the software renderer at 540 by 960.
void BM_HomeSceneToFirstFrameDrawn(benchmark::State& state) {
    engine::Log::SetEcho(false);
    engine::SilentAudio::InstallNew();
    engine::Prefs::OpenInMemory();
    engine::Engine eng;
    scenes::RegisterAll(eng);
    auto renderer = engine::CreateSoftwareRenderer(540, 960);
    for (auto _ : state) {
        eng.LoadSceneNow("PelmoHome");
        eng.Tick();
        engine::RenderFrame(eng, *renderer);
    }
}
BENCHMARK(BM_HomeSceneToFirstFrameDrawn)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// A frame of the home screen already on show, drawn again (the window redraws what changed).
void BM_HomeFrameRedrawn(benchmark::State& state) {
    engine::Log::SetEcho(false);
    engine::SilentAudio::InstallNew();
    engine::Prefs::OpenInMemory();
    engine::Engine eng;
    scenes::RegisterAll(eng);
    auto renderer = engine::CreateSoftwareRenderer(540, 960);
    eng.LoadSceneNow("PelmoHome");
    eng.Tick();
    engine::RenderFrame(eng, *renderer);
    for (auto _ : state) {
        eng.Tick();
        engine::RenderFrame(eng, *renderer);
    }
}
BENCHMARK(BM_HomeFrameRedrawn)->Unit(benchmark::kMillisecond);
} // namespace
