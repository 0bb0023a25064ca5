/*
 * Builds the store on base-class order: the holder connects the database first, then the SQL layer
 * is constructed over it.
 */
#include "store/postgres_store.h"

namespace server::store {

detail::PostgresDbHolder::PostgresDbHolder(const std::string& url, PostgresOptions options)
    : postgres(url, std::move(options)) {}

PostgresStore::PostgresStore(const std::string& url, PostgresOptions options, std::function<int64_t()> clock)
    : PostgresDbHolder(url, std::move(options)), SqlStore(postgres, std::move(clock)) {}

} // namespace server::store
