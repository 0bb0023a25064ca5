// The store on an embedded SQLite file: write-ahead logging, numbered migrations applied at
// open, one connection behind a mutex (the I/O threads and the rooms share it).
#pragma once

#include "store/store.h"

#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace server::store {

class SqliteStore : public Store {
public:
    // `path` ":memory:" gives a private in-memory database. Throws std::runtime_error when the
    // file cannot be opened or migrated: the server cannot run without its store.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    NewUser AddUser(const std::string& name, Minor balance, bool advancedDice) override;
    std::optional<User> UserByToken(const std::string& token) override;
    std::optional<User> UserById(const std::string& id) override;
    std::optional<Minor> Balance(const std::string& userId) override;
    TransferResult Apply(const Transfer& transfer) override;
    bool Applied(const std::string& room, const std::string& userId, const std::string& kind) override;
    std::vector<Slot> Slots() override;
    std::optional<Slot> SlotById(const std::string& id) override;
    void Journal(const JournalEntry& entry) override;
    void Forget(const std::string& roomId) override;
    std::vector<JournalEntry> Journalled() override;

    int SchemaVersion();

private:
    void Migrate();
    void Exec(const char* sql);
    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
};

} // namespace server::store
