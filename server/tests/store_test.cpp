// The store on SQLite and on PostgreSQL: tokens kept only as hashes, money moved at most once
// per key also when many clients pay at once, values that come back as they went in, and a
// database that keeps its data and schema across opens.
#include "store_databases.h"

#include "store/schema.h"
#include "store/sqlite_store.h"

#include "wallet_ledger_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace server::store;

std::filesystem::path TempDir() {
    auto dir = std::filesystem::temp_directory_path() / ("ruvi-store-" + server::store::RandomHex(6));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(SqliteStore, KeepsTokensOnlyAsHashesAndFindsTheUserByToken) {
    const auto dir = TempDir();
    const auto path = (dir / "s.sqlite").string();
    std::string token, id;
    {
        SqliteStore store(path);
        const auto u = store.AddUser("Asha", 2500, true);
        token = u.token;
        id = u.user.id;
        EXPECT_EQ(token.size(), 64u);
        const auto found = store.UserByToken(token);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, id);
        EXPECT_TRUE(found->advancedDice);
        EXPECT_FALSE(store.UserByToken(token.substr(1)));
        EXPECT_FALSE(store.UserByToken(""));
    }
    // Neither the database nor its write-ahead log holds the token itself.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str().find(token), std::string::npos) << entry.path();
    }
    // Reopened: migrations do not run twice and the user is still there.
    SqliteStore again(path);
    EXPECT_EQ(again.SchemaVersion(), AllMigrations().back().version);
    EXPECT_EQ(again.Balance(id), 2500);
    EXPECT_EQ(again.Slots().size(), 9u);
    std::filesystem::remove_all(dir);
}

TEST(SqliteStore, RefusesAFileFromBeforeTheNumberedSteps) {
    const auto dir = TempDir();
    const auto path = (dir / "old.sqlite").string();
    {
        SqliteDb old(path);
        old.Transact([](Tx& tx) { tx.Script("CREATE TABLE users (id TEXT); PRAGMA user_version=3;"); });
    }
    EXPECT_THROW(SqliteStore{path}, std::runtime_error);
    std::filesystem::remove_all(dir);
}

class StoreOnEveryDatabase : public testing::TestWithParam<StoreDatabase> {
protected:
    std::unique_ptr<SqlStore> store = GetParam().open();
};

TEST_P(StoreOnEveryDatabase, MovesMoneyAtMostOncePerRoomUserAndKind) {
    const auto u = store->AddUser("Asha", 1000, false);
    EXPECT_EQ(store->Apply({"r1", u.user.id, "fee", -1000}), TransferResult::Applied);
    EXPECT_EQ(store->Apply({"r1", u.user.id, "fee", -1000}), TransferResult::AlreadyApplied);
    EXPECT_EQ(store->Balance(u.user.id), 0);
    EXPECT_EQ(store->Apply({"r2", u.user.id, "fee", -1}), TransferResult::InsufficientBalance);
    EXPECT_FALSE(store->Applied("r2", u.user.id, "fee")); // a refused fee can be tried again
    EXPECT_EQ(store->Apply({"r1", u.user.id, "refund", 1000}), TransferResult::Applied);
    EXPECT_EQ(store->Apply({"r1", u.user.id, "refund", 1000}), TransferResult::AlreadyApplied);
    EXPECT_EQ(store->Balance(u.user.id), 1000);
    EXPECT_EQ(store->Apply({"r1", "nobody", "prize", 5}), TransferResult::UnknownUser);
    // A refund of a fee never taken would make money.
    EXPECT_EQ(store->Apply({"r9", u.user.id, "refund", 1000}), TransferResult::NothingToRefund);
    EXPECT_EQ(store->Balance(u.user.id), 1000);
}

