// The account pages' calls as the app makes them, through its own NetworkManager, against the
// real backend (router, store and listener of ruvi-server) on 127.0.0.1: a support ticket
// opened, answered by staff with the admin command and read back with the answer; the game
// history, totals and leaderboard of recorded matches.
#include "backend/network_manager.h"

#include <gtest/gtest.h>

#include "admin/support_commands.h"
#include "backend/api_definitions.h"
#include "backend/routes.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/io/text_format.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "net/game_server.h"
#include "store/sqlite_store.h"
#include "store/support.h"
#include "temp_dir.h"

#include <memory>
#include <sstream>

using namespace engine;

namespace {

const std::string LEADERBOARD_ENDPOINT = "/api/v1/member/getleaderboard";

// A screen of the app: it starts the request routines on itself and keeps what came back.
struct Screen : Component {
    // Both lists fill only through the callbacks below, so their joint size tells whether a
    // request has ended, and which list grew tells how.
    std::vector<std::string> replies;
    std::vector<std::string> errors;
    void Get(const std::string& endpoint) {
        StartRoutine(NetworkManager::Instance->GetRequest(
            endpoint, [this](const std::string& r) { replies.push_back(r); },
            [this](const std::string& e) { errors.push_back(e); }));
    }
    void Post(const std::string& endpoint, const std::string& body) {
        StartRoutine(NetworkManager::Instance->PostRequest(
            endpoint, body, [this](const std::string& r) { replies.push_back(r); },
            [this](const std::string& e) { errors.push_back(e); }));
    }
};

// Runs the real routes and listener in the test's own process, over a SQLite file in a temporary
// directory. The engine is pumped by the test, so a reply arrives only while PumpUntil turns the
// loop.
class AccountPagesBackend : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Prefs::OpenInMemory();
        store = std::make_unique<server::store::SqliteStore>(dir / "server.sqlite");
        settings = std::make_unique<server::backend::SettingsFile>(dir.path / "backend.json",
                                                                   [](const std::string&) {});
        // The context holds plain pointers; the fixture owns the store and the settings and must
        // keep them for as long as the listener can run a route.
        context.store = store.get();
        context.settings = settings.get();
        context.dataDir = dir.path;
        // The backend reads its time from nowMs, which stands still, so timestamps can be compared
        // exactly instead of within a margin.
        context.clock = [this] { return nowMs; };
        context.log = [](const std::string&) {};
        // The routes go into the router before the listener gets its address and starts, so the
        // first request already finds them.
        server::backend::AddBackendRoutes(router, context);
        server::net::ServerOptions o;
        // Port 0 lets the system pick a free port. Start returns the real one, which the URL below
        // is built from.
        o.port = 0;
        o.router = &router;
        o.log = [](const std::string&) {};
        listener = std::make_unique<server::net::GameServer>(*store, o);
        const uint16_t port = listener->Start();

