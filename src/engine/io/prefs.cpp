/*
 * Keeps named settings in memory and writes them to an SQLite file on request. Reads and writes go
 * to one shared state under one mutex; a change updates the value map and is also noted as
 * pending. Open fills the map from the file, and Save replays the pending changes in one
 * transaction, clearing them only once it has committed. If the file cannot be opened, the same
 * calls go on working in memory, but Save reports failure.
 */
#include "engine/io/prefs.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/io/files.h"
#include "engine/io/log.h"

namespace engine {

namespace {

using Value = std::variant<std::string, int32_t, float>;
// These numbers are written to the type column of each row, so changing one makes existing files
// read wrongly.
enum StoredType : int { TEXT = 1, INTEGER = 2, REAL = 3 };

// The mutex guards every other field. Reads are answered from the value map alone; the database is
// read only while opening.
struct PrefsState {
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::string path;
    std::map<std::string, Value, std::less<>> values;
    // Holds the last change per key, so setting a key ten times before a Save writes one row.
    std::map<std::string, std::optional<Value>, std::less<>> dirty; // nullopt: deleted
    // Tells Save to empty the table before it applies the pending changes, which were therefore
    // all made after the DeleteAll.
    bool clearAll = false;
    // Open failed and the values live in memory only: a Save cannot keep them.
    bool fellBack = false;
    bool fellBackReported = false;
};

// Built on first use, so code that runs during static initialisation can already call in.
PrefsState& State() {
    static PrefsState s;
    return s;
}

// Why an open failed, and whether moving the file aside can help.
struct OpenFailure {
    std::string message;
    bool fileIsBad = false; // corrupt or unreadable, as opposed to busy or out of space
};

// The low byte of an SQLite result is its primary code. Extended codes are switched on, so a
// damaged index arrives as 779, and 779 & 0xFF gives 11, SQLITE_CORRUPT.
bool IsFileProblem(int code) {
    const int primary = code & 0xFF;
    // Not SQLITE_BUSY, SQLITE_FULL or SQLITE_IOERR: those pass, and moving a healthy file aside
    // would lose the player's settings.
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN ||
           primary == SQLITE_PERM || primary == SQLITE_FORMAT;
}

// The message text is freed here because callers read sqlite3_errmsg from the connection instead;
// freeing null is harmless when there was no error.
bool Exec(sqlite3* db, const char* sql, int* code = nullptr) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (code) *code = rc;
    return rc == SQLITE_OK;
}

// Creates the file owner-only before SQLite sees it, so it is never readable by others, even
// for a moment (SQLite gives its journal the same rights); then opens it, checks its
// structure, creates the table and loads every row.
std::optional<OpenFailure> OpenDatabase(const std::string& path, sqlite3*& outDb,
                                        std::map<std::string, Value, std::less<>>& outValues) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The mode given here counts
    // only for a new file, which is why fchmod follows for one that already existed with wider
    // rights.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return OpenFailure{std::string("cannot open: ") + std::strerror(errno), errno == EACCES};
    ::fchmod(fd, 0600);
    ::close(fd);

    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE is needed: the file exists by now, and SQLite takes an empty file as a
    // new database.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Copies the message before closing, because its text belongs to the connection. SQLite can
    // leave db null when it runs out of memory, hence the second source of text. Statements must
    // be finalized before this runs, or the close is refused.
    auto fail = [&](int code) {
        OpenFailure f{db ? sqlite3_errmsg(db) : sqlite3_errstr(code), IsFileProblem(code)};
        sqlite3_close(db);
        return f;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db, 1);
    // Waits up to 2000 ms for another connection's lock before a call gives up with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 2000);

    // A sound database answers with the single row "ok"; otherwise the rows describe the damage.
    // The text is compared before the finalize, which frees it.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(check);
    const bool healthy = rc == SQLITE_ROW &&
                         std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    if (!healthy) {
        sqlite3_close(db);
        return OpenFailure{"the file is corrupt", true};
    }
    // With FULL, SQLite syncs to disk at each commit, so a finished Save also survives a power
    // cut. The value column has no declared type, so each row keeps the storage class it was bound
    // with.
    if (!Exec(db, "PRAGMA synchronous=FULL", &rc) ||
        !Exec(
            db,
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
            &rc))
        return fail(rc);

