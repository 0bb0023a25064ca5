// The game server under load: the server runs in this process on a free loopback port with
// an SQLite store in a temporary directory, and scripted players connect over real WebSockets,
// queue at a four-player table, confirm, and play their matches to the end. One line per
// figure: frames per second, turn latency, CPU time per match, peak memory, matches, errors.
//   bench_server [--connections N] [--client-threads N] [--server-threads N] [--slot ID]
//                [--timeout SECONDS] [--rate-limit] [--delayed-ack]
//                [--memory-store] [--verbose]
#include "load_client.h"
#include "net/game_server.h"
#include "store/sqlite_store.h"
#include "timed_store.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* USAGE =
    "usage: bench_server [--connections N] [--client-threads N] [--server-threads N] [--slot ID]\n"
    "                    [--timeout SECONDS] [--rate-limit] [--delayed-ack]\n"
    "                    [--memory-store] [--verbose]\n"
    "  --connections N     players, a whole number of matches at the table (default 1000)\n"
    "  --client-threads N  threads that run the players' connections (default 4)\n"
    "  --server-threads N  the game server's I/O threads (default 4)\n"
    "  --slot ID           the table (default classic-4-10, four players)\n"
    "  --timeout SECONDS   give up on players still playing after this long (default 300)\n"
    "  --rate-limit        keep the server's per-connection frame limit (the bots play far faster\n"
    "                      than people, so by default the limit is lifted)\n"
    "  --delayed-ack       let the clients delay their ACKs as TCP does by default (the server's\n"
    "                      sockets use Nagle's algorithm, so its back-to-back frames then wait)\n"
    "  --memory-store      keep the store in memory instead of a file (what the disk costs)\n"
    "  --verbose           frames by event, and the server's log lines that are not routine\n";

// The defaults here are repeated by hand in USAGE, so a change to one needs the same change in the
// other.
struct Options {
    int connections = 1000;
    int clientThreads = 4;
    int serverThreads = 4;
    std::string slot = "classic-4-10";
    int timeoutSeconds = 300;
    bool rateLimit = false;
    bool verbose = false;
    bool delayedAck = false;
    bool memoryStore = false;
};

// Accepts text only if strtol consumes all of it and the value lies in lo..hi. "12x" leaves end on
// the x and yields nothing, as does an empty string; a number too large for long saturates and
// then fails the range check.
std::optional<int> Number(const char* text, int lo, int hi) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < lo || v > hi) return std::nullopt;
    return static_cast<int>(v);
}

// Returns nothing for an unknown flag or a missing or bad value, which main answers with the usage
// text. When an option is given twice, the later one wins.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the value and moves i past it. It sits behind && in the
        // conditions below, so it runs only once the flag's name has matched; otherwise each
        // comparison would swallow an argument.
        auto number = [&](int lo, int hi) -> std::optional<int> {
            return i + 1 < argc ? Number(argv[++i], lo, hi) : std::nullopt;
        };
        std::optional<int> n;
        if (a == "--connections" && (n = number(1, 100000))) {
            o.connections = *n;
        } else if (a == "--client-threads" && (n = number(1, 256))) {
            o.clientThreads = *n;
        } else if (a == "--server-threads" && (n = number(1, 256))) {
            o.serverThreads = *n;
        } else if (a == "--timeout" && (n = number(1, 86400))) {
            o.timeoutSeconds = *n;
        } else if (a == "--slot" && i + 1 < argc) {
            o.slot = argv[++i];
        } else if (a == "--rate-limit") {
            o.rateLimit = true;
        } else if (a == "--memory-store") {
            o.memoryStore = true;
        } else if (a == "--delayed-ack") {
            o.delayedAck = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a.rfind("--benchmark_", 0) == 0) {
            // `./ruvi bench` hands every program the Google Benchmark flags; none apply here.
        } else {
            // A known flag whose value is missing or out of range also ends here, because its
            // condition fails and no later name matches.
            return std::nullopt;
        }
    }
    return o;
}

// Room for every connection twice over (both ends live in this process), and the store.
void RaiseOpenFileLimit(int connections) {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    // 1000 connections ask for 2256 descriptors: 2000 sockets and 256 for everything else.
    const rlim_t want = static_cast<rlim_t>(connections) * 2 + 256;
    if (r.rlim_cur >= want) return;
    // An unprivileged process may raise its soft limit no further than the hard one. If that is
    // still too low, the run goes on after a warning.
    r.rlim_cur = std::min(want, r.rlim_max);
    setrlimit(RLIMIT_NOFILE, &r);
    if (r.rlim_cur < want)
        std::fprintf(stderr, "bench_server: only %llu open files allowed, %llu wanted\n",
                     static_cast<unsigned long long>(r.rlim_cur), static_cast<unsigned long long>(want));
}

