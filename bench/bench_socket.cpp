// The game-server link over loopback: the main-thread cost of parsing and dispatching 1,000
// inbound frames (a match's mix of "your-turn", "dice-roll" and "pawns-updated") once the I/O
// thread has queued them, and the round trip of one frame through a real echo server.
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/websocket.h"
#include "online/socket_manager.h"
#include "ws_test_server.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the match: counts what it is given, as cheaply as a handler can.
struct CountingHandler : ISocketGameHandler {
    size_t turns = 0, rolls = 0, moves = 0;
    void HandleYourTurn(const LudoModels::YourTurnData&, const engine::Json&) override { ++turns; }
    void HandleDiceRoll(const LudoModels::DiceRollData&, online::FramePath) override { ++rolls; }
    void HandlePawnsUpdated(const LudoModels::PawnsUpdatedData& u) override { moves += u.pawns.size(); }
};

std::vector<std::string> MatchFrames(size_t n) {
    std::vector<std::string> out;
    const char* players[] = {"sock-a", "sock-b", "sock-c", "sock-d"};
    for (size_t i = 0; out.size() < n; ++i) {
        const std::string p = players[i % 4];
        out.push_back(R"({"event":"your-turn","message":"Your turn","userId":")" + p + R"("})");
        out.push_back(R"({"event":"dice-roll","playerId":")" + p + R"(","diceNumber":)" +
                      std::to_string(i % 6 + 1) + R"(,"userId":"user-)" + p + R"(","playerKey":"player-)" +
                      std::to_string(i % 4 + 1) + R"(","gameMode":"classic"})");
        out.push_back(
            R"({"event":"pawns-updated","playerId":")" + p + R"(","playerKey":"player-)" +
            std::to_string(i % 4 + 1) + R"(","userId":"user-)" + p +
            R"(","gameMode":"classic","pawns":[{"position":)" + std::to_string(i % 50 + 2) +
            R"(,"killingValue":0,"lives":3},{"position":1,"killingValue":0,"lives":3},{"position":1,"killingValue":0,"lives":3},{"position":14,"killingValue":2,"lives":3}]})");
    }
    out.resize(n);
    return out;
}

bool SpinUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + limit;
    while (!done())
        if (Clock::now() > end) return false;
    return true;
}

// Arg 0: a counting handler. Arg 1: the default handler, which logs every record.
void BM_DispatchThousandInboundFrames(benchmark::State& state) {
    engine::Log::SetEcho(false);
    engine::Prefs::OpenInMemory();
    ruvi_test::WsTestServer server;
    engine::Settings settings;
    settings.backendUrl = server.BaseUrl();
    engine::Settings::Install(settings);
    engine::Engine eng;
    SocketManager* sm = online::EnsureSocketManager(eng);
    auto counting = std::make_shared<CountingHandler>();
    if (state.range(0) == 0) sm->SetGameHandler(counting);
    (void)sm->InitSocket("");
    if (!SpinUntil([&] {
            eng.Tick();
            return sm->IsOpen();
        })) {
        state.SkipWithError("no connection");
        return;
    }
    const auto frames = MatchFrames(1000);
    for (auto _ : state) {
        for (const auto& f : frames)
            server.Send(f);
        if (!SpinUntil([&] { return sm->socket->PendingMessages() >= frames.size(); })) {
            state.SkipWithError("frames did not arrive");
            return;
        }
        // One frame of the engine delivers the whole batch: that is the main thread's cost.
        const auto start = Clock::now();
        eng.Tick();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["frames/iter"] = static_cast<double>(frames.size());
    state.counters["per_frame_us"] =
        benchmark::Counter(static_cast<double>(frames.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (state.range(0) == 0 && counting->turns == 0) state.SkipWithError("the handler saw nothing");
    sm->isQuitting = true;
}
BENCHMARK(BM_DispatchThousandInboundFrames)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reader alone (parse, name lookup, checks, records), without the network or the engine.
void BM_ReadThousandInboundFrames(benchmark::State& state) {
    engine::Log::SetEcho(false);
    const auto frames = MatchFrames(1000);
    size_t read = 0;
    for (auto _ : state)
        for (const auto& f : frames)
            read += online::ReadInboundFrame(f, online::FramePath::Connection).has_value();
    benchmark::DoNotOptimize(read);
}
BENCHMARK(BM_ReadThousandInboundFrames)->Unit(benchmark::kMillisecond);

void BM_RoundTripOverLoopback(benchmark::State& state) {
    engine::Log::SetEcho(false);
    ruvi_test::WsTestServer server;
    server.SetEcho(true);
    engine::WebSocket ws(server.WsUrl());
    size_t received = 0;
    ws.OnMessage = [&](const std::string&) { ++received; };
    ws.Connect();
    if (!SpinUntil([&] {
            ws.DispatchMessageQueue();
            return ws.State() == engine::WebSocketState::Open;
        })) {
        state.SkipWithError("no connection");
        return;
    }
    const std::string frame = R"({"event":"roll-dice"})";
    for (auto _ : state) {
        const size_t before = received;
        ws.Send(frame);
        while (received == before)
            ws.DispatchMessageQueue();
    }
}
BENCHMARK(BM_RoundTripOverLoopback)->Unit(benchmark::kMicrosecond);

} // namespace
