#include "store/postgres_db.h"

#include <libpq-fe.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <random>
#include <thread>

namespace server::store {

namespace {

// Any number will do as long as every process of the deployment uses the same one.
constexpr int64_t MIGRATION_LOCK = 0x72757669'0001;
// Tries of a migration step that fails for another reason than a conflict (see Transact).
constexpr int MIGRATION_TRIES = 3;

// Column types that come back as integers; everything else comes back as text.
constexpr pqxx::oid BOOL_TYPE = 16, INT8_TYPE = 20, INT2_TYPE = 21, INT4_TYPE = 23, OID_TYPE = 26,
                    NUMERIC_TYPE = 1700;

// libpq's messages are "ERROR:  text\nDETAIL:  ...": the detail may quote the values of a key,
// so only the first line goes on.
std::string FirstLine(const char* what) {
    std::string s = what;
    s = s.substr(0, s.find('\n'));
    for (const char* prefix : {"ERROR:  ", "FATAL:  "})
        if (s.rfind(prefix, 0) == 0) s.erase(0, std::string_view(prefix).size());
    return s;
}

// The value as libpq wants it in a keyword=value connection string.
std::string Quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string Conninfo(const std::string& url, const std::string& password) {
    if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0)
        throw std::invalid_argument("a PostgreSQL store is named by a URL such as "
                                    "postgresql://user@host:5432/database, not \"" +
                                    url + "\"");
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        const std::string why = error ? FirstLine(error) : "out of memory";
        PQfreemem(error);
        throw std::invalid_argument("the store URL is not one libpq reads: " + why);
    }
    std::string conninfo;
    bool hasPassword = false, hasName = false;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const std::string keyword = o->keyword;
        if (keyword == "password") {
            hasPassword = hasPassword || o->val[0] != '\0';
            continue;
        }
        if (keyword == "fallback_application_name") hasName = true;
        conninfo += keyword + "=" + Quoted(o->val) + " ";
    }
    PQconninfoFree(options);
    if (hasPassword)
        throw std::invalid_argument(
            "the store URL holds a password, which process lists and logs would show: "
            "give it in PGPASSWORD or a passfile instead");
    if (!hasName) conninfo += "fallback_application_name='ruvi-server' ";
    // Texts are UTF-8 whatever the locale of the process says.
    conninfo += "client_encoding='UTF8'";
    if (!password.empty()) conninfo += " password=" + Quoted(password);
    return conninfo;
}

// The highest $n in the statement outside literals, comments and quoted names. SQLite ignores
// values that the statement does not name; PostgreSQL refuses them, so the driver sends only
// as many as the statement names.
size_t HighestParameter(std::string_view sql) {
    size_t highest = 0;
    size_t i = 0;
    auto skipTo = [&](std::string_view end) {
        const size_t at = sql.find(end, i);
        i = at == std::string_view::npos ? sql.size() : at + end.size();
    };
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            ++i;
            skipTo(std::string_view(&c, 1)); // a doubled quote is two literals in a row: the same
        } else if (sql.compare(i, 2, "--") == 0) {
            skipTo("\n");
        } else if (sql.compare(i, 2, "/*") == 0) {
            i += 2;
            skipTo("*/");
        } else if (c == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            size_t n = 0;
            const auto [end, ec] = std::from_chars(sql.data() + i + 1, sql.data() + sql.size(), n);
            if (ec == std::errc()) highest = std::max(highest, n);
            i = end - sql.data();
        } else if (c == '$') {
            // A dollar-quoted body: $tag$ ... $tag$.
            size_t j = i + 1;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_'))
                ++j;
            if (j < sql.size() && sql[j] == '$') {
                const std::string tag(sql.substr(i, j - i + 1));
                i = j + 1;
                skipTo(tag);
            } else {
                i = j;
            }
        } else {
            ++i;
        }
    }
    return highest;
}

std::optional<int64_t> WholeNumber(const char* text, size_t size) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text, text + size, v);
    if (ec != std::errc() || end != text + size) return std::nullopt;
    return v;
}

