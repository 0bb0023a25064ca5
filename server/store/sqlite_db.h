// The database interface on an embedded SQLite file: write-ahead logging, foreign keys on, one
// connection that one transaction at a time holds (SQLite has one writer anyway).
#pragma once

#include "store/db.h"

#include <mutex>
#include <string>

struct sqlite3;

namespace server::store {

class SqliteDb : public Db {
public:
    // `path` ":memory:" gives a private in-memory database. Throws std::runtime_error when the
    // file cannot be opened.
    explicit SqliteDb(const std::string& path);
    ~SqliteDb() override;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void Transact(const std::function<void(Tx&)>& work) override;
    std::string Dialect() const override { return "sqlite"; }
    // SQLite's own schema counter: non-zero on a file made before the numbered steps were kept
    // in a table.
    int UserVersion();

private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

} // namespace server::store