TEST_P(StoreOnEveryDatabase, FeesTakeDepositMoneyFirstAndRefundsPutBackWhereTheyTook) {
    const auto u = store->AddUser("Asha", 600, false);
    ASSERT_EQ(store->Apply({"r1", u.user.id, "fee", -500}), TransferResult::Applied);
    ASSERT_EQ(store->Apply({"r1", u.user.id, "prize", 900}), TransferResult::Applied);
    EXPECT_EQ(store->BalancesOf(u.user.id)->deposit, 100);
    EXPECT_EQ(store->BalancesOf(u.user.id)->winnings, 900);
    // 100 from the deposit, 400 from the winnings; the refund restores both.
    ASSERT_EQ(store->Apply({"r2", u.user.id, "fee", -500}), TransferResult::Applied);
    EXPECT_EQ(store->BalancesOf(u.user.id)->deposit, 0);
    EXPECT_EQ(store->BalancesOf(u.user.id)->winnings, 500);
    ASSERT_EQ(store->Apply({"r2", u.user.id, "refund", 500}), TransferResult::Applied);
    EXPECT_EQ(store->BalancesOf(u.user.id)->deposit, 100);
    EXPECT_EQ(store->BalancesOf(u.user.id)->winnings, 900);
}

TEST_P(StoreOnEveryDatabase, LedgerMovesBalanceAndNeverOverdrawAUser) {
    const auto u = store->AddUser("Asha", 300, false);
    const std::string dep = DepositAccount(u.user.id), win = WinningsAccount(u.user.id);
    struct Case {
        const char* what;
        LedgerMove move;
        MoveResult expected;
    };
    const Case cases[] = {
        {"unbalanced", {"m1", "x", {{dep, -100}, {HOUSE_FEES, 99}}, ""}, MoveResult::Unbalanced},
        {"no key", {"", "x", {{dep, -100}, {HOUSE_FEES, 100}}, ""}, MoveResult::Unbalanced},
        {"overdraws", {"m2", "x", {{dep, -301}, {HOUSE_FEES, 301}}, ""}, MoveResult::InsufficientBalance},
        {"unknown user account",
         {"m3", "x", {{"user:nobody:deposit", 5}, {HOUSE_FEES, -5}}, ""},
         MoveResult::UnknownAccount},
        {"moves", {"m4", "x", {{dep, -300}, {win, 300}}, ""}, MoveResult::Applied},
        {"again", {"m4", "x", {{dep, -300}, {win, 300}}, ""}, MoveResult::AlreadyApplied},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store->Post(c.move), c.expected) << c.what;
    EXPECT_EQ(store->BalancesOf(u.user.id)->deposit, 0);
    EXPECT_EQ(store->BalancesOf(u.user.id)->winnings, 300);
    EXPECT_TRUE(store->Posted("m4"));
    EXPECT_FALSE(store->Posted("m2"));
    // Every posting of every move adds up to nothing, and each player's balance is its postings.
    const LedgerCheck ledger = CheckLedger(store->Database());
    EXPECT_EQ(ledger.sum, 0);
    EXPECT_EQ(ledger.accountsOff, 0);
}

TEST_P(StoreOnEveryDatabase, JournalKeepsTheLastStateOfEachRoom) {
    store->Journal({"r1", "one"});
    store->Journal({"r2", "two"});
    store->Journal({"r1", "three"});
    auto j = store->Journalled();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].roomId, "r1");
    EXPECT_EQ(j[0].state, "three");
    store->Forget("r1");
    j = store->Journalled();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].roomId, "r2");
}

TEST_P(StoreOnEveryDatabase, RunsEachSchemaStepOnceAndBindsTextAsText) {
    EXPECT_EQ(Migrate(store->Database(), AllMigrations(), 0), AllMigrations().back().version);
    // A name that would end the statement if it were pasted into the SQL.
    const auto u = store->AddUser("x'); DROP TABLE users; --", 0, false);
    EXPECT_EQ(store->UserById(u.user.id)->name, "x'); DROP TABLE users; --");
}

