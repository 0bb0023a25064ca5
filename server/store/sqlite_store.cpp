/*
 * Keeps users, token hashes, balances, the ledger, the slots and the match journal in one SQLite
 * database reached over a single connection. Opening sets the connection up and then runs the
 * migrations, so later queries can count on the newest tables. A call takes the mutex, prepares
 * its own statement, binds, steps and copies the columns out before that statement is finalized.
 * Calls that write two tables wrap both writes in BEGIN IMMEDIATE and roll back on an exception,
 * so a transfer and its ledger row, or a user and its token, appear together or not at all.
 */
#include "store/sqlite_store.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sqlite3.h>

#include <stdexcept>

namespace server::store {

namespace {

// The high half of a byte comes first, so 0x3f gives "3f". The result has exactly 2 * n
// characters: a 32-byte digest becomes 64.
std::string Hex(const unsigned char* data, size_t n) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += DIGITS[data[i] >> 4];
        out += DIGITS[data[i] & 15];
    }
    return out;
}

// One prepared statement; bound values are copied, columns read by index.
class Statement {
public:
    // On a failed prepare SQLite leaves stmt_ null, so throwing here, where the destructor will
    // not run, leaks nothing.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
    // Finalizing also ends a query that stopped on a row, as Balance and Applied leave theirs, so
    // no read stays open after the call.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns in Text and Int count from 0. Returning *this
    // lets callers chain the binds and end with Step.
    Statement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy. Callers bind temporaries such as
        // HashToken(token), which are gone before a Step in a later statement runs.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // True while a row is there; throws on an error (a broken database is not a result).
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }
    // A NULL column reads as an empty string, so the caller cannot tell the two apart.
    std::string Text(int col) const {
        const auto* p = sqlite3_column_text(stmt_, col);
        // The text is fetched before its length: fetching may convert the value, and the byte
        // count has to be that of the converted text.
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, col))
                 : std::string();
    }
    int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Each step brings the schema from version i to i + 1; a database records the last one it ran
// in user_version, so a server only ever runs the steps it has not seen.
constexpr const char* MIGRATIONS[] = {
    // 1: users, tokens (hashed), balances and the ledger.
    "CREATE TABLE users (id TEXT PRIMARY KEY, name TEXT NOT NULL, advanced_dice INTEGER NOT NULL DEFAULT 0,"
    " balance INTEGER NOT NULL DEFAULT 0 CHECK (balance >= 0));"
    "CREATE TABLE tokens (hash TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id));"
    "CREATE TABLE ledger (room TEXT NOT NULL, user_id TEXT NOT NULL REFERENCES users(id), kind TEXT NOT NULL,"
    " amount INTEGER NOT NULL, at INTEGER NOT NULL DEFAULT (unixepoch()), PRIMARY KEY (room, user_id, "
    "kind));",
    // 2: the tables players pick.
    "CREATE TABLE slots (id TEXT PRIMARY KEY, game_mode TEXT NOT NULL, players INTEGER NOT NULL,"
    " entry_fee INTEGER NOT NULL, prizes TEXT NOT NULL, duration INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO slots VALUES"
    " ('classic-2-10', 'classic', 2, 1000, '1800', 0),"
    " ('classic-4-10', 'classic', 4, 1000, '2400,1200', 0),"
    " ('classic-2-50', 'classic', 2, 5000, '9000', 0),"
    " ('onetoken-2-5', 'onetoken', 2, 500, '900', 0),"
    " ('timer-2-20', 'timer', 2, 2000, '3600', 600),"
    " ('mania-2-10', 'mania', 2, 1000, '1800', 0),"
    " ('free-2-0', 'classic', 2, 0, '0', 0);",
    // 3: the journal of running matches.
    "CREATE TABLE matches (room_id TEXT PRIMARY KEY, state TEXT NOT NULL, updated_at INTEGER NOT NULL "
    "DEFAULT (unixepoch()));",
};

