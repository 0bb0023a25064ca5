// The board: one frame of match logic while pawns walk (the player's and the bots'), and
// building the board scene. Headless, on the virtual clock, with the silent sound output.
#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/random.h"
#include "match/game_manager.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "scenes/scenes.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sets up a seeded bot match on the board scene and times either one frame of it or a fresh load
// of the scene. Board owns the engine, while the match is reached through the static
// GameManager::gm. Scenes must be registered before NewMatch can load one by name. The frame
// benchmark alternates Play and single frames, untimed, until Walking is true.
struct Board {
    Board() {
        engine::Log::SetEcho(false);
        engine::Prefs::OpenInMemory();
        engine::SilentAudio::InstallNew();
        engine::Random::Seed(7);
        scenes::RegisterAll(eng);
        NewMatch();
    }
    // The flags are set after the reset and before the load, then 5.1 seconds of game time pass
    // before play begins.
    void NewMatch() {
        GameManager::ResetSettings();
        GameManager::onlineMultiPlay = true;
        GameManager::playingWithBots = true;
        eng.LoadSceneNow("OnlineGameScene");
        eng.Step(5.1);
    }
    // The player's part: roll when the die is ready and move the first pawn offered.
    void Play() {
        GameManager* gm = GameManager::gm.get();
        RollingDice* die = gm->DiceOfSeat(0);
        if (gm->currentTurnIndex == 0 && die->canDiceRoll && !die->IsRolling()) die->RollDice();
        for (auto& p : gm->YellowPlayerPieces)
            if (p->moveNow) {
                // Stops at the first pawn offered, so one call makes at most one move.
                p->MakeMove();
                break;
            }
    }
    // A pawn counts as walking while its trigger area is disabled.
    bool Walking() const {
        for (auto* arr : {&GameManager::gm->YellowPlayerPieces, &GameManager::gm->BluePlayerPiecesBots,
                          &GameManager::gm->RedPlayerPiecesBots, &GameManager::gm->GreenPlayerPiecesBots})
            for (auto& p : *arr)
                if (!p->Area()->enabled()) return true;
        return false;
    }
    engine::Engine eng;
};

void BM_BoardFrameDuringAWalk(benchmark::State& state) {
    Board b;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Skipped when a walk is still going on from the last iteration. After 601 frames without
        // a walk, or once the game has ended, a new match replaces the board.
        for (int guard = 0; !b.Walking(); ++guard) {
            if (GameManager::gameEnd || guard > 600) {
                b.NewMatch();
                guard = 0;
            }
            b.Play();
            b.eng.StepFrames(1);
        }
        state.ResumeTiming();
        b.eng.StepFrames(1);
        ++frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_BoardFrameDuringAWalk)->Unit(benchmark::kMicrosecond);

void BM_BuildBoardScene(benchmark::State& state) {
    Board b;
    for (auto _ : state) {
        // Board has already loaded the scene once, so each timed load follows an earlier one. The
        // 5.1 seconds are not stepped here.
        b.eng.LoadSceneNow("OnlineGameScene");
        benchmark::DoNotOptimize(GameManager::gm.get());
    }
}
BENCHMARK(BM_BuildBoardScene)->Unit(benchmark::kMillisecond);

} // namespace
