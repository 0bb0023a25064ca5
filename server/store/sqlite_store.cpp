#include "store/sqlite_store.h"

namespace server::store {

detail::SqliteDbHolder::SqliteDbHolder(const std::string& path) : sqlite(path) {
    // A file from before the steps were kept in a table would have every step run on it again.
    const bool keepsSteps = sqlite.With([](Tx& tx) {
        return !tx.Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'")
                    .empty();
    });
    if (sqlite.UserVersion() != 0 && !keepsSteps)
        throw std::runtime_error(path +
                                 " was made by an older server whose schema cannot be brought up to date; "
                                 "move it away to start afresh");
}

SqliteStore::SqliteStore(const std::string& path, std::function<int64_t()> clock)
    : SqliteDbHolder(path), SqlStore(sqlite, std::move(clock)) {}

} // namespace server::store
