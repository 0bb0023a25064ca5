// The store on a PostgreSQL server: what a deployment uses when the game servers and the
// backend run on more than one machine. The same SQL as on SQLite (sql_store.h).
#pragma once

#include "store/postgres_db.h"
#include "store/sql_store.h"

#include <string>

namespace server::store {

namespace detail {
// Holds the database so that it is connected before the store over it migrates.
struct PostgresDbHolder {
    PostgresDbHolder(const std::string& url, PostgresOptions options);
    PostgresDb postgres;
};
} // namespace detail

class PostgresStore : private detail::PostgresDbHolder, public SqlStore {
public:
    // Throws as PostgresDb does, or std::runtime_error when the schema cannot be migrated: the
    // server cannot run without its store.
    explicit PostgresStore(const std::string& url, PostgresOptions options = {},
                           std::function<int64_t()> clock = {});

    PostgresDb& Postgres() { return postgres; }
};

} // namespace server::store
