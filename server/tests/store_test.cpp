// The SQLite store: tokens kept only as hashes, money moved at most once per key, and a
// database that keeps its data and schema across opens.
#include "store_databases.h"

#include "store/schema.h"
#include "store/sqlite_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    EXPECT_EQ(again.Slots().size(), 7u);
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
    // Every posting of every move adds up to nothing.
    store->Database().Transact([](Tx& tx) {
        EXPECT_EQ(tx.Query("SELECT COALESCE(SUM(amount), 0) FROM ledger_postings").at(0).Int(0), 0);
        EXPECT_EQ(tx.Query("SELECT COALESCE(SUM(balance), 0) FROM accounts").at(0).Int(0), 0);
    });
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

INSTANTIATE_TEST_SUITE_P(Databases, StoreOnEveryDatabase, testing::ValuesIn(StoreDatabases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
