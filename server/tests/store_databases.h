// The databases the store's tests run on, each a fresh empty store per test.
#pragma once

#include "store/sql_store.h"
#include "store/sqlite_store.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct StoreDatabase {
    std::string name;
    std::function<std::unique_ptr<server::store::SqlStore>()> open;
};

inline void PrintTo(const StoreDatabase& d, std::ostream* os) {
    *os << d.name;
}

inline std::vector<StoreDatabase> StoreDatabases() {
    return {
        {"sqlite", [] { return std::make_unique<server::store::SqliteStore>(":memory:"); }},
    };
}
