// Start-up to the first frame, headless, beside a bare SDL program that opens a window and
// exits. The ratio is what our own start-up adds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void RunCommand(benchmark::State& state, const std::string& cmd) {
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError(("failed: " + cmd).c_str());
            return;
        }
    }
}

void BM_RuviHeadlessFirstFrame(benchmark::State& state) {
    RunCommand(state, std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + RUVI_APP_PATH +
                          " --headless --frames 1 --data-dir /tmp/ruvi-bench-data 2>/dev/null");
}
BENCHMARK(BM_RuviHeadlessFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareSdlWindow(benchmark::State& state) {
    RunCommand(state, std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BARE_SDL_PATH);
}
BENCHMARK(BM_BareSdlWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
