/*
 * Runs SQL on one SQLite connection, one transaction at a time. Transact locks the mutex, begins
 * the transaction and hands the work a SqliteTx, whose Query and Exec each compile a short-lived
 * Statement, bind the values and step it to its end. A failed prepare or step becomes an
 * exception, on which Transact rolls back and rethrows.
 */
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <string>

namespace server::store {

namespace {

// The low byte of an extended code is its primary code: a broken unique key gives 2067, and 2067 &
// 0xff is 19, SQLITE_CONSTRAINT. Callers can so catch ConstraintError apart from other failures.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    const int code = sqlite3_extended_errcode(db);
    const std::string message = what + ": " + sqlite3_errmsg(db);
    if ((code & 0xff) == SQLITE_CONSTRAINT) throw ConstraintError(message);
    throw std::runtime_error(message);
}

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            Fail(db, "sqlite prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // $1 is the first parameter wherever it stands in the text.
    void Bind(const Params& params) {
        for (size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            // SQLite numbers `$` names by first appearance, so where $2 stands before $1 it has
            // index 1; the lookup by name keeps params[0] on $1. A value the text never names
            // gives 0 and is skipped.
            const int at = sqlite3_bind_parameter_index(stmt_, name.c_str());
            if (at == 0) continue;
            const Value& v = params[i];
            if (const auto* n = std::get_if<int64_t>(&v))
                sqlite3_bind_int64(stmt_, at, *n);
            else if (const auto* s = std::get_if<std::string>(&v))
                sqlite3_bind_text(stmt_, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt_, at);
        }
    }
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(db_, "sqlite step");
    }
    Row Current() const {
        Row row;
        const int n = sqlite3_column_count(stmt_);
        row.cells.reserve(n);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt_, c)) {
            case SQLITE_NULL:
                row.cells.emplace_back(std::monostate{});
                break;
            case SQLITE_INTEGER:
                row.cells.emplace_back(static_cast<int64_t>(sqlite3_column_int64(stmt_, c)));
                break;
            default: {
                // Floats and blobs come here too and are returned as text. This call must precede
                // sqlite3_column_bytes, because it may convert the value and change its length.
                const auto* p = sqlite3_column_text(stmt_, c);
                row.cells.emplace_back(
                    std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, c)));
            }
            }
        }
        return row;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteTx : public Tx {
public:
    explicit SqliteTx(sqlite3* db) : db_(db) {}
    std::vector<Row> Query(std::string_view sql, const Params& params) override {
        Statement s(db_, sql);
        s.Bind(params);
        std::vector<Row> rows;
        while (s.Step())
            rows.push_back(s.Current());
        return rows;
    }
    int64_t Exec(std::string_view sql, const Params& params) override {
        Statement s(db_, sql);
        s.Bind(params);
        while (s.Step()) {}
        return sqlite3_changes(db_);
    }
    void Script(std::string_view sql) override { Run(db_, std::string(sql)); }

    // sqlite3_exec runs all the statements of a text, while a Statement compiles just the first
    // one, so scripts of several steps must come this way.
    static void Run(sqlite3* db, const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string why = err ? err : "unknown error";
            sqlite3_free(err);
            throw std::runtime_error("sqlite: " + why);
        }
    }

private:
    sqlite3* db_;
};

} // namespace

SqliteDb::SqliteDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which owns the message and has to be closed; the
        // text is copied before that.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
    SqliteTx::Run(db_, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
}

SqliteDb::~SqliteDb() {
    sqlite3_close(db_);
}

void SqliteDb::Transact(const std::function<void(Tx&)>& work) {
    std::lock_guard lock(mutex_);
    // Takes the write lock at once, waiting up to the 5 seconds set at opening, so the work cannot
    // read first and then fail to become the writer. The work must not call Transact on this
    // object again: mutex_ is not recursive.
    SqliteTx::Run(db_, "BEGIN IMMEDIATE");
    try {
        SqliteTx tx(db_);
        work(tx);
        SqliteTx::Run(db_, "COMMIT");
    } catch (...) {
        // The result is ignored: SQLite may have rolled back by itself already, and the caller
        // needs the first error.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int SqliteDb::UserVersion() {
    int version = 0;
    Transact([&](Tx& tx) { version = static_cast<int>(tx.Query("PRAGMA user_version").at(0).Int(0)); });
    return version;
}

} // namespace server::store
