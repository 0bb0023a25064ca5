// The database interface on a PostgreSQL server through libpqxx: a small pool of connections
// that every thread of the process shares, each transaction SERIALIZABLE and run again when
// the server reports a serialisation failure or a deadlock.
#pragma once

#include "store/db.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server::store {

struct PostgresOptions {
    // The password when the server asks for one. Empty: libpq looks in PGPASSWORD and then in
    // the passfile (PGPASSFILE, ~/.pgpass). A URL never carries it.
    std::string password;
    // Connections open at most at once; a transaction waits for a free one.
    int connections = 8;
    // Tries of one transaction that keeps meeting serialisation failures or deadlocks.
    int attempts = 40;
};

class PostgresDb : public Db {
public:
    // `url` is postgresql://user@host:port/database, with libpq's query parameters if wanted
    // (sslmode=verify-full, ...). Connects once at once, so that a wrong address or password
    // shows at start. Throws std::invalid_argument for a URL that is not one or that holds a
    // password, std::runtime_error when the server cannot be reached.
    explicit PostgresDb(const std::string& url, PostgresOptions options = {});
    ~PostgresDb() override;
    PostgresDb(const PostgresDb&) = delete;
    PostgresDb& operator=(const PostgresDb&) = delete;

    void Transact(const std::function<void(Tx&)>& work) override;
    std::string Dialect() const override { return "postgresql"; }
    // A transaction-level advisory lock, held until the step commits or rolls back.
    void LockForMigration(Tx& tx) override;

    // The URL as given (it holds no secret): for the log.
    const std::string& Url() const { return url_; }
    // Transactions run again after a serialisation failure or deadlock since the start.
    int64_t Retries() const { return retries_.load(); }

    struct Connection;

private:
    std::unique_ptr<Connection> Connect();
    std::unique_ptr<Connection> Acquire();
    void Release(std::unique_ptr<Connection> connection);
    void Discard();
    void EnterGate();
    void LeaveGate();

    std::string url_;
    std::string conninfo_;
    PostgresOptions options_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
    // Transactions that run again after a conflict take turns in the order they came.
    std::mutex gateMutex_;
    std::condition_variable gateTurn_;
    uint64_t gateNext_ = 0, gateServing_ = 0;
    std::atomic<int64_t> retries_{0};
};

} // namespace server::store
