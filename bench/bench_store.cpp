// The store under concurrent clients, on SQLite (a file in a temporary directory, write-ahead
// logging, one connection) and on PostgreSQL (a server started for the run in a temporary
// directory, as the tests start theirs, with the driver's shared pool). Each client is a
// thread that sends one request after the other, as a backend handler or a game-server I/O
// thread would; one line per database and request: requests per second, median and p99.
//   bench_store [--clients N] [--seconds S] [--pool N] [--only sqlite|postgresql]
// The requests: a profile read (the user by token, then the balances), the slot list, a fee
// from the client's own balance, and a fee from one balance that every client shares (every
// one of them conflicts: on PostgreSQL they are serialisation failures that run again).
#include "postgres_cluster.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using server::store::NewUser;
using server::store::SqlStore;
using server::store::TransferResult;
using Clock = std::chrono::steady_clock;

struct Options {
    int clients = 100;
    double seconds = 3;
    int pool = 8;
    std::string only;
};

std::optional<Options> Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        char* end = nullptr;
        if (a == "--clients" && v && (o.clients = std::strtol(v, &end, 10)) > 0 && !*end) {
            ++i;
        } else if (a == "--seconds" && v && (o.seconds = std::strtod(v, &end)) > 0 && !*end) {
            ++i;
        } else if (a == "--pool" && v && (o.pool = std::strtol(v, &end, 10)) > 0 && !*end) {
            ++i;
        } else if (a == "--only" && v &&
                   (std::strcmp(v, "sqlite") == 0 || std::strcmp(v, "postgresql") == 0)) {
            o.only = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return o;
}

// One client's request; `client` is its number, `n` counts its requests.
using Request = std::function<bool(int client, int64_t n)>;

struct Figures {
    int64_t requests = 0, failures = 0;
    double seconds = 0, p50 = 0, p99 = 0, worst = 0; // latencies in ms
};

Figures Load(int clients, double seconds, const Request& request) {
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<int64_t> failures{0};
    std::atomic<bool> told{false};
    std::latch start(clients + 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            start.arrive_and_wait();
            for (int64_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                const auto began = Clock::now();
                bool ok = false;
                try {
                    ok = request(c, n);
                } catch (const std::exception& e) {
                    if (!told.exchange(true)) std::fprintf(stderr, "bench_store: %s\n", e.what());
                }
                if (!ok) ++failures;
                latencies[c].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - began).count());
            }
        });
    start.arrive_and_wait();
    const auto began = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    Figures f;
    f.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    f.requests = static_cast<int64_t>(all.size());
    f.failures = failures.load();
    if (!all.empty()) {
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        f.worst = all.back();
    }
    return f;
}

int Bench(const std::string& name, SqlStore& store, const Options& o) {
    // Every client has its user and enough money for every fee it can pay in the run.
    std::vector<NewUser> users;
    for (int c = 0; c < o.clients; ++c)
        users.push_back(store.AddUser("client" + std::to_string(c), 1'000'000'000, false));
    const NewUser shared = store.AddUser("shared", 1'000'000'000, false);
    const std::string run = server::store::RandomHex(4);
    const size_t seededSlots = store.Slots().size(); // a read that lists fewer is a failure
    struct Case {
        const char* what;
        Request request;
    };
    const Case cases[] = {
        {"profile read",
         [&](int c, int64_t) {
             const auto u = store.UserByToken(users[c].token);
             return u && store.BalancesOf(u->id).has_value();
         }},
        {"slot list", [&](int, int64_t) { return store.Slots().size() == seededSlots; }},
        {"fee, own balance",
         [&](int c, int64_t n) {
             return store.Apply({run + "-own-" + std::to_string(c) + "-" + std::to_string(n),
                                 users[c].user.id, "fee", -100}) == TransferResult::Applied;
         }},
        {"fee, one shared balance",
         [&](int c, int64_t n) {
             return store.Apply({run + "-shared-" + std::to_string(c) + "-" + std::to_string(n),
                                 shared.user.id, "fee", -100}) == TransferResult::Applied;
         }},
    };
    int status = 0;
    for (const Case& c : cases) {
        const Figures f = Load(o.clients, o.seconds, c.request);
        std::printf("%-10s %-24s %9.0f requests/s  p50 %7.2f ms  p99 %7.2f ms  worst %7.1f ms  (%d clients, "
                    "%lld requests, %lld failed)\n",
                    name.c_str(), c.what, f.requests / f.seconds, f.p50, f.p99, f.worst, o.clients,
                    static_cast<long long>(f.requests), static_cast<long long>(f.failures));
        std::fflush(stdout);
        if (f.failures) status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const auto o = Parse(argc, argv);
    if (!o) {
        std::fprintf(
            stderr, "usage: bench_store [--clients N] [--seconds S] [--pool N] [--only sqlite|postgresql]\n");
        return 2;
    }
    int status = 0;
    try {
        if (o->only.empty() || o->only == "sqlite") {
            const auto dir =
                std::filesystem::temp_directory_path() / ("ruvi-bench-" + server::store::RandomHex(6));
            std::filesystem::create_directories(dir);
            {
                server::store::SqliteStore store((dir / "server.sqlite").string());
                status |= Bench("sqlite", store, *o);
            }
            std::filesystem::remove_all(dir);
        }
        if (o->only.empty() || o->only == "postgresql") {
            auto cluster = server::testing::PostgresCluster::Start();
            std::printf("postgresql: a server for the run, ready in %.2f s; a pool of %d connections\n",
                        cluster->StartSeconds(), o->pool);
            server::store::PostgresOptions po;
            po.password = cluster->Password();
            po.connections = o->pool;
            server::store::PostgresStore store(cluster->Url(cluster->CreateDatabase()), po);
            status |= Bench("postgresql", store, *o);
            std::printf("postgresql: %lld transactions ran again after a conflict\n",
                        static_cast<long long>(store.Postgres().Retries()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_store: %s\n", e.what());
        return 1;
    }
    return status;
}