// "2400,1200" is cut at index 4 into 2400; the next search starts at 5, finds no comma, takes the
// rest as 1200 and sets `at` to 10, past the 9 characters. Empty text gives no prizes, and a piece
// that does not start with a number makes std::stoll throw.
std::vector<Minor> ParsePrizes(const std::string& text) {
    std::vector<Minor> out;
    size_t at = 0;
    while (at < text.size()) {
        // The last piece has no comma and find returns npos. Without the min, end + 1 would wrap
        // to 0 and the loop would start over for ever.
        const size_t end = std::min(text.find(',', at), text.size());
        out.push_back(std::stoll(text.substr(at, end - at)));
        at = end + 1;
    }
    return out;
}

} // namespace

// The same token gives the same hash each time, which lets UserByToken find its row by plain
// equality on the primary key. AddUser and UserByToken must go on hashing alike, or stored tokens
// stop matching.
std::string HashToken(const std::string& token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    return Hex(digest, sizeof digest);
}

// `bytes` counts raw bytes and the text is twice as long: 8 give the 16 digits of a user id, 32
// the 64 digits of a token. A failing generator throws, so the zero-filled buffer is never
// returned as if it were random.
std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("the system's random generator failed");
    return Hex(reinterpret_cast<const unsigned char*>(raw.data()), bytes);
}

SqliteStore::SqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and null only when it could
        // not allocate one. The message belongs to that handle, so it is copied before the close.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path + ": " + why);
    }
    // When another connection holds the lock on the file, a statement retries for up to five
    // seconds before it fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // Foreign keys are enforced per connection and the setting is ignored inside a transaction, so
    // it is made here, before Migrate begins one. With write-ahead logging, NORMAL syncs less
    // often: a power cut can lose the latest commits but does not corrupt the file.
    Exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
    Migrate();
}

SqliteStore::~SqliteStore() {
    sqlite3_close(db_);
}

void SqliteStore::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The text is owned by SQLite and freed on the next line, so the exception needs its own
        // copy.
        const std::string why = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error("sqlite: " + why);
    }
}

int SqliteStore::SchemaVersion() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "PRAGMA user_version");
    s.Step();
    return static_cast<int>(s.Int(0));
}

