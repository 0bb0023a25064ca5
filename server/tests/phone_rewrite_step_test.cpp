// A store from before numbers were kept in E.164, brought up to date on every database: each
// stored number rewritten where that is unambiguous (by the same rule as the sign-in's), none
// merged, the rest left as they were and named for the operator when the server starts; and
// the tokens of that time still working, for one lifetime from then on.
#include "backend/routes.h"
#include "phone_number/phone_number.h"
#include "postgres_cluster.h"
#include "store/postgres_db.h"
#include "store/schema.h"
#include "store/sql_accounts.h"
#include "store/sqlite_db.h"
#include "store_databases.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace server::store;

class PhoneRewriteStep : public testing::TestWithParam<StoreDatabase> {
protected:
    // The database without the store over it, at the steps up to `version`.
    std::unique_ptr<Db> RawAt(int version) {
        std::unique_ptr<Db> db;
        const std::string at = scratch->StoreArgument();
        if (at.rfind("postgresql://", 0) == 0) {
            PostgresOptions o;
            o.password = server::testing::TestPostgres().Password();
            db = std::make_unique<PostgresDb>(at, o);
        } else {
            db = std::make_unique<SqliteDb>(at);
        }
        std::vector<Migration> steps;
        for (const Migration& m : AllMigrations())
            if (m.version <= version) steps.push_back(m);
        Migrate(*db, steps, 1);
        return db;
    }

    std::unique_ptr<ScratchDatabase> scratch = GetParam().scratch();
    int64_t now = 1'800'000'000;
};

TEST_P(PhoneRewriteStep, RewritesWhatIsUnambiguousMergesNothingAndKeepsTheOldTokens) {
    struct Stored {
        const char* user;
        const char* phone; // as the old rule kept it
        const char* after; // what the step leaves
    };
    const Stored stored[] = {
        {"u01", "9876543210", "+919876543210"},
        {"u02", "09876543211", "+919876543211"},
        {"u03", "919876543212", "+919876543212"},
        {"u04", "+919876543213", "+919876543213"},
        {"u05", "+9109876543216", "+919876543216"},
        {"u06", "+14155552671", "+14155552671"},
        {"u07", "+9000000006", "+9000000006"}, // a "+" and ten digits: another country's number
        // From u09 on, left: its new form is u08's number already,
        {"u08", "+919876543214", "+919876543214"},
        {"u09", "9876543214", "9876543214"},
        // both would become one number,
        {"u10", "09876543215", "09876543215"},
        {"u11", "919876543215", "919876543215"},
        // in no form the rule knows.
        {"u12", "123456", "123456"},
        {"u13", "+91987654321", "+91987654321"},
    };
    {
        const auto db = RawAt(12);
        db->Transact([&](Tx& tx) {
            int n = 0;
            for (const Stored& s : stored) {
                const std::string user = s.user;
                tx.Exec("INSERT INTO users (id, name, created_at) VALUES ($1, 'P', 1)", {user});
                tx.Exec(
                    "INSERT INTO profiles (user_id, phone, refer_code, updated_at) VALUES ($1, $2, $3, 1)",
                    {user, std::string(s.phone), "RV" + std::to_string(++n)});
            }
            // An account without a number (made with Google, or by an operator) is not touched.
            tx.Exec("INSERT INTO users (id, name, created_at) VALUES ('u14', 'G', 1)");
            tx.Exec("INSERT INTO profiles (user_id, refer_code, updated_at) VALUES ('u14', 'RVG', 1)");
            // A token of that time, made long ago.
            tx.Exec("INSERT INTO tokens (hash, user_id, created_at) VALUES ($1, 'u01', 1)",
                    {HashToken("old-token")});
        });
    }
    const auto store = scratch->Open([this] { return now; });
    EXPECT_EQ(store->SchemaVersion(), AllMigrations().back().version);

    std::map<std::string, std::string> phones;
    store->Database().Transact([&](Tx& tx) {
        for (const auto& r : tx.Query("SELECT user_id, phone FROM profiles WHERE phone IS NOT NULL"))
            phones[r.Text(0)] = r.Text(1);
    });
    for (const Stored& s : stored) {
        EXPECT_EQ(phones[s.user], s.after) << s.user;
        // Where the step wrote or kept a number, it agrees with the sign-in's rule.
        if (std::string(s.user) < "u09") {
            EXPECT_EQ(phone_number::ToE164(s.phone), std::optional<std::string>(s.after)) << s.phone;
        }
    }
    EXPECT_EQ(phones.count("u14"), 0u);

    SqlAccounts accounts(store->Database());
    const auto left = accounts.PhonesLeftOver();
    ASSERT_EQ(left.size(), 5u);
    const std::tuple<std::string, std::string, std::string, std::string> expected[] = {
        {"u09", "9876543214", "+919876543214", "u08"},
        {"u10", "09876543215", "+919876543215", "u11"},
        {"u11", "919876543215", "+919876543215", "u10"},
        {"u12", "123456", "", ""},
        {"u13", "+91987654321", "", ""},
    };
    for (size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(std::tie(left[i].userId, left[i].phone, left[i].e164, left[i].heldBy), expected[i]) << i;

    // The server names them as it starts, without their numbers in full.
    std::vector<std::string> log;
    server::backend::BackendContext ctx;
    ctx.store = store.get();
    ctx.accounts = &accounts;
    ctx.log = [&](const std::string& line) { log.push_back(line); };
    server::backend::Router router;
    server::backend::AddAuthRoutes(router, ctx);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0],
              "[Backend] the phone number of u09 (******3214) was left as it was: its form "
              "+91******3214 is the number of u08; it signs in no more until the operator settles it");
    EXPECT_NE(log[3].find("u12 (**3456) was left as it was: it is no phone number in a known form"),
              std::string::npos)
        << log[3];

    // A rewritten number signs in to its account; nothing is merged into the left ones' number.
    const SessionLimits sessions;
    EXPECT_EQ(accounts.SignInByPhone("+919876543211", "", now, sessions).userId, "u02");
    const SignIn fresh = accounts.SignInByPhone("+919876543215", "", now, sessions);
    EXPECT_TRUE(fresh.created);
    EXPECT_NE(fresh.userId, "u10");
    EXPECT_NE(fresh.userId, "u11");

    // The old token works, and lives one lifetime from the first start that knows ends.
    ASSERT_TRUE(store->UserByToken("old-token"));
    EXPECT_EQ(store->UserByToken("old-token")->id, "u01");
    now += SessionLimits{}.lifetimeSeconds;
    EXPECT_FALSE(store->UserByToken("old-token"));
}

INSTANTIATE_TEST_SUITE_P(Databases, PhoneRewriteStep, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

} // namespace
