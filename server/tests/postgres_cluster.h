// A throwaway PostgreSQL server for tests: initdb and pg_ctl into a temporary directory, on a
// free port on 127.0.0.1, run as an unprivileged user when the tests run as root (PostgreSQL
// refuses root), with a random password that never leaves the directory and this process.
//
// A test run starts one server and gives each test its own database:
//  - under CTest a fixture (the tests ruvi_test_postgres_start and ..._stop, see
//    server/CMakeLists.txt) starts it before the first test that needs it and stops it after
//    the last, failed tests included; the tests find it through the file that the variable
//    RUVI_TEST_POSTGRES names;
//  - run by hand (build/server/tests_server), the first test that needs it starts one for the
//    process, and the process stops it as it exits.
// Most tests need none of this: they take a store from StoreDatabases() (store_databases.h).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace server::testing {

class PostgresCluster {
public:
    // initdb, then pg_ctl start. Throws std::runtime_error that says what is missing or what
    // went wrong (with the server's log when it would not start).
    static std::unique_ptr<PostgresCluster> Start();
    // The cluster another process started and described in `file`. This object stops it only
    // when it adopts it (the fixture's stop, or a start that finds one left behind).
    static std::unique_ptr<PostgresCluster> Attach(const std::string& file, bool adopt = false);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Writes what Attach needs (readable by this user only).
    void Describe(const std::string& file) const;
    // pg_ctl stop -m fast, then the directory goes. Only for a cluster this object started or
    // adopted.
    void Stop();
    // Leaves the server running when this object goes (for the fixture's start).
    void Release();

    // postgresql://ruvi@127.0.0.1:PORT/DATABASE: no password in it.
    std::string Url(const std::string& database) const;
    const std::string& Password() const { return password_; }
    // A libpq password file for the cluster, for child processes (PGPASSFILE).
    std::string PassFile() const { return dir_ + "/passfile"; }
    uint16_t Port() const { return port_; }
    // Seconds from the call of Start to a server that takes connections, and the part of it
    // that initdb took (0 for an attached cluster).
    double StartSeconds() const { return startSeconds_; }
    double InitSeconds() const { return initSeconds_; }

    // A new empty database with a name no other test uses, and its removal (connections to it
    // are ended first).
    std::string CreateDatabase();
    void DropDatabase(const std::string& name);

private:
    PostgresCluster();
    struct AdminLink;
    AdminLink& Admin();

    std::string dir_;   // the temporary directory: data/, the socket, the log, the passfile
    std::string bin_;   // where initdb and pg_ctl are
    std::string runAs_; // the unprivileged user when running as root, or empty
    std::string password_;
    uint16_t port_ = 0;
    bool owned_ = false; // started by this object: Stop removes it
    double startSeconds_ = 0, initSeconds_ = 0;
    std::mutex adminMutex_;
    std::unique_ptr<AdminLink> admin_;
};

// The cluster of this test run: the CTest fixture's when RUVI_TEST_POSTGRES is set, else one
// started for this process on first use. Throws (each time it is called) when none can be had.
PostgresCluster& TestPostgres();

} // namespace server::testing