TEST_P(StoreOnEveryDatabase, GivesBackIntegersTextsAndNullsAsTheyWentIn) {
    constexpr int64_t LOWEST = std::numeric_limits<int64_t>::min(),
                      HIGHEST = std::numeric_limits<int64_t>::max();
    const std::vector<Value> texts = {std::string(), std::string("it's \"quoted\"; -- $1 ?"),
                                      std::string("₹ 12.50 नमस्ते"), std::monostate{}};
    Db& db = store->Database();
    db.Transact([&](Tx& tx) {
        tx.Exec("CREATE TABLE kept (id BIGINT PRIMARY KEY, n BIGINT, s TEXT)");
        for (size_t i = 0; i < texts.size(); ++i)
            tx.Exec("INSERT INTO kept (id, n, s) VALUES ($1, $2, $3)",
                    {int64_t(i), i == 3 ? Value{} : Value{i % 2 ? HIGHEST : LOWEST}, texts[i]});
    });
    db.Transact([&](Tx& tx) {
        const auto rows = tx.Query("SELECT id, n, s FROM kept ORDER BY id");
        ASSERT_EQ(rows.size(), texts.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].cells[0], Value{int64_t(i)});
            EXPECT_EQ(rows[i].cells[1], i == 3 ? Value{} : Value{i % 2 ? HIGHEST : LOWEST}) << i;
            EXPECT_EQ(rows[i].cells[2], texts[i]) << i;
        }
        // Counts and sums are integers on both; a value the statement does not name is left out.
        const auto totals =
            tx.Query("SELECT COUNT(*), SUM(id) FROM kept WHERE id >= $1", {int64_t{1}, "unused"});
        EXPECT_EQ(totals.at(0).cells[0], Value{int64_t{3}});
        EXPECT_EQ(totals.at(0).cells[1], Value{int64_t{6}});
    });
    // A refused statement that the work catches undoes that statement alone.
    bool refused = false;
    db.Transact([&](Tx& tx) {
        tx.Exec("INSERT INTO kept (id) VALUES (10)");
        try {
            tx.Exec("INSERT INTO kept (id) VALUES (0)");
        } catch (const ConstraintError&) {
            refused = true;
        }
        tx.Exec("INSERT INTO kept (id) VALUES (11)");
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(
        db.With([](Tx& tx) { return tx.Query("SELECT COUNT(*) FROM kept WHERE id >= 10").at(0).Int(0); }), 2);
    // One that it lets go undoes the whole transaction.
    EXPECT_THROW(db.Transact([](Tx& tx) {
        tx.Exec("INSERT INTO kept (id) VALUES (12)");
        tx.Exec("INSERT INTO kept (id) VALUES (0)");
    }),
                 ConstraintError);
    EXPECT_EQ(
        db.With([](Tx& tx) { return tx.Query("SELECT COUNT(*) FROM kept WHERE id = 12").at(0).Int(0); }), 0);
}

TEST_P(StoreOnEveryDatabase, ManyClientsPayingFeesAtOnceNeverOverdrawAndPayEachFeeOnce) {
    constexpr int CLIENTS = 16, ROOMS = 60;
    constexpr Minor FEE = 100, BALANCE = 4000;
    const auto u = store->AddUser("Asha", BALANCE, false);
    // Every client tries every room's fee, each starting at another room.
    std::mutex mutex;
    std::map<std::string, int> applied;
    std::atomic<int> refused{0}, errors{0};
    std::latch start(CLIENTS);
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c)
        clients.emplace_back([&, c] {
            start.arrive_and_wait();
            for (int i = 0; i < ROOMS; ++i) {
                const std::string room = "r" + std::to_string((c + i) % ROOMS);
                try {
                    switch (store->Apply({room, u.user.id, "fee", -FEE})) {
                    case TransferResult::Applied: {
                        std::lock_guard lock(mutex);
                        ++applied[room];
                        break;
                    }
                    case TransferResult::InsufficientBalance:
                        ++refused;
                        break;
                    default:
                        break;
                    }
                } catch (const std::exception& e) {
                    ++errors;
                    ADD_FAILURE() << e.what();
                }
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(applied.size(), size_t(BALANCE / FEE));
    for (const auto& [room, times] : applied) {
        EXPECT_EQ(times, 1) << room;
        EXPECT_TRUE(store->Applied(room, u.user.id, "fee")) << room;
    }
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(store->Balance(u.user.id), 0);
    store->Database().Transact([&](Tx& tx) {
        EXPECT_EQ(PostedTo(tx, HOUSE_FEES), BALANCE);
        EXPECT_EQ(tx.Query("SELECT COUNT(*) FROM ledger_moves WHERE kind = 'game-fee'").at(0).Int(0),
                  BALANCE / FEE);
    });
    const LedgerCheck ledger = CheckLedger(store->Database());
    EXPECT_EQ(ledger.sum, 0);
    EXPECT_EQ(ledger.accountsOff, 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, StoreOnEveryDatabase, testing::ValuesIn(StoreDatabases()),
                         StoreDatabaseName);

} // namespace