    sqlite3_stmt* rows = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &rows, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // Filled separately and handed over at the end, so a read error halfway leaves the caller's
    // map and handle untouched.
    std::map<std::string, Value, std::less<>> loaded;
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        // The length comes from SQLite, not from a terminator, so a key with a zero byte inside is
        // kept whole. The text is fetched first, since that call may convert the value and change
        // its byte count.
        std::string key(keyText, static_cast<size_t>(sqlite3_column_bytes(rows, 0)));
        const int type = sqlite3_column_int(rows, 1);
        // Taken before the value is read, because reading it as another type may convert it. The
        // declared type and the storage class must agree, or the row is skipped with a warning.
        const int column = sqlite3_column_type(rows, 2);
        if (type == TEXT && column == SQLITE_TEXT) {
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(rows, 2));
            loaded[key] = std::string(v, static_cast<size_t>(sqlite3_column_bytes(rows, 2)));
        } else if (type == INTEGER && column == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(rows, 2);
            // A number outside the int32 range, such as 2147483648, is not loaded, so the key
            // reads as unset.
            if (v >= INT32_MIN && v <= INT32_MAX) loaded[key] = static_cast<int32_t>(v);
        } else if (type == REAL && (column == SQLITE_FLOAT || column == SQLITE_INTEGER)) {
            loaded[key] = static_cast<float>(sqlite3_column_double(rows, 2));
        } else {
            Log::Warning("[Prefs] Skipping the stored setting '" + key + "': unreadable value");
        }
    }
    sqlite3_finalize(rows);
    // The loop also ends on an error, and only SQLITE_DONE proves that every row was seen.
    if (rc != SQLITE_DONE) return fail(rc);
    outDb = db;
    outValues = std::move(loaded);
    return std::nullopt;
}

// The caller must hold the mutex. Pending changes are dropped, not written, and both fallback
// flags are reset so that a later Open starts afresh.
void CloseLocked(PrefsState& s) {
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
    s.path.clear();
    s.values.clear();
    s.dirty.clear();
    s.clearAll = false;
    s.fellBack = false;
    s.fellBackReported = false;
}

// Takes the mutex itself, unlike CloseLocked, so calling it with the lock held would deadlock. The
// value is copied into the first map and moved into the second, so the order of the two lines
// matters.
void SetLocked(std::string_view key, Value value) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.values.insert_or_assign(std::string(key), value);
    s.dirty.insert_or_assign(std::string(key), std::move(value));
}

// Returns a copy, so nothing refers into the map once the lock is gone. The type must match
// exactly: after SetInt, GetFloat gives its fallback, with no conversion.
template <class T>
T GetLocked(std::string_view key, T fallback) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    const auto it = s.values.find(key);
    if (it == s.values.end()) return fallback;
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : fallback;
}

} // namespace

Result<void> Prefs::Open(const std::string& dataDir) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Opening again first drops the earlier connection and whatever was not saved to it.
    CloseLocked(s);
    if (auto dir = EnsurePrivateDirectory(dataDir); !dir) {
        Log::Error("[Prefs] Stored settings kept in memory only: " + dir.error());
        s.fellBack = true;
        return Fail(dir.error());
    }
    const std::string path = (std::filesystem::path(dataDir) / FILE_NAME).string();
    auto failure = OpenDatabase(path, s.db, s.values);
    // Tried once only. If the rename fails or the fresh file cannot be opened either, the second
    // failure leads to the memory-only branch below.
    if (failure && failure->fileIsBad) {
        // Keep the bad file for a look later, and start a fresh one so the app still works.
        const std::string aside = path + ".corrupt-" + std::to_string(std::time(nullptr));
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        // SQLite would take a journal left beside the new file as belonging to it and might roll
        // old pages into it.
        std::filesystem::remove(path + "-journal", ec);
        Log::Warning("[Prefs] The stored settings file could not be read (" + failure->message +
                     "); moved it to " + aside + " and started a fresh one");
        failure = OpenDatabase(path, s.db, s.values);
    }
    if (failure) {
        Log::Error("[Prefs] Stored settings kept in memory only: " + failure->message);
        s.db = nullptr;
        s.values.clear();
        // Sets this state apart from OpenInMemory, which also has no database: here Save returns
        // false, there it returns true.
        s.fellBack = true;
        return Fail(failure->message);
    }
    s.path = path;
    return {};
}