// User and system time summed over all threads of the process, so the difference of two readings
// can exceed the wall time between them and covers clients and server alike.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A "VmHWM:" or "VmRSS:" line of /proc/self/status in MiB.
double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel gives these values in kB. strtod skips the blanks after the key and stops at the
    // unit, so "VmRSS:   20480 kB" becomes 20.0.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + std::strlen(key), nullptr) / 1024.0;
    // Without /proc or without the key the figure is reported as 0 and the run is not failed for
    // it.
    return 0;
}

// Takes microseconds and returns milliseconds by nearest rank, without interpolation. The caller's
// vector is left sorted, so its arrival order is lost; an empty one gives 0.
double Percentile(std::vector<uint32_t>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // With five samples p50 gives 0.5 * 4 + 0.5 = 2.5, cut to index 2, the middle one; p99 gives
    // 4.46, cut to index 4, the largest.
    const size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(rank, v.size() - 1)] / 1000.0;
}

// The server's log: counted, and the lines that are not a routine step of a match kept.
struct LogSink {
    // Held for the whole of Line, since the server may log from several threads. main reads the
    // fields without it, but only after gameServer.Stop().
    std::mutex mutex;
    uint64_t lines = 0;
    uint64_t unusual = 0;
    // Holds the first 20 unusual lines, so a server that logs an error per frame cannot fill
    // memory and distort the peak figure; unusual still counts the rest.
    std::vector<std::string> samples;

    void Line(const std::string& line) {
        // Fragments looked for anywhere in a line. If the server's wording changes, its lines
        // count as unusual, which shows up with --verbose but does not alter the exit status.
        static constexpr const char* ROUTINE[] = {
            " connected as ", ") disconnected", " waits at ",    "match found at ", "] started with ",
            "] won by ",      "] prize ",       "listening on ", "] journalled ",   " skipped the turn"};
        std::lock_guard lock(mutex);
        ++lines;
        for (const char* r : ROUTINE)
            if (line.find(r) != std::string::npos) return;
        ++unusual;
        if (samples.size() < 20) samples.push_back(line);
    }
};

// Owns a fresh directory and deletes it with its contents when it goes out of scope. Path() is
// empty if the directory could not be made, so check it before use.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp writes the chosen name over the X characters in place, which is why the pattern
        // is a mutable string. An empty TMPDIR counts as unset.
        std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/bench_server-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code reports failure through ec, where the other would throw
        // out of a destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same directory a second time, perhaps while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace

