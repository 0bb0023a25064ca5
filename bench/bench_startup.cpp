// Start-up to the first frame: the app headless beside a bare SDL program that opens a window
// and presents one frame, both started the same way (spawned directly, no shell) with the
// same dummy SDL drivers. The ratio is what our own start-up adds; the shared libraries each
// one loads (as ldd lists them) are counted beside the times.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double SharedLibraries(const std::string& program) {
    const std::string cmd = "ldd '" + program + "' 2>/dev/null | grep -c '=>\\|ld-linux'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    int n = -1;
    if (std::fscanf(p, "%d", &n) != 1) n = -1;
    pclose(p);
    return n;
}

void Run(benchmark::State& state, const std::vector<std::string>& args) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        if (!Spawn(args)) {
            state.SkipWithError(("failed: " + args[0]).c_str());
            return;
        }
    }
    state.counters["shared_libs"] = SharedLibraries(args[0]);
}

void BM_RuviHeadlessFirstFrame(benchmark::State& state) {
    Run(state, {RUVI_APP_PATH, "--headless", "--frames", "1", "--data-dir", "/tmp/ruvi-bench-data"});
}
BENCHMARK(BM_RuviHeadlessFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareSdlFirstFrame(benchmark::State& state) {
    Run(state, {BARE_SDL_PATH});
}
BENCHMARK(BM_BareSdlFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
