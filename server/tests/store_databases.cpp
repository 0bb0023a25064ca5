#include "store_databases.h"

#include "postgres_cluster.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"

#include <filesystem>

namespace {

using server::store::SqlStore;
using server::testing::TestPostgres;

class SqliteScratch : public ScratchDatabase {
public:
    SqliteScratch()
        : dir_(std::filesystem::temp_directory_path() / ("ruvi-store-" + server::store::RandomHex(6))) {
        std::filesystem::create_directories(dir_);
    }
    ~SqliteScratch() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::unique_ptr<SqlStore> Open(std::function<int64_t()> clock) override {
        return std::make_unique<server::store::SqliteStore>(StoreArgument(), std::move(clock));
    }
    std::string StoreArgument() const override { return (dir_ / "server.sqlite").string(); }

private:
    std::filesystem::path dir_;
};

class PostgresScratch : public ScratchDatabase {
public:
    PostgresScratch() : name_(TestPostgres().CreateDatabase()) {}
    ~PostgresScratch() override {
        try {
            TestPostgres().DropDatabase(name_);
        } catch (...) {
            // The server goes at the end of the run, and every database with it.
        }
    }
    std::unique_ptr<SqlStore> Open(std::function<int64_t()> clock) override {
        return std::make_unique<server::store::PostgresStore>(StoreArgument(), Options(), std::move(clock));
    }
    std::string StoreArgument() const override { return TestPostgres().Url(name_); }
    std::vector<std::pair<std::string, std::string>> Environment() const override {
        return {{"PGPASSFILE", TestPostgres().PassFile()}};
    }
    static server::store::PostgresOptions Options() {
        server::store::PostgresOptions o;
        o.password = TestPostgres().Password();
        return o;
    }

private:
    std::string name_;
};

// The database first, so that it is dropped after the store's connections are closed.
struct PostgresScratchHolder {
    PostgresScratch scratch;
};

class ScratchPostgresStore : private PostgresScratchHolder, public server::store::PostgresStore {
public:
    ScratchPostgresStore() : PostgresStore(scratch.StoreArgument(), PostgresScratch::Options()) {}
};

} // namespace

std::vector<StoreDatabase> StoreDatabases() {
    return {
        {"sqlite", [] { return std::make_unique<server::store::SqliteStore>(":memory:"); },
         [] { return std::make_unique<SqliteScratch>(); }},
        {"postgresql", [] { return std::make_unique<ScratchPostgresStore>(); },
         [] { return std::make_unique<PostgresScratch>(); }},
    };
}
