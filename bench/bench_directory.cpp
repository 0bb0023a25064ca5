// What sharing the game servers' directory costs: a table of two joined and taken, the owner
// lookup a relayed frame needs, a connection counted in and out, and a message to another
// process, in memory and on a redis-server over loopback that this program starts (a free port,
// no persistence).
#include "child_process.h"
#include "directory/memory_directory.h"
#include "directory/redis_directory.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <random>

namespace {

using server::directory::Directory;

// One redis-server child for the whole program: the constructor starts it and the destructor stops
// it, so the cost of starting it never falls inside a timed loop.
class Redis {
public:
    // The local static is built on the first call, so a run filtered down to the memory cases
    // never starts a server.
    static Redis& Shared() {
        static Redis r;
        return r;
    }
    ~Redis() {
        // A pid of 0 or below would make kill signal a whole process group instead of one child.
        // The wait comes before the removal because the server works in that directory until it
        // exits.
        if (child_.pid > 0) {
            ::kill(child_.pid, SIGTERM);
            server::testing::Wait(child_.pid);
        }
        // The overload with an error code reports failure without throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    int port = 0;
    bool ready = false;

private:
    Redis() {
        dir_ = std::filesystem::temp_directory_path() / ("ruvi-bench-redis-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        port = server::testing::FreePort();
        child_ = server::testing::Spawn({"redis-server", "--port", std::to_string(port), "--bind",
                                         "127.0.0.1", "--save", "", "--appendonly", "no", "--daemonize", "no",
                                         "--dir", dir_.string()});
        ready = !server::testing::LineAfter(child_.out, "Ready to accept", false).empty();
    }
    std::filesystem::path dir_;
    server::testing::Child child_;
};

// Two processes' views of one directory: range(0) is 0 for memory, 1 for Redis.
struct Pair {
    // Both are set or both are null, so callers test only a.
    std::unique_ptr<Directory> a, b;
};

// Both directories must reach the same state: in memory they share one hub, on Redis the same port
// and prefix. On failure the pair is empty and the caller has to return, since SkipWithError does
// not leave the function.
Pair Make(benchmark::State& state) {
    if (state.range(0) == 0) {
        auto hub = std::make_shared<server::directory::MemoryHub>();
        return {std::make_unique<server::directory::MemoryDirectory>(hub),
                std::make_unique<server::directory::MemoryDirectory>(hub)};
    }
    if (!Redis::Shared().ready) {
        state.SkipWithError("redis-server did not start");
        return {};
    }
    server::directory::RedisOptions o;
    o.port = Redis::Shared().port;
    // The library may call a benchmark several times to settle its iteration count, and ids
    // restart at 0 on each call. A new prefix keeps a second "r0" apart from the first on the
    // shared server.
    o.prefix = "bench" + std::to_string(std::random_device{}()) + ":";
    return {std::make_unique<server::directory::RedisDirectory>(o),
            std::make_unique<server::directory::RedisDirectory>(o)};
}

// Time stands still for the directory: a Beat made once before a loop is as fresh in the last
// iteration as in the first.
constexpr int64_t NOW = 1'700'000'000'000;

void BM_JoinTwoAndTakeTheTable(benchmark::State& state) {
    Pair p = Make(state);
    if (!p.a) return;
    p.a->Beat("127.0.0.1:1", NOW);
    p.b->Beat("127.0.0.1:2", NOW);
    int64_t n = 0;
    for (auto _ : state) {
        // New ids each time: iteration 7 joins ua7 and ub7 and takes t7, so no player or table
        // repeats within a run.
        const std::string i = std::to_string(n++);
        p.a->Join("classic-2-10", {"sa" + i, "ua" + i, "Asha", false, p.a->Process()}, "r" + i);
        p.b->Join("classic-2-10", {"sb" + i, "ub" + i, "Bilal", false, p.b->Process()}, "q" + i);
        auto table = p.b->Take("classic-2-10", 2, "t" + i, NOW);
        benchmark::DoNotOptimize(table);
        if (!table) state.SkipWithError("no table");
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time, because with Redis much of the work happens in another process, which this thread's
// CPU time would miss.
BENCHMARK(BM_JoinTwoAndTakeTheTable)->ArgName("redis")->Arg(0)->Arg(1)->UseRealTime();

void BM_OwnerOfTheSendersRoom(benchmark::State& state) {
    Pair p = Make(state);
    if (!p.a) return;
    p.a->Beat("127.0.0.1:1", NOW);
    p.a->Claim("room", {"ua"}, NOW);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.b->OwnerOfUsersRoom("ua", NOW));
}
BENCHMARK(BM_OwnerOfTheSendersRoom)->ArgName("redis")->Arg(0)->Arg(1)->UseRealTime();

void BM_ConnectionInAndOut(benchmark::State& state) {
    Pair p = Make(state);
    if (!p.a) return;
    int64_t n = 0;
    for (auto _ : state) {
        const std::string i = std::to_string(n++);
        p.a->Connected("u" + i, "s" + i, NOW);
        p.a->Disconnected("u" + i, "s" + i, NOW);
    }
}
BENCHMARK(BM_ConnectionInAndOut)->ArgName("redis")->Arg(0)->Arg(1)->UseRealTime();

// One frame relayed to another process and taken from its subscription.
void BM_MessageToAnotherProcess(benchmark::State& state) {
    Pair p = Make(state);
    if (!p.a) return;
    std::atomic<int64_t> received{0};
    // The callback may run on another thread, hence the atomic counter.
    p.b->Listen([&](const std::string&) { received.fetch_add(1, std::memory_order_release); });
    const std::string frame(300, 'x'); // about a pawns-updated frame
    int64_t sent = 0;
    for (auto _ : state) {
        p.a->Send(p.b->Process(), frame);
        ++sent;
        // Spinning avoids adding a sleep's wake-up delay. With one message in flight at a time, an
        // iteration measures one delivery.
        while (received.load(std::memory_order_acquire) < sent) {}
    }
    // The callback refers to received, which is destroyed before p, so listening has to end here.
    p.b->StopListening();
}
BENCHMARK(BM_MessageToAnotherProcess)->ArgName("redis")->Arg(0)->Arg(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
