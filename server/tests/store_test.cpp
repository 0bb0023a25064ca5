// The SQLite store: tokens kept only as hashes, money moved at most once per key, and a
// database that keeps its data and schema across opens.
#include "store/sqlite_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using server::store::SqliteStore;
using server::store::TransferResult;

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
    EXPECT_EQ(again.SchemaVersion(), 3);
    EXPECT_EQ(again.Balance(id), 2500);
    EXPECT_EQ(again.Slots().size(), 7u);
    std::filesystem::remove_all(dir);
}

TEST(SqliteStore, MovesMoneyAtMostOncePerRoomUserAndKind) {
    SqliteStore store(":memory:");
    const auto u = store.AddUser("Asha", 1000, false);
    EXPECT_EQ(store.Apply({"r1", u.user.id, "fee", -1000}), TransferResult::Applied);
    EXPECT_EQ(store.Apply({"r1", u.user.id, "fee", -1000}), TransferResult::AlreadyApplied);
    EXPECT_EQ(store.Balance(u.user.id), 0);
    EXPECT_EQ(store.Apply({"r2", u.user.id, "fee", -1}), TransferResult::InsufficientBalance);
    EXPECT_FALSE(store.Applied("r2", u.user.id, "fee")); // a refused fee can be tried again
    EXPECT_EQ(store.Apply({"r1", u.user.id, "refund", 1000}), TransferResult::Applied);
    EXPECT_EQ(store.Apply({"r1", u.user.id, "refund", 1000}), TransferResult::AlreadyApplied);
    EXPECT_EQ(store.Balance(u.user.id), 1000);
    EXPECT_EQ(store.Apply({"r1", "nobody", "prize", 5}), TransferResult::UnknownUser);
}

TEST(SqliteStore, JournalKeepsTheLastStateOfEachRoom) {
    SqliteStore store(":memory:");
    store.Journal({"r1", "one"});
    store.Journal({"r2", "two"});
    store.Journal({"r1", "three"});
    auto j = store.Journalled();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].roomId, "r1");
    EXPECT_EQ(j[0].state, "three");
    store.Forget("r1");
    j = store.Journalled();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].roomId, "r2");
}

} // namespace
