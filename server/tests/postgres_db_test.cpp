// The PostgreSQL driver against a real server: which failures run a transaction again and
// which reach the caller, two transactions that conflict for real, stores that start together
// on one empty database, and connection URLs.
#include "postgres_cluster.h"
#include "store/postgres_store.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace {

using namespace server::store;
using server::testing::TestPostgres;

class PostgresDriver : public testing::Test {
protected:
    ~PostgresDriver() override { TestPostgres().DropDatabase(database); }
    PostgresOptions Options(int connections = 8) const {
        PostgresOptions o;
        o.password = TestPostgres().Password();
        o.connections = connections;
        return o;
    }
    std::string Url() const { return TestPostgres().Url(database); }

    std::string database = TestPostgres().CreateDatabase();
};

TEST_F(PostgresDriver, RunsAgainOnSerialisationFailuresAndDeadlocksOnlyAndNamesRefusedValues) {
    enum class Outcome { Commits, Constraint, Error };
    struct Case {
        const char* what;
        const char* sqlstate; // raised by the server on the first `failures` runs
        int failures;
        int runs;
        Outcome outcome;
    };
    const Case cases[] = {
        {"serialisation failure once", "40001", 1, 2, Outcome::Commits},
        {"deadlock twice", "40P01", 2, 3, Outcome::Commits},
        {"serialisation failure every time", "40001", 99, 3, Outcome::Error},
        {"unique key", "23505", 1, 1, Outcome::Constraint},
        {"check", "23514", 1, 1, Outcome::Constraint},
        {"not UTF-8", "22021", 1, 1, Outcome::Constraint},
        {"no such table", "42P01", 1, 1, Outcome::Error},
    };
    PostgresOptions options = Options();
    options.attempts = 3;
    PostgresDb db(Url(), options);
    db.Transact([](Tx& tx) { tx.Exec("CREATE TABLE done (what TEXT PRIMARY KEY)"); });
    for (const Case& c : cases) {
        int runs = 0;
        const int64_t retriesBefore = db.Retries();
        auto work = [&](Tx& tx) {
            ++runs;
            tx.Exec("INSERT INTO done (what) VALUES ($1)", {std::string(c.what)});
            if (runs <= c.failures)
                tx.Exec(std::string("DO $$ BEGIN RAISE EXCEPTION 'refused' USING ERRCODE = '") + c.sqlstate +
                        "'; END $$");
        };
        switch (c.outcome) {
        case Outcome::Commits:
            EXPECT_NO_THROW(db.Transact(work)) << c.what;
            break;
        case Outcome::Constraint:
            EXPECT_THROW(db.Transact(work), ConstraintError) << c.what;
            break;
        case Outcome::Error:
            try {
                db.Transact(work);
                ADD_FAILURE() << c.what << ": no error";
            } catch (const ConstraintError&) {
                ADD_FAILURE() << c.what << ": taken for a refused value";
            } catch (const std::runtime_error&) {}
            break;
        }
        EXPECT_EQ(runs, c.runs) << c.what;
        EXPECT_EQ(db.Retries() - retriesBefore, c.sqlstate[0] == '4' && c.sqlstate[1] == '0' ? c.runs - 1 : 0)
            << c.what;
        // Only the run that committed left its row; the failed runs left nothing.
        const auto rows = db.With([&](Tx& tx) {
            return tx.Query("SELECT COUNT(*) FROM done WHERE what = $1", {std::string(c.what)}).at(0).Int(0);
        });
        EXPECT_EQ(rows, c.outcome == Outcome::Commits ? 1 : 0) << c.what;
    }
    // A text PostgreSQL cannot hold is refused before it is sent, and that is the whole answer.
    int runs = 0;
    EXPECT_THROW(db.Transact([&](Tx& tx) {
        ++runs;
        tx.Exec("INSERT INTO done (what) VALUES ($1)", {std::string("nul\0byte", 8)});
    }),
                 ConstraintError);
    EXPECT_EQ(runs, 1);
}

TEST_F(PostgresDriver, TwoTransactionsThatReadAndWriteOneRowBothTakeEffectOneAfterTheOther) {
    PostgresDb db(Url(), Options(2));
    db.Transact([](Tx& tx) {
        tx.Exec("CREATE TABLE counter (id BIGINT PRIMARY KEY, n BIGINT NOT NULL)");
        tx.Exec("INSERT INTO counter (id, n) VALUES (1, 0)");
    });
    // Both read the row before either writes it: one of them must start again.
    std::latch bothRead(2);
    std::atomic<int> runs{0};
    auto add = [&] {
        bool first = true;
        db.Transact([&](Tx& tx) {
            ++runs;
            const int64_t n = tx.Query("SELECT n FROM counter WHERE id = 1").at(0).Int(0);
            if (first) {
                first = false;
                bothRead.arrive_and_wait();
            }
            tx.Exec("UPDATE counter SET n = $1 WHERE id = 1", {n + 1});
        });
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(db.With([](Tx& tx) { return tx.Query("SELECT n FROM counter WHERE id = 1").at(0).Int(0); }), 2);
    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(db.Retries(), 1);
}

TEST_F(PostgresDriver, StoresThatStartTogetherOnAnEmptyDatabaseMigrateItOnce) {
    constexpr int STORES = 6;
    std::latch start(STORES);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < STORES; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            try {
                PostgresStore store(Url(), Options(1));
            } catch (const std::exception& e) {
                ++failed;
                ADD_FAILURE() << e.what();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failed.load(), 0);
    PostgresStore store(Url(), Options());
    store.Database().Transact([](Tx& tx) {
        const auto steps =
            tx.Query("SELECT version, COUNT(*) FROM schema_migrations GROUP BY version ORDER BY version");
        ASSERT_EQ(steps.size(), AllMigrations().size());
        for (const Row& r : steps)
            EXPECT_EQ(r.Int(1), 1) << "step " << r.Int(0);
    });
    EXPECT_EQ(store.Slots().size(), 9u); // seeded once, not once per store
}

TEST_F(PostgresDriver, RefusesAPasswordInTheUrlAndSaysWhichServerItCannotReach) {
    struct Case {
        const char* what;
        std::string url;
        std::string password;
        bool badUrl;      // std::invalid_argument, before any connection
        const char* says; // part of the message
    };
    const std::string port = std::to_string(TestPostgres().Port());
    const Case cases[] = {
        {"password in the URL", "postgresql://ruvi:hunter2@127.0.0.1:" + port + "/" + database, "", true,
         "PGPASSWORD"},
        {"not a URL", "host=127.0.0.1 dbname=" + database, "", true, "postgresql://"},
        {"another scheme", "mysql://ruvi@127.0.0.1/" + database, "", true, "postgresql://"},
        {"wrong password", Url(), "hunter2", false, "password authentication failed"},
        {"no such database", TestPostgres().Url("nothing_here"), TestPostgres().Password(), false,
         "nothing_here"},
    };
    for (const Case& c : cases) {
        PostgresOptions o;
        o.password = c.password;
        try {
            PostgresDb db(c.url, o);
            ADD_FAILURE() << c.what << ": connected";
        } catch (const std::invalid_argument& e) {
            EXPECT_TRUE(c.badUrl) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << c.what;
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.badUrl) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << c.what;
        }
    }
}

} // namespace