// Exits with 0 when every match finished without errors, 1 when the run failed or could not be set
// up, and 2 when the options or the table cannot be used.
int main(int argc, char** argv) {
    const auto parsed = ParseOptions(argc, argv);
    if (!parsed) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const Options o = *parsed;
    RaiseOpenFileLimit(o.connections);
    // Declared before the store so that it is destroyed after it: the database is closed before
    // its directory is removed.
    TempDir dir;
    if (dir.Path().empty()) {
        std::fprintf(stderr, "bench_server: cannot make a temporary directory\n");
        return 1;
    }
    ::umask(077);
    // Opened after the umask is set, so the database file it creates is not readable by other
    // users.
    server::store::SqliteStore sqlite(o.memoryStore ? std::string(":memory:")
                                                    : dir.Path() + "/server.sqlite");
    // The server gets this wrapper, so its store calls are timed; the final balance check reads
    // sqlite directly.
    load::TimedStore store(sqlite);
    const auto slot = store.SlotById(o.slot);
    if (!slot) {
        std::fprintf(stderr, "bench_server: no table %s in the store\n", o.slot.c_str());
        return 2;
    }
    if (slot->gameMode.find("mania") != std::string::npos) {
        std::fprintf(stderr, "bench_server: the players do not play Mania tables\n");
        return 2;
    }
    // Leftover players would wait for a table that never fills until the timeout. At a four-player
    // table 1000 connections make 250 matches, while 1002 would strand two.
    if (o.connections % slot->players != 0) {
        std::fprintf(stderr, "bench_server: %d connections do not fill %d-player matches\n", o.connections,
                     slot->players);
        return 2;
    }
    const int matches = o.connections / slot->players;

    // Every player can pay ten entry fees; the money is checked once the matches are over.
    const server::store::Minor balance = std::max<server::store::Minor>(slot->entryFee * 10, 10000);
    // Keeps each id with its token: the players connect with these accounts, and the ids serve
    // again for the balance check at the end.
    std::vector<load::Account> accounts;
    accounts.reserve(static_cast<size_t>(o.connections));
    for (int i = 0; i < o.connections; ++i) {
        const auto u = store.AddUser("bot" + std::to_string(i + 1), balance, false);
        accounts.push_back({u.user.id, u.token});
    }

    // The server's log callback holds a reference to this object, so it must be declared before
    // gameServer and outlive it.
    LogSink log;
    server::net::ServerOptions so;
    so.host = "127.0.0.1";
    // Port 0 lets the system pick a free one; Start returns the number the clients need.
    so.port = 0;
    so.threads = o.serverThreads;
    if (!o.rateLimit) {
        so.framesPerSecond = 1e9;
        so.burstFrames = 1e9;
    }
    so.log = [&log](const std::string& line) { log.Line(line); };
    // Drops the calls made for set-up, such as one AddUser per player, from the store figures. It
    // has to come before the server starts making calls of its own.
    store.Reset();
    server::net::GameServer gameServer(store, so);
    const uint16_t port = gameServer.Start();

    load::Table table;
    table.slotId = slot->id;
    table.players = slot->players;
    table.gameMode = slot->gameMode;
    load::ClientOptions co;
    co.host = so.host;
    co.port = port;
    co.path = so.path;
    co.threads = o.clientThreads;
    co.timeout = std::chrono::seconds(o.timeoutSeconds);
    co.quickAck = !o.delayedAck;

    // Taken with the store filled and the server already listening, so the growth up to the peak
    // comes from the run itself.
    const double rssBefore = StatusMiB("VmRSS:");
    const double cpuBefore = ProcessCpuSeconds();
    load::ClientRun run = load::RunPlayers(accounts, table, co);
    // Read before Stop, so shutting the server down is not charged to the matches.
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double hwm = StatusMiB("VmHWM:");
    // Counted while the server is still up; a room that remains here is a match its players never
    // saw through, and it becomes an error below.
    const size_t roomsLeft = gameServer.RoomCount();
    gameServer.Stop();
    // Copied once the server has stopped, so the totals and the per-call lines printed later agree
    // with each other.
    std::array<load::TimedStore::Figure, load::TimedStore::CALLS> storeCalls;
    for (int c = 0; c < load::TimedStore::CALLS; ++c)
        storeCalls[c] = store.Of(static_cast<load::TimedStore::Call>(c));

    // A reference, so the errors found below join those the players reported and count towards the
    // exit status.
    load::BotStats& s = run.stats;
    // Each player of a match records the room it saw won, so a finished four-player match is
    // listed four times and the set reduces it to one.
    const std::set<std::string> rooms(s.roomsWon.begin(), s.roomsWon.end());
    const int finished = static_cast<int>(rooms.size());
    const int started =
        static_cast<int>(std::set<std::string>(s.roomsStarted.begin(), s.roomsStarted.end()).size());
    // The guard keeps a clean run from gaining an entry with a count of zero, which would be
    // printed.
    if (roomsLeft > 0) s.errors["rooms still running on the server"] += roomsLeft;
    // Every started match took its fees once, every finished one paid its prizes once.
    server::store::Minor total = 0;
    for (const load::Account& a : accounts)
        total += sqlite.Balance(a.userId).value_or(0);
    // For example, four players with 10000 each, a fee of 500 and a prize pool of 1800 must hold
    // 40000 - 2000 + 1800 = 39800 after one finished match. One that started but did not finish
    // lowers the sum by its fees alone.
    const server::store::Minor expected =
        balance * o.connections - started * slot->entryFee * slot->players + finished * slot->PrizePool();
    // A mismatch counts as one error however large it is; the text carries both sums.
    if (total != expected)
        s.errors["balances sum to " + std::to_string(total) + " paise, not " + std::to_string(expected)] += 1;

    uint64_t errors = 0;
    for (const auto& [what, n] : s.errors)
        errors += n;
    // Keeps the rates below finite if the run ended at once.
    const double wall = std::max(run.wallSeconds, 1e-9);
    // The standard allows 0 here when the number of cores is unknown.
    const auto cores = std::thread::hardware_concurrency();
    std::printf(
        "bench_server: %d connections in %d %d-player matches at %s; server threads %d, client threads "
        "%d, %u cores\n",
        o.connections, matches, slot->players, slot->id.c_str(), o.serverThreads, o.clientThreads, cores);
    std::printf(
        "frames per second: server-sent %.0f/s (%llu frames, %.1f MiB), client-sent %.0f/s (%llu frames) "
        "over %.2f s\n",
        s.framesIn / wall, static_cast<unsigned long long>(s.framesIn), s.bytesIn / 1048576.0,
        s.framesOut / wall, static_cast<unsigned long long>(s.framesOut), wall);
    const size_t turns = s.turnMicros.size(), rolls = s.rollMicros.size();
    // Both calls sort the same vector, so it does not matter which argument is evaluated first.
    std::printf("turn latency: p50 %.3f ms, p99 %.3f ms over %zu turns (the mover's \"your-turn\" to its "
                "\"pawns-updated\", or to the next \"your-turn\" after a skip)\n",
                Percentile(s.turnMicros, 50), Percentile(s.turnMicros, 99), turns);
    std::printf("roll round trip: p50 %.3f ms, p99 %.3f ms over %zu rolls (\"roll-dice\" to the mover's "
                "\"dice-roll\")\n",
                Percentile(s.rollMicros, 50), Percentile(s.rollMicros, 99), rolls);
    std::printf(
        "matchmaking: \"match-found\" p50 %.1f ms, p99 %.1f ms; \"game-start\" p50 %.1f ms, p99 %.1f ms "
        "after the connection began\n",
        Percentile(s.matchFoundMicros, 50), Percentile(s.matchFoundMicros, 99),
        Percentile(s.gameStartMicros, 50), Percentile(s.gameStartMicros, 99));
    // With 8 s of CPU over 250 matches this prints 32 ms; if the client threads used 3 s of it, 5
    // s are left for the server and the rest. No finished match prints 0 where the division would
    // fail.
    std::printf("cpu per match: %.2f ms (process %.2f s user+system over %d matches; client threads %.2f s, "
                "server and the rest %.2f s)\n",
                finished ? cpu * 1000.0 / finished : 0.0, cpu, finished, run.cpuSeconds,
                cpu - run.cpuSeconds);
    std::printf(
        "server rss peak: %.1f MiB (VmHWM of the whole process, clients included; %.1f MiB before the "
        "players connected)\n",
        hwm, rssBefore);
    {
        // The seconds are summed across threads and may exceed the wall time: 12 s of calls in a
        // 10 s run print as 1.2 s per second, or 1.2 calls in progress on average.
        uint64_t calls = 0;
        double seconds = 0;
        for (const auto& f : storeCalls) {
            calls += f.calls;
            seconds += f.seconds;
        }
        const auto& j = storeCalls[load::TimedStore::JOURNAL];
        std::printf(
            "store: %llu calls taking %.2f s of wall time (lock waits included), %.2f s per second of the "
            "run; Journal %llu calls (%.0f per match), %.2f s, %.0f us each\n",
            static_cast<unsigned long long>(calls), seconds, seconds / wall,
            static_cast<unsigned long long>(j.calls),
            finished ? static_cast<double>(j.calls) / finished : 0.0, j.seconds,
            j.calls ? j.seconds * 1e6 / static_cast<double>(j.calls) : 0.0);
    }
    std::printf("matches finished: %d of %d (moves %llu, captures %llu, skips %llu)\n", finished, matches,
                static_cast<unsigned long long>(s.moves), static_cast<unsigned long long>(s.captures),
                static_cast<unsigned long long>(s.skips));
    std::printf("errors: %llu\n", static_cast<unsigned long long>(errors));
    for (const auto& [what, n] : s.errors)
        std::printf("  %llu x %s\n", static_cast<unsigned long long>(n), what.c_str());
    if (o.verbose) {
        for (const auto& [event, n] : s.eventsIn)
            std::printf("  received %llu x %s\n", static_cast<unsigned long long>(n), event.c_str());
        std::printf("  server log: %llu lines, %llu not routine\n",
                    static_cast<unsigned long long>(log.lines), static_cast<unsigned long long>(log.unusual));
        for (const std::string& line : log.samples)
            std::printf("    %s\n", line.c_str());
        for (int c = 0; c < load::TimedStore::CALLS; ++c)
            if (storeCalls[c].calls)
                std::printf("  store %s: %llu calls, %.3f s\n", load::TimedStore::NAMES[c],
                            static_cast<unsigned long long>(storeCalls[c].calls), storeCalls[c].seconds);
    }
    // Both tests are needed: every match can finish and the balances still be wrong, and a match
    // can be missing from the count without an error entry.
    return finished == matches && errors == 0 ? 0 : 1;
}