        // Settings are global to the process: the ones in force are kept here first, so that
        // TearDown can put them back after this test's URL was installed.
        previous = Settings::Current();
        Settings s = previous;
        s.backendUrl = "http://127.0.0.1:" + std::to_string(port);
        Settings::Install(s);
        eng->CreateObject("NetworkManager")->AddComponent<NetworkManager>();
        asha = store->AddUser("Asha", 0, false);
        // Requests made from here on carry Asha's token, which is why the histories and tickets
        // read below are hers.
        NetworkManager::Instance->SetAuthToken(asha.token);
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The engine has gone by now, so no screen is waiting on the listener. It is stopped
        // before the members it points to, the store and the router, are destroyed.
        listener.reset();
        Settings::Install(previous);
    }

    // One call, the way a screen makes it; the reply body parsed by the app's own JSON reader.
    engine::Json Call(const std::string& method, const std::string& endpoint,
                      const std::string& body = "{}") {
        // A new screen for each call starts with empty lists, so the first entry can only belong
        // to this request.
        Screen* screen = eng->CreateObject("Screen")->AddComponent<Screen>();
        if (method == "GET")
            screen->Get(endpoint);
        else
            screen->Post(endpoint, body);
        EXPECT_TRUE(ruvi_test::PumpUntil(*eng, [&] {
            return screen->replies.size() + screen->errors.size() > 0;
        })) << endpoint;
        EXPECT_TRUE(screen->errors.empty())
            << endpoint << ": " << (screen->errors.empty() ? "" : screen->errors[0]);
        // After an error or a timeout the caller gets an empty value; the checks above have
        // already marked the test as failed. They are EXPECT and not ASSERT because gtest's ASSERT
        // needs a function returning void.
        if (screen->replies.empty()) return {};
        auto parsed = ParseJson(screen->replies[0]);
        EXPECT_TRUE(parsed) << screen->replies[0];
        return parsed ? *parsed : engine::Json();
    }

    // Members are destroyed in reverse order: declared first, the directory outlives the store
    // whose database file lies in it.
    ruvi_test::TempDir dir;
    int64_t nowMs = 1'780'000'000'000;
    std::unique_ptr<server::store::SqliteStore> store;
    std::unique_ptr<server::backend::SettingsFile> settings;
    server::backend::BackendContext context;
    server::backend::Router router;
    std::unique_ptr<server::net::GameServer> listener;
    Settings previous;
    server::store::NewUser asha;
};