// MIGRATIONS[v] leads from version v to v + 1. A new file reports 0 and runs all three steps; one
// at version 1 runs indexes 1 and 2 and ends at 3; one already at or above `want` runs none. New
// steps go at the end, because changing an old one does not reach databases that have run it.
void SqliteStore::Migrate() {
    const int have = SchemaVersion();
    const int want = static_cast<int>(std::size(MIGRATIONS));
    for (int v = have; v < want; ++v) {
        Exec("BEGIN IMMEDIATE");
        try {
            Exec(MIGRATIONS[v]);
            Exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
            Exec("COMMIT");
        } catch (...) {
            // Called directly and not through Exec, so that a failing rollback cannot throw and
            // hide the first error.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

// The plain token leaves only in the return value; the database gets its hash, so a lost token
// cannot be read back.
NewUser SqliteStore::AddUser(const std::string& name, Minor balance, bool advancedDice) {
    std::lock_guard lock(mutex_);
    NewUser out;
    out.user = User{"u" + RandomHex(8), name, advancedDice};
    out.token = RandomHex(32);
    Exec("BEGIN IMMEDIATE");
    try {
        // The user goes in first because the token row refers to it. A negative opening balance
        // breaks the table's CHECK, Step throws, and neither row stays.
        Statement u(db_, "INSERT INTO users (id, name, advanced_dice, balance) VALUES (?, ?, ?, ?)");
        u.Bind(1, out.user.id).Bind(2, name).Bind(3, int64_t{advancedDice}).Bind(4, balance).Step();
        Statement t(db_, "INSERT INTO tokens (hash, user_id) VALUES (?, ?)");
        t.Bind(1, HashToken(out.token)).Bind(2, out.user.id).Step();
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return out;
}

std::optional<User> SqliteStore::UserByToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT u.id, u.name, u.advanced_dice FROM tokens t JOIN users u ON u.id = t.user_id"
                     " WHERE t.hash = ?");
    s.Bind(1, HashToken(token));
    if (!s.Step()) return std::nullopt;
    return User{s.Text(0), s.Text(1), s.Int(2) != 0};
}

std::optional<User> SqliteStore::UserById(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, name, advanced_dice FROM users WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return User{s.Text(0), s.Text(1), s.Int(2) != 0};
}

std::optional<Minor> SqliteStore::Balance(const std::string& userId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT balance FROM users WHERE id = ?");
    s.Bind(1, userId);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
}

TransferResult SqliteStore::Apply(const Transfer& t) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock before the reads, so no other connection can change the
    // balance between the check and the update.
    Exec("BEGIN IMMEDIATE");
    try {
        TransferResult result = TransferResult::Applied;
        Statement seen(db_, "SELECT 1 FROM ledger WHERE room = ? AND user_id = ? AND kind = ?");
        seen.Bind(1, t.room).Bind(2, t.userId).Bind(3, t.kind);
        Statement bal(db_, "SELECT balance FROM users WHERE id = ?");
        bal.Bind(1, t.userId);
        // The ledger is asked first, so a repeated fee is AlreadyApplied even when the first one
        // emptied the account: 1000 less a fee of 1000 leaves 0, and the retry must not become
        // InsufficientBalance.
        if (seen.Step()) {
            result = TransferResult::AlreadyApplied;
        } else if (!bal.Step()) {
            result = TransferResult::UnknownUser;
        } else if (bal.Int(0) + t.amount < 0) {
            result = TransferResult::InsufficientBalance;
        } else {
            Statement l(db_, "INSERT INTO ledger (room, user_id, kind, amount) VALUES (?, ?, ?, ?)");
            l.Bind(1, t.room).Bind(2, t.userId).Bind(3, t.kind).Bind(4, t.amount).Step();
            Statement u(db_, "UPDATE users SET balance = balance + ? WHERE id = ?");
            u.Bind(1, t.amount).Bind(2, t.userId).Step();
        }
        // The other outcomes have written nothing; their rollback just closes the transaction so
        // the next BEGIN can succeed.
        Exec(result == TransferResult::Applied ? "COMMIT" : "ROLLBACK");
        return result;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

bool SqliteStore::Applied(const std::string& room, const std::string& userId, const std::string& kind) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT 1 FROM ledger WHERE room = ? AND user_id = ? AND kind = ?");
    s.Bind(1, room).Bind(2, userId).Bind(3, kind);
    return s.Step();
}

std::vector<Slot> SqliteStore::Slots() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, game_mode, players, entry_fee, prizes, duration FROM slots ORDER BY id");
    std::vector<Slot> out;
    while (s.Step())
        out.push_back(Slot{s.Text(0), s.Text(1), static_cast<int>(s.Int(2)), s.Int(3), ParsePrizes(s.Text(4)),
                           static_cast<int>(s.Int(5))});
    return out;
}

// Reads all slots and picks one by id, which is the primary key, so at most one matches. Slots
// takes the mutex itself.
std::optional<Slot> SqliteStore::SlotById(const std::string& id) {
    for (Slot& s : Slots())
        if (s.id == id) return std::move(s);
    return std::nullopt;
}

// One row per room: the first call inserts it, later ones replace its state and time, so only the
// latest state can be resumed.
void SqliteStore::Journal(const JournalEntry& entry) {
    std::lock_guard lock(mutex_);
    Statement s(
        db_, "INSERT INTO matches (room_id, state, updated_at) VALUES (?, ?, unixepoch())"
             " ON CONFLICT (room_id) DO UPDATE SET state = excluded.state, updated_at = excluded.updated_at");
    s.Bind(1, entry.roomId).Bind(2, entry.state).Step();
}

// Forgetting a room that has no row deletes nothing and is not an error.
void SqliteStore::Forget(const std::string& roomId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM matches WHERE room_id = ?");
    s.Bind(1, roomId).Step();
}

std::vector<JournalEntry> SqliteStore::Journalled() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT room_id, state FROM matches ORDER BY room_id");
    std::vector<JournalEntry> out;
    while (s.Step())
        out.push_back(JournalEntry{s.Text(0), s.Text(1)});
    return out;
}

} // namespace server::store
