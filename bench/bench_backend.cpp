// The backend client's costs: mapping the largest replies onto their records (a slot list of
// 200 tables, a history of 1,000 rows, a profile), and 100 GETs in flight at once against a
// loopback server, completed through the frame loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "backend/backend_records.h"
#include "backend/network_manager.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/http.h"
#include "http_test_server.h"

namespace {

// Builds JSON replies as text and times how long ReadRecord takes to turn them into typed records,
// then times whole batches of HTTP requests through NetworkManager. The mapping benchmarks make
// their text first and hand it to the shared Map template, so string building stays out of the
// timing. The request benchmark needs its order: start the server, install settings with its URL,
// create the engine and manager, then tick until the callbacks have counted the batch.
std::string SlotList(int count) {
    std::string json = R"({"message":"Slots fetched","slotes":[)";
    for (int i = 0; i < count; ++i) {
        if (i) json += ',';
        // Numbers are spliced in as text, so the fee's fraction is the literal .5 that follows.
        // For i = 0 the row has poolPrice 18, entryFee 10.5, player 2 and currentPlayers 0.
        json += R"({"_id":"65f0c0ffee)" + std::to_string(1000 + i) + R"(","poolPrice":)" +
                std::to_string(18 * (i + 1)) + R"(,"entryFee":)" + std::to_string(10 * (i + 1)) +
                R"(.5,"player":)" + std::to_string(2 + i % 3) + R"(,"currentPlayers":)" +
                std::to_string(i % 4) + R"(,"text":"Table )" + std::to_string(i) +
                R"(","waitTime":30,"gameTime":8,"gameId":"g)" + std::to_string(i) +
                R"(","gameMode":"classic","nextStartTime":"2025-03-05T14:30:00.000Z","__v":0})";
    }
    return json + "]}";
}

// Splits the rows between the two lists, with an odd one going to withdrawals: 1000 gives 500 and
// 500, while 7 would give 3 and 4. Both lists number their ids from 100000, so ids repeat across
// them.
std::string History(int rows) {
    auto list = [](int n, const char* type) {
        std::string out = "[";
        for (int i = 0; i < n; ++i) {
            if (i) out += ',';
            // Every third row from the first is pending (i = 0, 3, 6) and the others are approved,
            // so both status texts occur.
            out += R"({"_id":"66a1b2c3d4e5f6)" + std::to_string(100000 + i) + R"(","type":")" + type +
                   R"(","amount":)" + std::to_string(100 + i) + R"(.25,"status":")" +
                   (i % 3 ? "approved" : "pending") +
                   R"(","date":"2025-03-05T14:30:00.000Z","description":"UPI transfer ref 4471)" +
                   std::to_string(i) + R"("})";
        }
        return out + "]";
    };
    return R"({"success":true,"deposits":)" + list(rows / 2, "deposit") + R"(,"withdrawals":)" +
           list(rows - rows / 2, "withdrawal") + "}";
}

const char* PROFILE = R"({"_id":"65f0","userName":"Asha","phoneNumber":"9876543210","email":"a@x.in",
    "about":"hi","amount":120.75,"depositAmount":50,"coins":3,"totalPlayGame":12,"totalWinGame":5,
    "refferCode":"ASHA10","refferBy":"RAVI5","refCount":2,"kycStatus":"pending","isKyc":false,
    "isVerified":true,"googleLinked":true,"mobileLinked":true,"followersCount":4,"followingCount":9,
    "friendsCount":1,"isSocialMode":false,"isAdvancedDice":1,"message":"ok",
    "personalInfo":{"firstName":"Asha","lastName":"K","gender":"female"},"withdrawalStatus":{"pending":false}})";

// T picks the record type and must be named by the caller, since it cannot be deduced from the
// arguments. The record lives inside the loop, so its destruction is timed along with the reading.
template <class T>
void Map(benchmark::State& state, const std::string& json) {
    engine::Log::SetEcho(false);
    for (auto _ : state) {
        auto record = engine::ReadRecord<T>(json);
        // Without this the compiler could drop work whose result is not used.
        benchmark::DoNotOptimize(record);
    }
    // Lets the report show bytes per second: 10 iterations over a 2,000-byte reply count as 20,000
    // bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

void BM_MapSlotList200(benchmark::State& state) {
    Map<SlotListResponse>(state, SlotList(200));
}
BENCHMARK(BM_MapSlotList200)->Unit(benchmark::kMicrosecond);

void BM_MapHistory1000(benchmark::State& state) {
    Map<TransactionHistoryResponse>(state, History(1000));
}
BENCHMARK(BM_MapHistory1000)->Unit(benchmark::kMicrosecond);

void BM_MapProfile(benchmark::State& state) {
    Map<User>(state, PROFILE);
}
BENCHMARK(BM_MapProfile)->Unit(benchmark::kMicrosecond);

// Counts the replies of the requests its routines sent.
struct Caller : engine::Component {
    int done = 0;
    int failed = 0;
};

void BM_HundredConcurrentLoopbackGets(benchmark::State& state) {
    engine::Log::SetEcho(false);
    engine::Prefs::OpenInMemory();
    ruvi_test::TestHttpServer server(128);
    server.Reply("GET", "/api/v1/app/online-stats", 200,
                 R"({"success":true,"stats":{"onlinePlayers":1520,"activeGames":37}})");
    if (!server.Start()) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    // Starts from the current settings so that just the backend URL changes.
    engine::Settings settings = engine::Settings::Current();
    settings.backendUrl = server.Url();
    engine::Settings::Install(settings);

    // Declared after the server, so it is destroyed first, while the server object still exists.
    engine::Engine eng;
    auto* nm = eng.CreateObject("NetworkManager")->AddComponent<NetworkManager>();
    nm->authToken = "bench-token-0123456789";
    auto* caller = eng.CreateObject("Caller")->AddComponent<Caller>();
    constexpr int REQUESTS = 100;
    int64_t frames = 0;
    for (auto _ : state) {
        // The counters belong to one batch; left over from the last one, they would end the wait
        // below at once.
        caller->done = caller->failed = 0;
        for (int i = 0; i < REQUESTS; ++i)
            caller->StartRoutine(nm->GetRequest(
                "/api/v1/app/online-stats", [caller](const std::string&) { ++caller->done; },
                [caller](const std::string&) { ++caller->failed; }));
        // The virtual clock stands still here, so the requests' own time-out cannot fire.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Failures count as completions here, so 95 replies and 5 errors end the wait at 100
        // instead of running to the limit.
        while (caller->done + caller->failed < REQUESTS && std::chrono::steady_clock::now() < limit) {
            eng.Tick();
            ++frames;
        }
        // Catches both a failed request and the 30-second limit.
        if (caller->done < REQUESTS) {
            state.SkipWithError("a request failed or never completed");
            break;
        }
    }
    // Average ticks needed per batch: 300 ticks over 100 batches give 3.
    state.counters["frames/batch"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}
// Real time is reported because waiting on the loopback connection uses little CPU time.
BENCHMARK(BM_HundredConcurrentLoopbackGets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
