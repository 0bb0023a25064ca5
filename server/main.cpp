// ruvi-server: the game server and the REST backend on one listener (or either alone), and
// the few store commands an operator needs.
#include "admin/admin.h"
#include "backend/routes.h"
#include "backend/sms_gateway.h"
#include "backend/wallet_routes.h"
#include "directory/redis_directory.h"
#include "net/game_server.h"
#include "store/postgres_store.h"
#include "store/sql_accounts.h"
#include "store/sqlite_store.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Printed to stdout by --help, and to stderr by Fail after its reason. The defaults quoted here
// are typed by hand, so a change to port 3000, "ruvi:", 10000 or 30000 in main has to be repeated
// in this text.
constexpr const char* USAGE = R"(usage:
  ruvi-server [--role all|backend|game] [--port N] [--host ADDRESS] [--data-dir DIR] [--threads N]
              [--tls-cert FILE --tls-key FILE] [--redis HOST:PORT [--redis-prefix PREFIX]] [--dev-sms]
      serve the REST backend and the game's WebSocket on one listener (all, the default), or
      only one of them; port 0 (the default is 3000) picks a free port, and the log names it.
      With a certificate chain and its key (PEM) the listener speaks TLS (https and wss).
      Operator settings (maintenance, forced update, banners, ...) live in DIR/backend.json.
      With --redis, the queues, rooms and presence are shared with the other processes on
      that Redis (keys start with PREFIX, default "ruvi:"; RUVI_REDIS_PASSWORD, if set, is
      sent with AUTH). --beat-ms N (default 10000) is how often the process tells the
      directory it is alive, --alive-ms N (default 30000) how long a process counts as alive
      after its last beat: a stopped process's rooms and rounds are taken over after that.
      --bot-ms N (default 1200) is how long a server bot takes to roll, and again to move.
      Sign-in codes go to the SMS gateway that DIR/backend.json's "sms" names (its secret
      from the environment variable "secretEnv" names, RUVI_SMS_SECRET by default); without
      one, sendOtp answers 503. --dev-sms writes them to this log instead, for development.
  ruvi-server users add NAME [--balance RUPEES] [--advanced-dice] [--data-dir DIR]
      make a user; prints its id and its token (shown this once, kept only as a hash)
  ruvi-server slots [--data-dir DIR]
      list the tables players can join
  ruvi-server admin COMMAND... [--data-dir DIR]
      the operator's commands; `ruvi-server admin help` lists them
The store is DIR/server.sqlite; DIR defaults to the app's data directory. Any command takes
--store URL|FILE for another one: postgresql://user@host:port/database (the password from
PGPASSWORD or a passfile, never in the URL) or an SQLite file.
)";

// An XDG_DATA_HOME that is empty or relative is passed over, then HOME is used if it is not empty,
// and last the current directory. Nothing is created here: main does that once the options are
// read, since --data-dir may replace this value.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return (std::filesystem::path(xdg) / "ruvi").string();
    if (const char* home = std::getenv("HOME"); home && home[0])
        return (std::filesystem::path(home) / ".local" / "share" / "ruvi").string();
    return ".";
}

// "12", "12.5" or "12.50" rupees as paise.
std::optional<long long> ParseRupees(const std::string& text) {
    // The first dot splits the amount. Without one, find gives npos and substr takes the whole
    // text as rupees. "12." is accepted as 12 rupees, ".5" is refused for its empty whole part,
    // and "1.234" for its three decimals.
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || frac.size() > 2) return std::nullopt;
    // Padding on the right makes one decimal count tenths: "12.5" gives "50" and so 1250 paise,
    // where a bare 5 would have given 1205. No decimals become "00".
    frac.resize(2, '0');
    auto number = [](const std::string& s) -> std::optional<long long> {
        long long v = 0;
        // from_chars stops at the first character it cannot use without calling that an error, so
        // the end pointer is compared too: "12x" would otherwise pass as 12. It also takes no
        // leading space or plus sign.
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
        return v;
    };
    const auto w = number(whole), f = number(frac);
    if (!w || !f) return std::nullopt;
    return *w * 100 + *f;
}

// The whole text must be one decimal number, and both bounds are included. Empty text, trailing
// characters, a number too large for int and one outside lo to hi all give nullopt, which the
// callers turn into their own message.
std::optional<int> ParseInt(const std::string& text, int lo, int hi) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

