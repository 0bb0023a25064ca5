// ruvi-server --store: what the program does on the command line lands in the store the flag
// names, on SQLite and on PostgreSQL (its password from the environment, never the URL), and a
// second process sees it.
#include "store_databases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Ran {
    int status = -1;
    std::string output; // standard output and standard error together
};

Ran RunServer(const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& env) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(RUVI_SERVER_PATH)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    Ran ran;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        ran.output.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

class ServerProgramStore : public testing::TestWithParam<StoreDatabase> {
protected:
    // The program makes its data directory whatever the store: not the one in the home.
    ServerProgramStore() { std::filesystem::create_directories(dataDir); }
    ~ServerProgramStore() override { std::filesystem::remove_all(dataDir); }
    Ran Server(std::vector<std::string> args) {
        args.insert(args.end(), {"--store", database->StoreArgument(), "--data-dir", dataDir.string()});
        return RunServer(args, database->Environment());
    }

    std::unique_ptr<ScratchDatabase> database = GetParam().scratch();
    std::filesystem::path dataDir =
        std::filesystem::temp_directory_path() / ("ruvi-program-" + server::store::RandomHex(6));
};

TEST_P(ServerProgramStore, AUserAddedOnTheCommandLineIsInTheStoreTheFlagNames) {
    const Ran added = Server({"users", "add", "Asha", "--balance", "12.50"});
    ASSERT_EQ(added.status, 0) << added.output;
    const size_t space = added.output.find(' ');
    ASSERT_NE(space, std::string::npos) << added.output;
    const std::string id = added.output.substr(0, space);
    const std::string token = added.output.substr(space + 1, 64);

    const auto store = database->Open();
    const auto user = store->UserByToken(token);
    ASSERT_TRUE(user) << added.output;
    EXPECT_EQ(user->id, id);
    EXPECT_EQ(user->name, "Asha");
    EXPECT_EQ(store->Balance(id), 1250);

    // The store migrated by the first process is the one the next process lists.
    const Ran slots = Server({"slots"});
    EXPECT_EQ(slots.status, 0) << slots.output;
    EXPECT_NE(slots.output.find("classic-2-10 mode=classic players=2 fee=1000"), std::string::npos)
        << slots.output;
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerProgramStore, testing::ValuesIn(StoreDatabases()),
                         StoreDatabaseName);

} // namespace
