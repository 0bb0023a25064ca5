/*
 * Reads result cells as integers or text whichever way they are stored, and brings a schema up to
 * date using a table that records the steps already run.
 */
#include "store/db.h"

#include <algorithm>

namespace server::store {

// NULL reads as 0 and the text "42" as 42; text that doesn't start with a number makes stoll
// throw.
int64_t Row::Int(size_t i) const {
    const Value& v = cells.at(i);
    if (const auto* n = std::get_if<int64_t>(&v)) return *n;
    if (const auto* s = std::get_if<std::string>(&v)) return std::stoll(*s);
    return 0;
}

std::string Row::Text(size_t i) const {
    const Value& v = cells.at(i);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    return {};
}

namespace {

constexpr std::string_view LEDGER_OF_STEPS =
    "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)";

} // namespace

// Creating the table first lets a new database answer 0 instead of failing on the SELECT.
int SchemaVersion(Db& db) {
    return db.With([](Tx& tx) {
        tx.Exec(LEDGER_OF_STEPS);
        return static_cast<int>(
            tx.Query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").at(0).Int(0));
    });
}

int Migrate(Db& db, const std::vector<Migration>& steps, int64_t now) {
    std::vector<Migration> ordered = steps;
    std::sort(ordered.begin(), ordered.end(),
              [](const Migration& a, const Migration& b) { return a.version < b.version; });
    for (const Migration& step : ordered) {
        db.Transact([&](Tx& tx) {
            // Taken before the check below, so that two processes can't both find the step missing
            // and run it.
            db.LockForMigration(tx);
            tx.Exec(LEDGER_OF_STEPS);
            // Another process may have run this step while this one waited for the lock.
            if (!tx.Query("SELECT 1 FROM schema_migrations WHERE version = $1", {int64_t{step.version}})
                     .empty())
                return;
            // Shares a transaction with the INSERT, so a failed step leaves no record and runs
            // again next time.
            tx.Script(step.sql);
            tx.Exec("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
                    {int64_t{step.version}, now});
        });
    }
    // Read from the table, not from `steps`: a database at 7 given steps up to 5 returns 7.
    return SchemaVersion(db);
}

} // namespace server::store
