// The ruvi-server program itself: a user made on the command line connects to the server the
// program starts, and SIGTERM ends it cleanly.
#include "store/store.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1; // standard output and standard error together
};

Child Spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads until a whole line starting with `prefix` has come (or the child closes its output);
// returns the rest of that line.
std::string LineAfter(int fd, const std::string& prefix) {
    std::string text;
    char buf[512];
    for (;;) {
        for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; ++at) {
            if (at != 0 && text[at - 1] != '\n') continue;
            const size_t end = text.find('\n', at);
            if (end != std::string::npos) return text.substr(at + prefix.size(), end - at - prefix.size());
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return "";
        text.append(buf, static_cast<size_t>(n));
    }
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Program, AUserAddedOnTheCommandLineConnectsAndSigtermStopsTheServerCleanly) {
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-program-" + server::store::RandomHex(6));
    Child add =
        Spawn({RUVI_SERVER_PATH, "users", "add", "Asha", "--balance", "12.50", "--data-dir", dir.string()});
    const std::string line = LineAfter(add.out, "u");
    ::close(add.out);
    EXPECT_EQ(Wait(add.pid), 0);
    const size_t space = line.find(' ');
    ASSERT_EQ(space, 16u) << line;
    const std::string token = line.substr(space + 1);
    ASSERT_EQ(token.size(), 64u) << line;

    Child server = Spawn({RUVI_SERVER_PATH, "--port", "0", "--data-dir", dir.string()});
    const std::string where = LineAfter(server.out, "listening on 127.0.0.1:");
    const int port = where.empty() ? 0 : std::stoi(where);
    ASSERT_GT(port, 0) << where;

    server::testing::WsClient client;
    ASSERT_EQ(client.Connect(static_cast<uint16_t>(port), token), 0);
    EXPECT_EQ(client.WaitFor("player-id")["event"], "player-id");
    ::kill(server.pid, SIGTERM);
    while (client.Next()) {}
    EXPECT_EQ(client.CloseCode(), 1001);
    EXPECT_EQ(Wait(server.pid), 0);
    ::close(server.out);
    std::filesystem::remove_all(dir);
}

} // namespace