std::unique_ptr<server::store::SqlStore> OpenStore(const std::string& at, const std::string& dataDir) {
    // Only these two prefixes select PostgreSQL. Any other text is taken as the path of an SQLite
    // file, and an empty one means server.sqlite in the data directory.
    if (at.rfind("postgresql://", 0) == 0 || at.rfind("postgres://", 0) == 0)
        return std::make_unique<server::store::PostgresStore>(at);
    // A file outside the data directory is readable by its owner alone all the same.
    const mode_t was = ::umask(077);
    // The mask strips the group and other bits from files created while the store opens (0666
    // becomes 0600); a file that exists keeps its mode. The mask belongs to the whole process, so
    // this has to run before the server's threads start.
    auto store = std::make_unique<server::store::SqliteStore>(
        at.empty() ? (std::filesystem::path(dataDir) / "server.sqlite").string() : at);
    ::umask(was);
    return store;
}

// Said loudly: with --dev-sms anyone who reads this log can sign in as any player.
void SayWhereCodesGo(bool devSms, server::backend::GatewaySmsSender& gateway) {
    // The flag is tested first, as in main's choice of sender: with --dev-sms a configured gateway
    // is not used, so it is not announced either.
    if (devSms) {
        std::cerr << "[Backend] ****************************************************************\n"
                     "[Backend] WARNING: --dev-sms: sign-in codes are written to this log\n"
                     "[Backend] (\"OTP for <phone>: <code>\") and sent to no phone. Whoever reads the\n"
                     "[Backend] log can sign in as any player. For development only.\n"
                     "[Backend] ****************************************************************"
                  << std::endl;
        return;
    }
    const std::string at = gateway.Gateway();
    if (at.empty())
        std::cerr
            << "[Backend] no SMS gateway is set (\"sms\" in backend.json): sign-in codes cannot be sent "
               "and sendOtp answers 503; --dev-sms writes them to this log instead, for development"
            << std::endl;
    else
        std::cerr << "[Backend] sign-in codes go to the SMS gateway at " << at << std::endl;
}

