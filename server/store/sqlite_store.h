// The store on an embedded SQLite file (write-ahead logging, one writer at a time): what the
// server uses on one machine.
#pragma once

#include "store/sql_store.h"
#include "store/sqlite_db.h"

#include <string>

namespace server::store {

namespace detail {
// Holds the database so that it is open before the store over it migrates.
struct SqliteDbHolder {
    explicit SqliteDbHolder(const std::string& path);
    SqliteDb sqlite;
};
} // namespace detail

class SqliteStore : private detail::SqliteDbHolder, public SqlStore {
public:
    // `path` ":memory:" gives a private in-memory database. Throws std::runtime_error when the
    // file cannot be opened or migrated: the server cannot run without its store.
    explicit SqliteStore(const std::string& path, std::function<int64_t()> clock = {});
};

} // namespace server::store