void Prefs::OpenInMemory() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
}

// Setters and getters still work afterwards, on an empty map held in memory.
void Prefs::Close() {
    OpenInMemory();
}

bool Prefs::IsPersistent() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.db != nullptr;
}

std::string Prefs::FilePath() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.path;
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
    return GetLocked<std::string>(key, std::string(fallback));
}
int32_t Prefs::GetInt(std::string_view key, int32_t fallback) {
    return GetLocked<int32_t>(key, fallback);
}
float Prefs::GetFloat(std::string_view key, float fallback) {
    return GetLocked<float>(key, fallback);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    SetLocked(key, std::string(value));
}
void Prefs::SetInt(std::string_view key, int32_t value) {
    SetLocked(key, value);
}
void Prefs::SetFloat(std::string_view key, float value) {
    SetLocked(key, value);
}

bool Prefs::HasKey(std::string_view key) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

// A key that is not in the map leaves nothing pending. For a key set but never saved, Save runs a
// DELETE that matches no row, which is harmless.
void Prefs::DeleteKey(std::string_view key) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    const auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty.insert_or_assign(std::string(key), std::nullopt);
}

// Earlier pending changes are pointless once the table is to be emptied. DeleteAll, then
// SetInt("sound", 1), then Save leaves exactly one row.
void Prefs::DeleteAll() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.values.clear();
    s.dirty.clear();
    s.clearAll = true;
}

std::vector<std::string> Prefs::Keys() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> keys;
    for (const auto& [key, value] : s.values)
        keys.push_back(key);
    return keys;
}

PrefType Prefs::TypeOf(std::string_view key) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    const auto it = s.values.find(key);
    if (it == s.values.end()) return PrefType::None;
    if (std::holds_alternative<std::string>(it->second)) return PrefType::Text;
    return std::holds_alternative<int32_t>(it->second) ? PrefType::Integer : PrefType::Real;
}

// After a failed Open this stays true once something was changed, since Save then returns before
// it clears anything.
bool Prefs::HasUnsavedChanges() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.clearAll || !s.dirty.empty();
}

bool Prefs::Save() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.db == nullptr && s.fellBack) {
        // Said once: a screen that saves every few seconds would fill the log with it.
        if (!s.fellBackReported)
            Log::Error(
                "[Prefs] Saving the stored settings failed: they are kept in memory only for this run");
        s.fellBackReported = true;
        return false;
    }
    if (s.db == nullptr) {
        s.dirty.clear();
        s.clearAll = false;
        return true; // memory only by choice: nothing to write
    }
    if (!s.clearAll && s.dirty.empty()) return true;

    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    // IMMEDIATE takes the write lock at once, so a busy database shows up here and not halfway
    // through. The table is emptied before the loop, or the new rows would be deleted too.
    bool ok =
        Exec(s.db, "BEGIN IMMEDIATE") &&
        sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)", -1,
                           &upsert, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?", -1, &remove, nullptr) == SQLITE_OK &&
        (!s.clearAll || Exec(s.db, "DELETE FROM prefs"));
    for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* st = it->second ? upsert : remove;
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (const auto& v = it->second) {
            if (const auto* text = std::get_if<std::string>(&*v)) {
                sqlite3_bind_int(st, 2, TEXT);
                sqlite3_bind_text(st, 3, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
            } else if (const auto* i = std::get_if<int32_t>(&*v)) {
                sqlite3_bind_int(st, 2, INTEGER);
                sqlite3_bind_int(st, 3, *i);
            } else {
                sqlite3_bind_int(st, 2, REAL);
                sqlite3_bind_double(st, 3, static_cast<double>(std::get<float>(*v)));
            }
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    // Copied now, because later calls on the connection replace its message.
    const std::string error = ok ? std::string() : sqlite3_errmsg(s.db);
    // Finalizing null does nothing, so this also covers a failed BEGIN or prepare.
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    if (ok) ok = Exec(s.db, "COMMIT");
    if (!ok) {
        Exec(s.db, "ROLLBACK");
        Log::Error("[Prefs] Saving the stored settings failed: " +
                   (error.empty() ? sqlite3_errmsg(s.db) : error));
        return false;
    }
    // Reached only after the commit; on failure the pending changes stay for the next Save.
    s.dirty.clear();
    s.clearAll = false;
    return true;
}

} // namespace engine