// Returns the exit status so that main can write "return Fail(...)". Status 2 means the command
// line or data directory was refused; exceptions caught at the end of main give 1, without the
// usage text.
int Fail(const std::string& why) {
    std::cerr << "ruvi-server: " << why << "\n" << USAGE;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dataDir = DefaultDataDir();
    std::string storeAt; // empty: DIR/server.sqlite
    // These stay in main until all options are read, because the server and the Redis directory
    // both need the beat, and the two can only be compared once both are final.
    int beatMs = 10000, aliveMs = 30000;
    server::net::ServerOptions options;
    options.port = 3000; // the app's default backend address is http://127.0.0.1:3000
    std::string role = "all";
    // In paise, as ParseRupees returns it: "--balance 12.50" puts 1250 here.
    long long balance = 0;
    bool advancedDice = false;
    bool devSms = false;
    std::optional<server::directory::RedisOptions> redis;
    std::string redisPrefix = "ruvi:";
    std::vector<std::string> words;
    // Options and command words may come in any order, and a repeated option keeps its last value.
    // A wrong option returns from inside this loop, before the data directory or the store is
    // touched.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so that the loop does not read
        // it again as an option or a word. At the end of the line it gives nullopt. The reference
        // a still names the option afterwards, which the error messages rely on.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        } else if (a == "--port") {
            const auto v = value();
            const auto port = v ? ParseInt(*v, 0, 65535) : std::nullopt;
            if (!port) return Fail("--port needs a number 0 to 65535");
            options.port = static_cast<uint16_t>(*port);
        } else if (a == "--host") {
            const auto v = value();
            if (!v) return Fail("--host needs an address");
            options.host = *v;
        } else if (a == "--store") {
            const auto v = value();
            if (!v || v->empty()) return Fail("--store needs a postgresql:// URL or a file");
            storeAt = *v;
        } else if (a == "--data-dir") {
            const auto v = value();
            if (!v) return Fail("--data-dir needs a directory");
            dataDir = *v;
        } else if (a == "--threads") {
            const auto v = value();
            const auto n = v ? ParseInt(*v, 1, 256) : std::nullopt;
            if (!n) return Fail("--threads needs a number 1 to 256");
            options.threads = *n;
        } else if (a == "--redis") {
            const auto v = value();
            // The last colon splits host from port, so a host may hold colons itself: "::1:6379"
            // gives "::1" and 6379. A missing value leaves colon at npos and port empty, so Fail
            // returns before v is read below.
            const size_t colon = v ? v->rfind(':') : std::string::npos;
            const auto port =
                colon == std::string::npos ? std::nullopt : ParseInt(v->substr(colon + 1), 1, 65535);
            if (!port || colon == 0) return Fail("--redis needs HOST:PORT");
            redis.emplace();
            redis->host = v->substr(0, colon);
            redis->port = *port;
        } else if (a == "--bot-ms") {
            const auto v = value();
            const auto n = v ? ParseInt(*v, 0, 60'000) : std::nullopt;
            if (!n) return Fail("--bot-ms needs milliseconds, 0 to 60000");
            options.timing.botRollMs = options.timing.botMoveMs = *n;
        } else if (a == "--beat-ms" || a == "--alive-ms") {
            const auto v = value();
            const auto n = v ? ParseInt(*v, 50, 3'600'000) : std::nullopt;
            if (!n) return Fail(a + " needs milliseconds, 50 to 3600000");
            (a == "--beat-ms" ? beatMs : aliveMs) = *n;
        } else if (a == "--redis-prefix") {
            const auto v = value();
            if (!v || v->empty()) return Fail("--redis-prefix needs a prefix");
            redisPrefix = *v;
        } else if (a == "--role") {
            const auto v = value();
            if (!v || (*v != "all" && *v != "backend" && *v != "game"))
                return Fail("--role needs all, backend or game");
            role = *v;
        } else if (a == "--tls-cert" || a == "--tls-key") {
            const auto v = value();
            if (!v) return Fail(a + " needs a file");
            (a == "--tls-cert" ? options.tlsCertFile : options.tlsKeyFile) = *v;
        } else if (a == "--balance") {
            const auto v = value();
            const auto b = v ? ParseRupees(*v) : std::nullopt;
            if (!b) return Fail("--balance needs an amount in rupees such as 100 or 12.50");
            balance = *b;
        } else if (a == "--advanced-dice") {
            advancedDice = true;
        } else if (a == "--dev-sms") {
            devSms = true;
        } else if (a.rfind("--", 0) == 0) {
            // Only a double dash marks an unknown option. Something like "-x" is collected as a
            // word and judged with the commands further down.
            return Fail("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }

    std::error_code ec;
    // Makes missing parents as well. A directory that already exists is no error, hence the test
    // of ec and not of the returned bool. This runs for every command, even with a PostgreSQL
    // store, because backend.json lives here too.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return Fail("cannot make " + dataDir + ": " + ec.message());
    ::chmod(dataDir.c_str(), 0700);
    try {
        // Declared first in this block, so it is destroyed last: the accounts, the routes' context
        // and the game server all hold references or pointers to this store.
        const auto opened = OpenStore(storeAt, dataDir);
        server::store::SqlStore& store = *opened;
        // The word count must match exactly: "users add" without a name falls through to the
        // "unknown command" answer below.
        if (words.size() == 3 && words[0] == "users" && words[1] == "add") {
            const auto u = store.AddUser(words[2], balance, advancedDice);
            std::cout << u.user.id << " " << u.token << "\n";
            return 0;
        }
        if (words.size() == 1 && words[0] == "slots") {
            for (const auto& s : store.Slots()) {
                std::cout << s.id << " mode=" << s.gameMode << " players=" << s.players
                          << " fee=" << s.entryFee << " prizes=";
                for (size_t i = 0; i < s.prizes.size(); ++i)
                    std::cout << (i ? "," : "") << s.prizes[i];
                std::cout << "\n";
            }
            return 0;
        }
        if (!words.empty() && words[0] == "admin") {
            server::admin::AdminCall call{store, dataDir, std::cout, std::cerr};
            return server::admin::RunAdmin({words.begin() + 1, words.end()}, call);
        }
        if (!words.empty()) return Fail("unknown command " + words[0]);

        // True when exactly one of the two is given. GameServer::Start makes the same test but
        // throws; catching it here gives the usage text and status 2.
        if (options.tlsCertFile.empty() != options.tlsKeyFile.empty())
            return Fail("--tls-cert and --tls-key go together");
        namespace backend = server::backend;
        backend::SettingsFile settings(std::filesystem::path(dataDir) / "backend.json",
                                       [](const std::string& line) { std::cerr << line << std::endl; });
        server::store::SqlAccounts accounts(store.Database());
        const auto log = [](const std::string& line) { std::cerr << line << std::endl; };
        backend::LogSmsSender devSender(log);
        backend::GatewaySmsSender gatewaySender(settings, log);
        backend::BackendContext context;
        context.store = &store;
        context.accounts = &accounts;
        // The cast is needed because pointers to two different senders have no common type; with
        // one turned into the base pointer, the other converts by itself.
        context.sms = devSms ? static_cast<backend::SmsSender*>(&devSender) : &gatewaySender;
        context.settings = &settings;
        context.dataDir = dataDir;
        backend::Router router(backend::RouterLimits{backend::MAX_UPLOAD_BODY_BYTES});
        server::net::GameServer* game = nullptr; // set before the listener starts
        // The routes are built before the server, which in turn needs the router in its options.
        // Capturing the pointer by reference breaks that circle: until it is set these answer zero
        // or empty. Online players are counted over the shared directory, but active games are
        // this process's rooms alone.
        context.presence.onlinePlayers = [&game] { return game ? game->OnlinePlayers() : 0; };
        context.presence.activeGames = [&game] { return game ? static_cast<int>(game->RoomCount()) : 0; };
        context.presence.waitingPerSlot = [&game] {
            return game ? game->WaitingPerSlot() : std::map<std::string, int>{};
        };
        backend::AddBackendRoutes(router, context);
        options.serveGame = role != "backend";
        options.beatMs = beatMs;
        // A process whose beats came no sooner than its time to live would look stopped between
        // them: with a beat of 10000 and 5000 alive, other processes could take its rooms over for
        // half of the time.
        if (aliveMs <= beatMs) return Fail("--alive-ms must be longer than --beat-ms");
        // "all" sets both the game and the router, "backend" only the router, and "game" leaves
        // the router null, so that paths other than the game's get a 404.
        if (role != "game") options.router = &router;
        // Maintenance closes the game to new matches and fees too; running matches go on.
        options.maintenance = [&settings] {
            if (!settings.Flag({"maintenance", "enabled"})) return std::string();
            const std::string message = settings.Text({"maintenance", "message"});
            // An empty string tells the server that no maintenance is on, so a flag set without a
            // message needs this standard text to close the game at all.
            return message.empty() ? std::string("The game is under maintenance. Please try again later.")
                                   : message;
        };
        std::unique_ptr<server::directory::RedisDirectory> directory;
        if (redis) {
            // Copied only now because --redis-prefix may come before --redis on the command line,
            // when there are no Redis options yet to hold it.
            redis->prefix = redisPrefix;
            if (const char* password = std::getenv("RUVI_REDIS_PASSWORD")) redis->password = password;
            redis->log = [](const std::string& line) { std::cerr << line << std::endl; };
            redis->timing.beatMs = beatMs;
            redis->timing.aliveMs = aliveMs;
            directory = std::make_unique<server::directory::RedisDirectory>(*redis);
            // The server keeps this raw pointer, so the directory is declared before it and
            // outlives it. Without --redis it stays null and the server makes its own in-memory
            // directory.
            options.directory = directory.get();
            std::cerr << "[Server] directory on Redis at " << redis->host << ":" << redis->port
                      << " as process " << directory->Process() << std::endl;
        }
        // Caught from before the listener is announced: a stop asked for as soon as the log says
        // where it listens still journals the matches and closes every connection.
        boost::asio::io_context signals;
        boost::asio::signal_set set(signals, SIGINT, SIGTERM);
        // Takes its own copy of the options, so they must be complete by this line. Declared after
        // all it points to, it is destroyed first, and its destructor stops the threads that use
        // them.
        server::net::GameServer gameServer(store, options);
        game = &gameServer;
        // From here on other threads serve requests and may call the presence functions, which is
        // why game is set before. The result is the port actually bound, needed when port 0 was
        // asked for. An address in use throws and ends in status 1.
        const uint16_t port = gameServer.Start();
        if (role != "game") SayWhereCodesGo(devSms, gatewaySender);
        context.SetListenerUrl(std::string(options.tlsCertFile.empty() ? "http://" : "https://") +
                               options.host + ":" + std::to_string(port));
        // A signal that came since the set was made is queued and delivered to this wait. The
        // handler does not wait again, so run() returns after one signal; the set stays
        // registered, so a second signal does not cut the shutdown short.
        set.async_wait([](const boost::system::error_code&, int sig) {
            std::cerr << "[Server] " << (sig == SIGINT ? "SIGINT" : "SIGTERM") << ": shutting down"
                      << std::endl;
        });
        signals.run();
        // Called from the main thread because Stop joins the server's threads and could not do
        // that from one of them. The destructor calls it again, which then returns at once as no
        // threads are left.
        gameServer.Stop();
        std::cerr << "[Server] stopped" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "ruvi-server: " << e.what() << std::endl;
        return 1;
    }
}