bool IsRetryable(const std::string& sqlstate) {
    return sqlstate == "40001" || sqlstate == "40P01";
}

// Bad values are the caller's answer as much as a broken key is: a NUL byte or a byte sequence
// that is not UTF-8 in a text, which SQLite would have kept.
bool IsRefusedValue(const std::string& sqlstate) {
    return sqlstate.rfind("23", 0) == 0 || sqlstate == "22021";
}

// The SQLSTATE of a failure: libpqxx 6 gives its own classes to the transaction-rollback
// states (class 40) and keeps the code only for the others.
std::string StateOf(const pqxx::failure& e) {
    if (const auto* sql = dynamic_cast<const pqxx::sql_error*>(&e)) return sql->sqlstate();
    if (dynamic_cast<const pqxx::serialization_failure*>(&e)) return "40001";
    if (dynamic_cast<const pqxx::deadlock_detected*>(&e)) return "40P01";
    if (dynamic_cast<const pqxx::statement_completion_unknown*>(&e)) return "40003";
    if (dynamic_cast<const pqxx::transaction_rollback*>(&e)) return "40000";
    return {};
}

// A random pause of up to 2^attempt ms (at most 16), so that processes that conflicted do not
// meet again at once.
void Backoff(int attempt) {
    thread_local std::minstd_rand random{std::random_device{}()};
    const int ceiling = 1 << std::min(attempt, 4);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (ceiling * 1000)));
}

} // namespace

struct PostgresDb::Connection {
    explicit Connection(const std::string& conninfo) : link(conninfo), quiet(link) {}
    pqxx::connection link;
    // Notices would go to standard error; the store has nothing to learn from them.
    pqxx::quiet_errorhandler quiet;
};

namespace {

class PostgresTx : public Tx {
public:
    // With `savepoints` each statement runs inside a savepoint of its own, so that a statement
    // that fails leaves the transaction usable, as it does on SQLite.
    PostgresTx(pqxx::transaction_base& t, bool savepoints) : t_(t), savepoints_(savepoints) {}

