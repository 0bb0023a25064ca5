// What a client sends that no route should take, on every database the backend runs on (the
// router over the store, without sockets): ticket ids with NUL or bytes that are not UTF-8 are
// 404 like an unknown ticket, on PostgreSQL as on SQLite, and a body that names its amount twice
// stores nothing.
#include "store_databases.h"

#include "backend/routes.h"
#include "store/sql_accounts.h"
#include "store/support.h"
#include "store/wallet.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace route_inputs_test {

using server::backend::Json;
using server::backend::Request;
using server::backend::Response;
namespace store = server::store;

// Runs each test once per database, against real routes over a real store but with no network.
// SetUp hands the fixture's store, accounts, SMS sender and settings to one context and registers
// the backend's routes on the router. Send then puts a request signed in as Asha straight into the
// router. The tests judge the response first and then read the same database directly, so a
// refusal that still wrote something would show.
class RouteInputs : public testing::TestWithParam<StoreDatabase> {
protected:
    void SetUp() override {
        context.store = db.get();
        context.accounts = &accounts;
        context.sms = &sms;
        context.settings = &settings;
        context.dataDir = dir;
        context.clock = [] { return int64_t{1'780'000'000'000}; };
        // Kept so that a test can check afterwards that no line speaks of a failure.
        context.log = [this](const std::string& line) { log.push_back(line); };
        server::backend::AddBackendRoutes(router, context);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Response Send(const std::string& method, const std::string& path, const std::string& body = "") const {
        Request r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.bearerToken = asha.token;
        r.headers["content-type"] = "application/json";
        return router.Handle(r);
    }

    // Members are built in the order they are declared: settings needs dir, and accounts and asha
    // need db, so those two stay above them.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ruvi-route-inputs-" + store::RandomHex(6));
    std::unique_ptr<store::SqlStore> db = GetParam().open();
    store::SqlAccounts accounts{db->Database()};
    server::backend::LogSmsSender sms{[](const std::string&) {}};
    server::backend::SettingsFile settings{dir / "backend.json", [](const std::string&) {}};
    server::backend::BackendContext context;
    server::backend::Router router;
    std::vector<std::string> log;
    store::NewUser asha = db->AddUser("Asha", 0, false);
};

TEST_P(RouteInputs, ATicketIdWithNulOrBytesThatAreNotUtf8IsNotFound) {
    const std::string base = "/api/v1/communication/tickets/";
    const Response made = Send("POST", base + "create", R"({"subject":"Refund","description":"Please"})");
    ASSERT_EQ(made.status, 201) << made.body;
    const std::string id = Json::parse(made.body)["data"]["ticketId"];
    // The yardstick: a plain id that names no ticket is 404, and the malformed ids below must look
    // the same to the client.
    const Response unknown = Send("GET", base + "tk0000000000000000");
    ASSERT_EQ(unknown.status, 404) << unknown.body;

    // The real id followed by %00 matters most, since a lookup that stopped at the NUL would find
    // Asha's ticket. The others are a lone NUL, an invalid byte, a lead byte without its
    // continuation, a surrogate and an overlong NUL.
    for (const std::string& bad :
         std::vector<std::string>{"%00", id + "%00", "%FF", "%C3%28", "%ED%A0%80", "%C0%80"}) {
        for (const auto& [method, path, body] :
             {std::tuple<std::string, std::string, std::string>{"GET", base + bad, ""},
              {"POST", base + bad + "/messages", R"({"message":"hello"})"}}) {
            const Response r = Send(method, path, body);
            EXPECT_EQ(r.status, 404) << method << " " << path << ": " << r.body;
            EXPECT_EQ(Json::parse(r.body)["success"], false) << path;
        }
    }
    // Nothing reached the store: no failure was logged, and the ticket has only its first message.
    for (const std::string& line : log)
        EXPECT_EQ(line.find("failed"), std::string::npos) << line;
    // Read from the store and not through the router: a POST that got through under the id with
    // %00 would show here as a second message.
    const auto ticket = store::Support(db->Database()).TicketOf(asha.user.id, id);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->messages.size(), 1u);
    // The untouched id still answers, so the 404s came from the bad ids and not from the route.
    EXPECT_EQ(Send("GET", base + id).status, 200);
}

TEST_P(RouteInputs, AnAmountNamedTwiceStoresNothing) {
    const Response r =
        Send("POST", "/api/v1/deposit-management/transactions/create",
             R"({"depositMethodId":"upi","amount":10,"paymentDetails":{"transactionId":"412345678901"},)"
             R"("amount":49999})");
    // The two amounts stand apart, with paymentDetails between them, so the check cannot depend on
    // the repeated names being neighbours.
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(Json::parse(r.body)["message"], "\"amount\" appears twice in the request body");
    // The status alone would not show that no deposit was written before the refusal.
    EXPECT_TRUE(store::Wallet(db->Database()).DepositsOf(asha.user.id).empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, RouteInputs, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

} // namespace route_inputs_test
