// Drawing the board through the software renderer: a screenshot with a renderer made for it
// against one kept between shots, a whole frame, and the kept picture's redraw of only what
// changed (nothing on a still board, the squares around a walking pawn).
#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/random.h"
#include "engine/render/render.h"
#include "match/game_manager.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "scenes/scenes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// Renders a seeded bot match at one fixed size and compares ways of using the renderer. Board
// loads the scene and steps past its opening, and each benchmark makes its own. The first four
// keep the board still, so their differences come from creating a renderer or writing a file. The
// last two ask for a renderer that keeps its picture, draw once before timing, and read its redraw
// counters afterwards.
constexpr int W = 540, H = 960;

struct Board {
    Board() {
        engine::Log::SetEcho(false);
        engine::Prefs::OpenInMemory();
        engine::SilentAudio::InstallNew();
        engine::Random::Seed(7);
        scenes::RegisterAll(eng);
        GameManager::ResetSettings();
        GameManager::onlineMultiPlay = true;
        GameManager::playingWithBots = true;
        eng.LoadSceneNow("OnlineGameScene");
        eng.Step(5.1);
    }
    // A disabled trigger area marks a pawn on the move.
    bool Walking() const {
        for (auto* arr : {&GameManager::gm->YellowPlayerPieces, &GameManager::gm->BluePlayerPiecesBots,
                          &GameManager::gm->RedPlayerPiecesBots, &GameManager::gm->GreenPlayerPiecesBots})
            for (auto& p : *arr)
                if (!p->Area()->enabled()) return true;
        return false;
    }
    // Frames until a pawn walks (the player misses its turns; the bots roll and walk).
    void UntilWalking() {
        // Gives up after 3,600 frames or when the game ends, so it can return with no pawn
        // walking.
        for (int guard = 0; !Walking() && guard < 60 * 60 && !GameManager::gameEnd; ++guard)
            eng.StepFrames(1);
    }
    engine::Engine eng;
};

// The path is the same on each call, so shots overwrite one file instead of filling the directory.
std::string ShotPath() {
    return (std::filesystem::temp_directory_path() / "ruvi-bench-shot.png").string();
}

void BM_ScreenshotWithANewRenderer(benchmark::State& state) {
    Board b;
    for (auto _ : state)
        if (!engine::RenderToPng(b.eng, ShotPath(), W, H)) state.SkipWithError("no screenshot");
}
BENCHMARK(BM_ScreenshotWithANewRenderer)->Unit(benchmark::kMillisecond);

void BM_ScreenshotWithTheKeptRenderer(benchmark::State& state) {
    Board b;
    // Lives outside the loop, so what it keeps carries over from shot to shot.
    engine::ScreenshotCamera camera;
    for (auto _ : state)
        if (!camera.Shoot(b.eng, ShotPath(), W, H)) state.SkipWithError("no screenshot");
}
BENCHMARK(BM_ScreenshotWithTheKeptRenderer)->Unit(benchmark::kMillisecond);

void BM_WholeFrameNewRenderer(benchmark::State& state) {
    Board b;
    for (auto _ : state) {
        // Made inside the loop, so creating and destroying the renderer are both part of the time.
        auto r = engine::CreateSoftwareRenderer(W, H);
        engine::RenderFrame(b.eng, *r);
    }
}
BENCHMARK(BM_WholeFrameNewRenderer)->Unit(benchmark::kMillisecond);

void BM_WholeFrameKeptRenderer(benchmark::State& state) {
    Board b;
    auto r = engine::CreateSoftwareRenderer(W, H);
    for (auto _ : state)
        engine::RenderFrame(b.eng, *r);
}
BENCHMARK(BM_WholeFrameKeptRenderer)->Unit(benchmark::kMillisecond);

void BM_RedrawAStillBoard(benchmark::State& state) {
    Board b;
    auto r = engine::CreateSoftwareRenderer(W, H, true);
    // The first frame has no earlier picture to build on, so it is drawn before timing starts.
    engine::RenderFrame(b.eng, *r);
    for (auto _ : state)
        engine::RenderFrame(b.eng, *r);
    // Takes off the frame drawn before the loop. The engine is not stepped in between, so 0 means
    // that no later frame needed drawing.
    state.counters["drawn"] = double(r->redrawStats().drawn - 1);
}
BENCHMARK(BM_RedrawAStillBoard)->Unit(benchmark::kMicrosecond);

void BM_RedrawDuringAWalk(benchmark::State& state) {
    Board b;
    auto r = engine::CreateSoftwareRenderer(W, H, true);
    engine::RenderFrame(b.eng, *r);
    // Taken after the first full draw, so that draw is left out of both shares.
    const engine::RedrawStats before = r->redrawStats();
    for (auto _ : state) {
        state.PauseTiming();
        // Frames stepped here are not rendered, so the timed call must catch up with everything
        // that changed since the last render.
        b.UntilWalking();
        b.eng.StepFrames(1);
        state.ResumeTiming();
        engine::RenderFrame(b.eng, *r);
    }
    const engine::RedrawStats after = r->redrawStats();
    const double frames = double(after.frames - before.frames);
    state.counters["drawn_share"] = double(after.drawn - before.drawn) / frames;
    // Share of the screen's 518,400 pixels redrawn per frame: 10,368,000 pixels over 200 frames
    // give 0.1. As frames is a double, the product is not computed in int.
    state.counters["pixel_share"] = double(after.pixelsDrawn - before.pixelsDrawn) / (frames * W * H);
}
BENCHMARK(BM_RedrawDuringAWalk)->Unit(benchmark::kMicrosecond);

} // namespace
