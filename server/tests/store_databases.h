// The databases the store's tests run on: SQLite in memory, and a real PostgreSQL server
// (postgres_cluster.h) with a database of its own for each test. A store test runs on every
// one of them by taking its store from the parameter:
//
//     class WalletOnEveryDatabase : public testing::TestWithParam<StoreDatabase> {
//     protected:
//         std::unique_ptr<server::store::SqlStore> store = GetParam().open();
//     };
//     TEST_P(WalletOnEveryDatabase, ...) { ... }
//     INSTANTIATE_TEST_SUITE_P(Databases, WalletOnEveryDatabase, testing::ValuesIn(StoreDatabases()),
//                              StoreDatabaseName);
//
// Keep StoreDatabaseName (or another generator that ends the name in the database's name):
// CTest starts the PostgreSQL server for the tests whose names hold "postgresql" (and for
// tests whose names hold "Postgres"), see server/CMakeLists.txt. A test that needs the same
// database more than once (a restart, a second process) takes `scratch()` instead of `open()`.
#pragma once

#include "store/sql_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A fresh empty database for one test, removed when this object goes.
class ScratchDatabase {
public:
    virtual ~ScratchDatabase() = default;
    // A store over it (migrated on opening); as many as the test wants, side by side or one
    // after the other. `clock` as SqlStore takes it.
    virtual std::unique_ptr<server::store::SqlStore> Open(std::function<int64_t()> clock = {}) = 0;
    // What `ruvi-server --store` takes to use this database.
    virtual std::string StoreArgument() const = 0;
    // Variables a child process needs in its environment to get in: the PostgreSQL server's
    // password file.
    virtual std::vector<std::pair<std::string, std::string>> Environment() const { return {}; }
};

struct StoreDatabase {
    std::string name;
    // A store over a fresh empty database that goes with the store.
    std::function<std::unique_ptr<server::store::SqlStore>()> open;
    std::function<std::unique_ptr<ScratchDatabase>()> scratch;
};

inline void PrintTo(const StoreDatabase& d, std::ostream* os) {
    *os << d.name;
}

// The name generator for suites instantiated over StoreDatabases().
inline std::string StoreDatabaseName(const testing::TestParamInfo<StoreDatabase>& info) {
    return info.param.name;
}

// "sqlite" and "postgresql". Starts nothing: a PostgreSQL server starts when a test first
// opens a store on it.
std::vector<StoreDatabase> StoreDatabases();
