// The REST backend under load: ruvi-server's listener with every route runs in this process on
// a free loopback port with an SQLite store in a temporary directory; N clients, each a thread
// with one kept-alive connection and a signed-in player of its own, send the profile request or
// the slot list back to back for a while. One line per figure: requests per second and the
// latency percentiles, per path.
//   bench_rest [--clients N] [--seconds S] [--server-threads N]
#include "backend/routes.h"
#include "net/game_server.h"
#include "store/sql_accounts.h"
#include "store/sqlite_store.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

// What one client thread brings back: a latency for each 200 answer and a count of everything that
// failed.
struct Run {
    std::vector<double> latenciesMs;
    int errors = 0;
};

// Sends the next request only after the last answer, so N clients keep at most N requests in
// flight. The deadline is checked between requests, so the last one may finish after it.
Run Client(uint16_t port, const std::string& token, const std::string& path, const std::string& body,
           Clock::time_point until) {
    Run run;
    boost::asio::io_context ioc;
    boost::beast::tcp_stream stream(ioc);
    boost::beast::error_code ec;
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return {{}, 1};
    // Without this, a small write could be held back until earlier data is acknowledged, and the
    // wait would show up as server latency.
    stream.socket().set_option(boost::asio::ip::tcp::no_delay(true), ec);
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> req{http::verb::post, path, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::authorization, "Bearer " + token);
    req.set(http::field::content_type, "application/json");
    req.body() = body;
    // Sets Content-Length from the body, so it must follow the body's assignment. The finished
    // request is then reused for every send.
    req.prepare_payload();
    while (Clock::now() < until) {
        const auto start = Clock::now();
        http::write(stream, req, ec);
        http::response<http::string_body> res;
        // Skipped after a failed write, so that the write's error is not overwritten by the
        // read's.
        if (!ec) http::read(stream, buffer, res, ec);
        if (ec || res.result_int() != 200) {
            ++run.errors;
            // A transport error ends the client because the connection is no longer usable. An
            // answer other than 200 only counts as an error, and the same connection carries on.
            if (ec) return run;
            continue;
        }
        run.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return run;
}

// Reorders v but keeps its values, so repeated calls on one vector agree in any order. With 200
// values, p 0.50 picks index 100, while p 1.0 gives 200, which is clamped to 199, the maximum.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
    return v[i];
}

} // namespace

int main(int argc, char** argv) {
    int clients = 100, seconds = 3, serverThreads = 4;
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a.rfind("--benchmark", 0) == 0) { // ./ruvi bench hands every program the same flags
            // Options are read in pairs, but this flag stands alone: at i = 1 it steps back to 0
            // and the loop's += 2 lands on 2, the next argument.
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: bench_rest [--clients N] [--seconds S] [--server-threads N]\n");
            return 2;
        }
        // Text that is not a number gives 0, which the max calls below raise to 1.
        const int v = std::atoi(argv[i + 1]);
        if (a == "--clients")
            clients = std::max(1, v);
        else if (a == "--seconds")
            seconds = std::max(1, v);
        else if (a == "--server-threads")
            serverThreads = std::max(1, v);
        else {
            std::fprintf(stderr, "usage: bench_rest [--clients N] [--seconds S] [--server-threads N]\n");
            return 2;
        }
    }
    namespace sb = server::backend;
    const auto dir =
        std::filesystem::temp_directory_path() / ("ruvi-bench-rest-" + server::store::RandomHex(6));
    std::filesystem::create_directories(dir);
    int failures = 0;
    {
        // The objects in this block depend on earlier ones and are destroyed in reverse order. The
        // block ends before the directory is removed, so the store is gone by then.
        server::store::SqliteStore store((dir / "server.sqlite").string());
        server::store::SqlAccounts accounts(store.Database());
        sb::LogSmsSender sms([](const std::string&) {});
        sb::SettingsFile settings(dir / "backend.json", {});
        sb::BackendContext context;
        context.store = &store;
        context.accounts = &accounts;
        context.sms = &sms;
        context.settings = &settings;
        context.dataDir = dir;
        context.log = [](const std::string&) {};
        sb::Router router;
        sb::AddBackendRoutes(router, context);
        server::net::ServerOptions o;
        // Port 0 asks the system for a free port; Start returns the one the clients connect to.
        o.port = 0;
        o.threads = serverThreads;
        o.router = &router;
        o.log = [](const std::string&) {};
        server::net::GameServer game(store, o);
        // Set this late because it needs game, which in turn needs the router, but still before
        // Start lets requests in.
        context.presence.waitingPerSlot = [&game] { return game.WaitingPerSlot(); };
        const uint16_t port = game.Start();
        std::vector<std::string> tokens;
        for (int i = 0; i < clients; ++i)
            tokens.push_back(store.AddUser("Player" + std::to_string(i), 10000, false).token);

        struct Case {
            const char* name;
            const char* path;
            const char* body;
        };
        for (const Case& c : {Case{"profile", "/api/v1/member/getprofile", "{}"},
                              Case{"slots", "/api/v1/auth/getSlotes", R"({"gameMode":"LudoClassic"})"}}) {
            // Sized before the threads start, so each writes only its own element and no lock is
            // needed; growing it meanwhile would move the elements.
            std::vector<Run> runs(static_cast<size_t>(clients));
            std::vector<std::thread> threads;
            const auto start = Clock::now();
            const auto until = start + std::chrono::seconds(seconds);
            // The lambda copies i because the loop changes it while threads are starting. The rest
            // is captured by reference and outlives the joins.
            for (int i = 0; i < clients; ++i)
                threads.emplace_back([&, i] {
                    runs[static_cast<size_t>(i)] =
                        Client(port, tokens[static_cast<size_t>(i)], c.path, c.body, until);
                });
            for (auto& t : threads)
                t.join();
            // Measured rather than taken from the seconds option, since last requests overrun the
            // deadline: 30000 answers in 3.1 s print as 9677 rps, not 10000.
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            std::vector<double> all;
            int errors = 0;
            for (Run& r : runs) {
                all.insert(all.end(), r.latenciesMs.begin(), r.latenciesMs.end());
                errors += r.errors;
            }
            // Counts 200 answers only, so failed requests raise neither the rate nor the
            // percentiles.
            const size_t n = all.size();
            std::printf("%-8s clients=%d requests=%zu errors=%d rps=%.0f p50_ms=%.2f p99_ms=%.2f max_ms=%.2f "
                        "(sqlite)\n",
                        c.name, clients, n, errors, static_cast<double>(n) / elapsed, Percentile(all, 0.50),
                        Percentile(all, 0.99), Percentile(all, 1.0));
            if (errors) failures += errors;
        }
        // Stopped while the store, router and context it uses still exist.
        game.Stop();
    }
    std::filesystem::remove_all(dir);
    // Any failed request in either case makes the program exit with 1, even though the figures
    // were printed.
    return failures ? 1 : 0;
}
