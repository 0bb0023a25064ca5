// The ruvi-server program itself: a user made on the command line connects to the server the
// program starts, and SIGTERM ends it cleanly.
#include "store/store.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1; // standard output and standard error together
};

// The child sends both outputs into the pipe and becomes the program; if that fails it exits with
// 127. The parent closes its writing end, without which its reads would never see the end of the
// output. A failed pipe returns a Child with both fields at -1.
Child Spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        // These pointers lead into the strings of `args`, which live until execv replaces the
        // process. The list must end with a null pointer.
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

// Reads until `pattern` matches the text so far or the child closes its output.
std::string ReadUntil(int fd, const std::regex& pattern, std::smatch& m, std::string& text) {
    char buf[512];
    // The whole text is searched again after each read, since a match can be split between two.
    // `m` points into `text`, so the caller must not change `text` while still using `m`.
    while (!std::regex_search(text, m, pattern)) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal gives 128 plus its number, 143 for SIGTERM, so it cannot pass for the
    // clean exit 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Program, AUserAddedOnTheCommandLineConnectsAndSigtermStopsTheServerCleanly) {
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-program-" + server::store::RandomHex(6));
    std::string text;
    std::smatch m;
    Child add =
        Spawn({RUVI_SERVER_PATH, "users", "add", "Asha", "--balance", "12.50", "--data-dir", dir.string()});
    ReadUntil(add.out, std::regex("(u[0-9a-f]{16}) ([0-9a-f]{64})\n"), m, text);
    ASSERT_EQ(m.size(), 3u) << text;
    // Copied out because `text` is cleared below, which would leave `m` pointing at nothing valid.
    const std::string token = m[2];
    ::close(add.out);
    EXPECT_EQ(Wait(add.pid), 0);

    // Port 0 lets the system pick a free one; the test learns it from the line the server prints.
    Child server = Spawn({RUVI_SERVER_PATH, "--port", "0", "--data-dir", dir.string()});
    text.clear();
    ReadUntil(server.out, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"), m, text);
    ASSERT_EQ(m.size(), 2u) << text;
    const int port = std::stoi(m[1]);
    ASSERT_GT(port, 0);

    server::testing::WsClient client;
    ASSERT_EQ(client.Connect(static_cast<uint16_t>(port), token), 0);
    EXPECT_EQ(client.WaitFor("player-id")["event"], "player-id");
    ::kill(server.pid, SIGTERM);
    // Reads what is left until the connection ends, so that the close code is known. 1001 is the
    // WebSocket code for an endpoint going away.
    while (client.Next()) {}
    EXPECT_EQ(client.CloseCode(), 1001);
    EXPECT_EQ(Wait(server.pid), 0);
    ::close(server.out);
    std::filesystem::remove_all(dir);
}

} // namespace
