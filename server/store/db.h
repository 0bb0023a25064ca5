// The little a store needs from a SQL database: transactions, and statements with bound
// parameters. The same SQL runs on every driver: parameters are written $1, $2, ... and the
// schema sticks to what SQLite and PostgreSQL both understand (BIGINT, TEXT, ON CONFLICT,
// RETURNING; times are passed in, never taken from the database's clock).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace server::store {

// NULL, an integer or a text: every column and parameter the store uses is one of these.
using Value = std::variant<std::monostate, int64_t, std::string>;
using Params = std::vector<Value>;

struct Row {
    std::vector<Value> cells;
    bool Null(size_t i) const { return std::holds_alternative<std::monostate>(cells.at(i)); }
    int64_t Int(size_t i) const;
    std::string Text(size_t i) const;
};

// A statement broke a constraint (a unique key, a CHECK): the caller may treat it as an answer.
struct ConstraintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Tx {
public:
    virtual ~Tx() = default;
    virtual std::vector<Row> Query(std::string_view sql, const Params& params = {}) = 0;
    // Returns the number of rows the statement changed.
    virtual int64_t Exec(std::string_view sql, const Params& params = {}) = 0;
    // Several statements without parameters (the schema's migrations).
    virtual void Script(std::string_view sql) = 0;
};

class Db {
public:
    virtual ~Db() = default;
    // Runs `work` in one serialisable transaction: committed when it returns, rolled back when
    // it throws (the exception goes on to the caller). A driver may run `work` again after a
    // serialisation conflict, so `work` must not have effects outside the transaction.
    virtual void Transact(const std::function<void(Tx&)>& work) = 0;
    // "sqlite" or "postgresql".
    virtual std::string Dialect() const = 0;
    // Called inside the migration transaction, so that processes starting together migrate one
    // after the other.
    virtual void LockForMigration(Tx&) {}

    template <class F>
    auto With(F&& f) -> std::invoke_result_t<F, Tx&> {
        using R = std::invoke_result_t<F, Tx&>;
        if constexpr (std::is_void_v<R>) {
            Transact(f);
        } else {
            R out{};
            Transact([&](Tx& tx) { out = f(tx); });
            return out;
        }
    }
};

// One schema step; steps run in order of `version`, each in its own transaction, and a
// database records the ones it has run.
struct Migration {
    int version;
    std::string_view sql;
};

// Applies the steps the database has not run yet; returns the version it ends at. Throws when a
// step fails (that step is rolled back, the earlier ones stay).
int Migrate(Db& db, const std::vector<Migration>& steps, int64_t now);
int SchemaVersion(Db& db);

} // namespace server::store