TEST_F(AccountPagesBackend, ATicketOpenedInTheAppShowsTheStaffAnswer) {
    ASSERT_EQ(Call("POST", APIDefinitions::CREATE_TICKET,
                   R"({"subject": "Deposit not credited", "description": "I paid ₹100 by UPI"})")["success"],
              true);
    const engine::Json list = Call("GET", APIDefinitions::GET_TICKETS);
    ASSERT_EQ(list["success"], true);
    ASSERT_EQ(list["data"]["tickets"].size(), 1u);
    // The id is taken from the list, as a player would get it, and serves both the staff command
    // and the ticket's own address.
    const std::string id = list["data"]["tickets"][0]["ticketId"];
    EXPECT_EQ(list["data"]["tickets"][0]["status"], "OPEN");

    std::ostringstream out, err;
    // The command works on the same store the listener reads, one minute after the backend's
    // clock, so the answer's time differs from the ticket's. Zero is its success status.
    ASSERT_EQ(server::admin::AdminTicket(*store, {"reply", id, "Credited now, sorry for the wait."},
                                         nowMs + 60'000, out, err),
              0)
        << err.str();

    const engine::Json ticket = Call("GET", APIDefinitions::TICKET_BASE + id);
    ASSERT_EQ(ticket["success"], true);
    const engine::Json& messages = ticket["data"]["messages"];
    ASSERT_EQ(messages.size(), 2u);
    // The ticket's description comes back as the first message. The rupee sign also shows that
    // text outside ASCII survives the way there and back.
    EXPECT_EQ(messages[0]["message"], "I paid ₹100 by UPI");
    EXPECT_EQ(messages[0]["isInternal"], false);
    EXPECT_EQ(messages[1]["message"], "Credited now, sorry for the wait.");
    // Here isInternal tells the sides apart: true on the staff answer, false on the player's own
    // text. The player receives both.
    EXPECT_EQ(messages[1]["isInternal"], true);
    // The chat bubble shows the time it reads from the timestamp.
    const auto at = ParseIsoDateTime(messages[1]["timestamp"].get<std::string>());
    ASSERT_TRUE(at);
    // 1,780,000,060,000 ms become 1,780,000,060 s: the time given to the command, not the
    // backend's clock.
    EXPECT_EQ(at->unixSeconds, (nowMs + 60'000) / 1000);
    EXPECT_EQ(Call("GET", APIDefinitions::GET_TICKETS)["data"]["tickets"][0]["lastMessageBy"], "admin");

    // The player answers in the conversation.
    ASSERT_EQ(
        Call("POST", APIDefinitions::TICKET_BASE + id + "/messages", R"({"message": "Thanks!"})")["success"],
        true);
    // Three messages now: the description, the staff answer and the thanks.
    EXPECT_EQ(Call("GET", APIDefinitions::TICKET_BASE + id)["data"]["messages"].size(), 3u);
}

TEST_F(AccountPagesBackend, HistoryTotalsAndLeaderboardReadTheRecordedMatches) {
    const auto bilal = store->AddUser("Bilal", 0, false);
    server::store::Support support(store->Database());
    // Matches are recorded straight into the store, oldest first. Money is in hundredths, and each
    // player's entry holds the id, the place and the prize.
    support.Record({"r1",
                    "classic-2-10",
                    "classic",
                    2,
                    1000,
                    nowMs - 3'600'000,
                    {{asha.user.id, 1, 1800}, {bilal.user.id, 2, 0}}});
    support.Record({"r2",
                    "classic-4-10",
                    "classic",
                    4,
                    1000,
                    nowMs - 60'000,
                    {{bilal.user.id, 1, 2400}, {asha.user.id, 2, 1200}}});
    support.Record(
        {"r3", "onetoken-2-5", "onetoken", 2, 500, nowMs, {{bilal.user.id, 1, 900}, {asha.user.id, 2, 0}}});

    const engine::Json totals = Call("GET", APIDefinitions::GET_WIN_HIS);
    EXPECT_EQ(totals["profile"]["totalPlayGame"], 3);
    // Only the first place in r1 counts as a win here. The paid second place in r2 does not,
    // although the history below marks it as won.
    EXPECT_EQ(totals["profile"]["totalWinGame"], 1);

    const engine::Json history = Call("GET", APIDefinitions::GET_GAME_HISTORY);
    ASSERT_EQ(history["success"], true);
    ASSERT_EQ(history["history"].size(), 3u);
    struct Row {
        const char* game;
        double amount;
        bool isWin;
    };
    // Newest first, the reverse of the recording order. A prize is shown whole, without taking off
    // the entry: 1200 gives 12.0, not 2.0. A match without a prize shows the entry as a loss: 500
    // gives -5.0.
    const Row expected[] = {{"One Token (2 players)", -5.0, false},
                            {"Classic (4 players)", 12.0, true}, // a paid second place
                            {"Classic (2 players)", 18.0, true}};
    for (size_t i = 0; i < 3; ++i) {
        const engine::Json& e = history["history"][i];
        EXPECT_EQ(e["game"], expected[i].game) << i;
        EXPECT_DOUBLE_EQ(e["amount"].get<double>(), expected[i].amount) << i;
        EXPECT_EQ(e["isWin"], expected[i].isWin) << i;
        EXPECT_TRUE(ParseIsoDateTime(e["date"].get<std::string>())) << e["date"];
    }

    const engine::Json board = Call("POST", LEADERBOARD_ENDPOINT, "{}");
    ASSERT_EQ(board["leaderboard"].size(), 2u);
    EXPECT_EQ(board["leaderboard"][0]["userName"], "Bilal");
    // The board adds up prizes and leaves entries out: Bilal has 0 + 2400 + 900 = 3300, shown as
    // 33.0, and Asha 1800 + 1200 + 0 = 3000, shown as 30.0.
    EXPECT_DOUBLE_EQ(board["leaderboard"][0]["totalWinnings"].get<double>(), 33.0);
    EXPECT_EQ(board["leaderboard"][0]["rank"], 1);
    EXPECT_EQ(board["leaderboard"][1]["userName"], "Asha");
    EXPECT_DOUBLE_EQ(board["leaderboard"][1]["totalWinnings"].get<double>(), 30.0);
    EXPECT_EQ(board["leaderboard"][1]["rank"], 2);
}

} // namespace