    std::vector<Row> Query(std::string_view sql, const Params& params) override {
        const pqxx::result r = Run(sql, &params);
        std::vector<Row> rows;
        rows.reserve(r.size());
        const auto columns = r.columns();
        std::vector<pqxx::oid> types(columns);
        for (pqxx::row::size_type c = 0; c < columns; ++c)
            types[c] = r.column_type(c);
        for (const pqxx::row& source : r) {
            Row row;
            row.cells.reserve(columns);
            for (pqxx::row::size_type c = 0; c < columns; ++c)
                row.cells.push_back(Cell(source[c], types[c]));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    int64_t Exec(std::string_view sql, const Params& params) override {
        return static_cast<int64_t>(Run(sql, &params).affected_rows());
    }

    void Script(std::string_view sql) override { Run(sql, nullptr); }

    // Set by LockForMigration.
    bool migrating = false;
    // The SQLSTATE of the first statement that failed and took the transaction down with it,
    // and whether the work went on to another statement after it.
    std::string failedState;
    bool wentOn = false;
    bool broken = false;

private:
    // `params` null: several statements without parameters.
    pqxx::result Run(std::string_view sql, const Params* params) {
        if (!failedState.empty()) wentOn = true;
        if (savepoints_) t_.exec("SAVEPOINT statement");
        try {
            pqxx::result r = params ? WithParams(sql, *params) : t_.exec(std::string(sql));
            if (savepoints_) t_.exec("RELEASE SAVEPOINT statement");
            return r;
        } catch (const pqxx::broken_connection&) {
            broken = true;
            throw;
        } catch (const pqxx::failure& e) {
            const std::string state = StateOf(e);
            if (savepoints_ && !IsRetryable(state))
                t_.exec("ROLLBACK TO SAVEPOINT statement");
            else if (failedState.empty())
                failedState = state.empty() ? "XX000" : state;
            if (IsRefusedValue(state)) throw ConstraintError("postgresql: " + FirstLine(e.what()));
            throw;
        }
    }

    pqxx::result WithParams(std::string_view sql, const Params& params) {
        const size_t count = std::min(params.size(), HighestParameter(sql));
        std::vector<std::string> texts(count);
        std::vector<const char*> values(count, nullptr);
        for (size_t i = 0; i < count; ++i) {
            if (const auto* n = std::get_if<int64_t>(&params[i])) {
                texts[i] = std::to_string(*n);
                values[i] = texts[i].c_str();
            } else if (const auto* s = std::get_if<std::string>(&params[i])) {
                if (s->find('\0') != std::string::npos)
                    throw ConstraintError("postgresql: text $" + std::to_string(i + 1) +
                                          " holds a NUL byte, which a PostgreSQL text cannot");
                values[i] = s->c_str();
            }
        }
        return t_.exec_params(std::string(sql), pqxx::prepare::make_dynamic_params(values));
    }

    static Value Cell(const pqxx::field& f, pqxx::oid type) {
        if (f.is_null()) return std::monostate{};
        switch (type) {
        case BOOL_TYPE:
            return int64_t{f.c_str()[0] == 't'};
        case INT2_TYPE:
        case INT4_TYPE:
        case INT8_TYPE:
        case OID_TYPE:
        case NUMERIC_TYPE:
            // SUM of a BIGINT is a NUMERIC: a whole one that fits reads as the number it is.
            if (const auto v = WholeNumber(f.c_str(), f.size())) return *v;
            [[fallthrough]];
        default:
            return std::string(f.c_str(), f.size());
        }
    }

    pqxx::transaction_base& t_;
    bool savepoints_;
};

// A pooled connection, back to the pool when it goes out of scope unless it broke.
class Lease {
public:
    Lease(std::unique_ptr<PostgresDb::Connection> c,
          std::function<void(std::unique_ptr<PostgresDb::Connection>)> back)
        : c_(std::move(c)), back_(std::move(back)) {}
    ~Lease() { back_(std::move(c_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pqxx::connection& Link() { return c_->link; }
    void Broke() { c_.reset(); }

private:
    std::unique_ptr<PostgresDb::Connection> c_;
    std::function<void(std::unique_ptr<PostgresDb::Connection>)> back_;
};

// What reaches the caller of an error from the server: its first line, as ConstraintError when
// the caller may take it as an answer.
[[noreturn]] void RethrowForCaller(std::exception_ptr error) {
    if (!error) throw std::runtime_error("postgresql: the connection broke");
    try {
        std::rethrow_exception(error);
    } catch (const pqxx::failure& e) {
        if (IsRefusedValue(StateOf(e))) throw ConstraintError("postgresql: " + FirstLine(e.what()));
        throw std::runtime_error("postgresql: " + FirstLine(e.what()));
    }
}

} // namespace

PostgresDb::PostgresDb(const std::string& url, PostgresOptions options)
    : url_(url), conninfo_(Conninfo(url, options.password)), options_(std::move(options)) {
    options_.connections = std::max(1, options_.connections);
    options_.attempts = std::max(1, options_.attempts);
    options_.password.clear(); // it lives on in the connection string only
    idle_.push_back(Connect());
    open_ = 1;
}

PostgresDb::~PostgresDb() = default;

std::unique_ptr<PostgresDb::Connection> PostgresDb::Connect() {
    try {
        auto c = std::make_unique<Connection>(conninfo_);
        pqxx::nontransaction setup(c->link);
        setup.exec("SET client_min_messages TO warning");
        return c;
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot connect to " + url_ + ": " + FirstLine(e.what()));
    }
}

std::unique_ptr<PostgresDb::Connection> PostgresDb::Acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < options_.connections; });
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
    }
    ++open_;
    lock.unlock();
    try {
        return Connect();
    } catch (...) {
        Discard();
        throw;
    }
}

void PostgresDb::Release(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    freed_.notify_one();
}

void PostgresDb::Discard() {
    {
        std::lock_guard lock(mutex_);
        --open_;
    }
    freed_.notify_one();
}

void PostgresDb::EnterGate() {
    std::unique_lock lock(gateMutex_);
    const uint64_t ticket = gateNext_++;
    gateTurn_.wait(lock, [&] { return gateServing_ == ticket; });
}

void PostgresDb::LeaveGate() {
    {
        std::lock_guard lock(gateMutex_);
        ++gateServing_;
    }
    gateTurn_.notify_all();
}

void PostgresDb::Transact(const std::function<void(Tx&)>& work) {
    int attempt = 0, migrationTries = 0;
    bool savepoints = false, pause = false;
    for (;;) {
        // After a conflict, one transaction of this process at a time runs again. Many threads
        // that all write one row (the house's account takes every fee) would otherwise meet
        // again on every try, and a few of them would run out of tries; in turn, each of them
        // meets only the transactions that are on their first try.
        if (pause) Backoff(attempt);
        pause = false;
        struct Turn {
            PostgresDb* db;
            ~Turn() {
                if (db) db->LeaveGate();
            }
        } turn{attempt > 0 ? this : nullptr};
        if (turn.db) EnterGate();
        Lease lease(Acquire(), [this](std::unique_ptr<Connection> c) {
            if (c)
                Release(std::move(c));
            else
                Discard();
        });
        std::string state; // of the statement that failed, when one did
        std::exception_ptr error;
        bool migrating = false, wentOn = false, broken = false;
        try {
            pqxx::transaction<pqxx::serializable> t(lease.Link());
            PostgresTx tx(t, savepoints);
            try {
                work(tx);
            } catch (...) {
                error = std::current_exception();
            }
            state = tx.failedState;
            migrating = tx.migrating;
            wentOn = tx.wentOn;
            broken = tx.broken;
            if (!error && state.empty() && !broken) {
                t.commit();
                return;
            }
        } catch (const pqxx::in_doubt_error&) {
            lease.Broke();
            throw std::runtime_error(
                "postgresql: the connection to " + url_ +
                " broke while committing; the transaction may or may not have taken effect");
        } catch (const pqxx::broken_connection&) {
            broken = true;
            error = std::current_exception();
        } catch (const pqxx::failure& e) {
            // BEGIN or COMMIT failed: at COMMIT, a serialisation failure or a deferred check.
            state = StateOf(e);
            error = std::current_exception();
        }
        // The transaction is rolled back. Run it again, or tell the caller why not.
        if (broken) {
            // Nothing was committed: the work runs again on a new connection.
            lease.Broke();
            if (++attempt >= options_.attempts) RethrowForCaller(error);
            pause = true;
            continue;
        }
        if (IsRetryable(state)) {
            if (++attempt >= options_.attempts)
                throw std::runtime_error("postgresql: the transaction still conflicted with others after " +
                                         std::to_string(attempt) + " tries");
            ++retries_;
            pause = true;
            continue;
        }
        // A migration that waited for the lock has a snapshot from before the other process
        // committed: it runs that process's step again and fails on what the step made (a table
        // that exists, the step's row in schema_migrations). From a fresh snapshot it sees the
        // step done.
        if (migrating && !state.empty() && ++migrationTries < MIGRATION_TRIES) continue;
        // The work caught a refused statement and went on, as it may on SQLite, where the
        // statement alone is undone: run it again with each statement in a savepoint.
        if (IsRefusedValue(state) && !savepoints && (wentOn || !error)) {
            savepoints = true;
            continue;
        }
        if (error) RethrowForCaller(error);
        throw std::runtime_error("postgresql: the transaction went on after a statement failed (SQLSTATE " +
                                 state + ")");
    }
}

void PostgresDb::LockForMigration(Tx& tx) {
    if (auto* own = dynamic_cast<PostgresTx*>(&tx)) own->migrating = true;
    tx.Query("SELECT pg_advisory_xact_lock($1)", {MIGRATION_LOCK});
}

} // namespace server::store
