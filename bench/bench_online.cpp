// An online match on the board scene, its frames from the scripted game server over loopback:
// a whole two-player match replayed from its frame log (main-thread wall time of the frame that
// handles each server frame, and of the whole replay with every walk and capture played out),
// and putting a four-player mid-game rejoin snapshot on the board.
#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "match/game_manager.h"
#include "match/player_piece.h"
#include "match_frames.h"
#include "online/online_match.h"
#include "online/socket_events.h"
#include "online/socket_manager.h"
#include "scenes/scenes.h"
#include "ws_test_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Ticks the engine (the link's frames are handled on its frame) until `done` or 10 s of wall time.
bool PumpUntil(engine::Engine& eng, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > end) return false;
        eng.StepFrames(1);
    }
    return true;
}

bool SpinUntil(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done())
        if (Clock::now() > end) return false;
    return true;
}

// The board scene linked to the server, the local player known as "me".
struct OnlineBoard {
    ruvi_test::WsTestServer server;
    std::unique_ptr<engine::Engine> eng;
    SocketManager* sm = nullptr;

    bool Open() {
        engine::Log::SetEcho(false);
        engine::Prefs::OpenInMemory();
        engine::Prefs::SetString("PlayerId", "u-me");
        engine::Prefs::SetString("AuthToken", "bench-token");
        engine::Settings settings;
        settings.backendUrl = server.BaseUrl();
        settings.serverFallbackHost = "127.0.0.1";
        engine::Settings::Install(settings);
        engine::SilentAudio::InstallNew();
        SocketManager::ResetShared();
        GameManager::ResetSettings();
        server.SetGreeting({R"({"event":"player-id","id":"me"})"});
        eng = std::make_unique<engine::Engine>();
        scenes::RegisterAll(*eng);
        if (!eng->LoadSceneNow("OnlineGameScene")) return false;
        sm = online::EnsureSocketManager(*eng);
        (void)sm->InitSocket("");
        return PumpUntil(*eng, [&] { return sm->IsOpen() && sm->mySocketId == "me"; });
    }
    // The server's start, until the board has taken it and run its loading fill.
    bool Start(const std::string& start) {
        PlayerPiece::lastMovingTurnIndex = -1;
        PlayerPiece::isServerMoveInProgress = false;
        const uint64_t before = engine::Log::LastSeq();
        server.Send(start);
        if (!PumpUntil(*eng, [&] {
                return engine::Log::Contains("[SYNC] Starting Initial State Synchronization...", before) &&
                       GameManager::gm && eng->ActiveSceneName() == "OnlineGameScene";
            }))
            return false;
        eng->Step(5.05);
        return GameManager::gm && GameManager::gm->hasStarted;
    }
    ~OnlineBoard() {
        eng.reset();
        SocketManager::ResetShared();
        GameManager::ResetSettings();
        engine::Settings::Install(engine::Settings{});
    }
};

void BM_TwoPlayerMatchFromFrameLog(benchmark::State& state) {
    OnlineBoard board;
    if (!board.Open()) {
        state.SkipWithError("no connection");
        return;
    }
    const auto log = ruvi_frames::TwoPlayerLog();
    double worst = 0, handling = 0;
    size_t handled = 0;
    for (auto _ : state) {
        if (!board.Start(ruvi_frames::GameStart(false))) {
            state.SkipWithError("the match did not start");
            return;
        }
        double total = 0;
        for (const auto& frame : log) {
            board.server.Send(frame);
            if (!SpinUntil([&] { return board.sm->socket->PendingEvents() >= 1; })) {
                state.SkipWithError("a frame did not arrive");
                return;
            }
            // The frame that reads, checks and applies the server's frame.
            auto t0 = Clock::now();
            board.eng->StepFrames(1);
            const double one = std::chrono::duration<double>(Clock::now() - t0).count();
            worst = std::max(worst, one);
            handling += one;
            ++handled;
            // The walk, capture or turn change it started, played out.
            t0 = Clock::now();
            board.eng->Step(1.0);
            total += one + std::chrono::duration<double>(Clock::now() - t0).count();
        }
        // The replay must have played the match: the capture counted and the server's win taken.
        if (GameManager::gm->state.tally.captures < 1 || !GameManager::gameEnd) {
            state.SkipWithError("the replay did not play the match out");
            return;
        }
        state.SetIterationTime(total);
        engine::Log::ClearCaptured();
    }
    state.counters["frames"] = static_cast<double>(log.size());
    state.counters["frame_handled_us"] = handled ? handling / static_cast<double>(handled) * 1e6 : 0;
    state.counters["frame_handled_max_us"] = worst * 1e6;
    state.counters["virtual_s"] = static_cast<double>(log.size()) * (1.0 + 1.0 / 60);
}
BENCHMARK(BM_TwoPlayerMatchFromFrameLog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A rejoin in the middle of a four-player match: every seat has pawns out, capture scores and
// lives, so every pawn is placed and every score and heart redone.
void BM_ApplyFourPlayerRejoinSnapshot(benchmark::State& state) {
    OnlineBoard board;
    if (!board.Open()) {
        state.SkipWithError("no connection");
        return;
    }
    const char* ids[] = {"me", "b", "c", "d"};
    const int positions[4][4] = {{12, 1, 30, 45}, {7, 22, 1, 1}, {40, 3, 18, 1}, {1, 1, 27, 53}};
    std::string players;
    for (int s = 0; s < 4; ++s) {
        std::string pawns;
        for (int p = 0; p < 4; ++p) {
            if (p) pawns += ',';
            pawns += R"({"position":)" + std::to_string(positions[s][p]) + R"(,"killingValue":)" +
                     std::to_string(p == 2 ? 7 : 0) + R"(,"lives":2})";
        }
        if (s) players += ',';
        players += std::string(R"("player-)") + std::to_string(s + 1) + R"(":{"userId":"u-)" + ids[s] +
                   R"(","socketId":")" + ids[s] + R"(","userName":"P)" + std::to_string(s) +
                   R"(","score":40,"pawns":[)" + pawns + "]}";
    }
    const std::string rejoin =
        R"({"event":"game-rejoin","roomId":"R9","socketID":["me","b","c","d"],"playerData":{)" + players +
        R"(},"players":4,"gameMode":"classic","prizePool":180,"distributedPrizes":[120,60,0,0]})";
    if (!board.Start(rejoin)) {
        state.SkipWithError("the match did not start");
        return;
    }
    const auto frame = online::ReadInboundFrame(rejoin, online::FramePath::Connection);
    const auto* data = frame ? std::get_if<LudoModels::GameStartData>(&frame->record) : nullptr;
    if (!data) {
        state.SkipWithError("the snapshot does not read");
        return;
    }
    for (auto _ : state) {
        board.sm->Match()->ApplySyncData(*data);
        benchmark::ClobberMemory();
    }
    engine::Log::ClearCaptured();
}
BENCHMARK(BM_ApplyFourPlayerRejoinSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace
