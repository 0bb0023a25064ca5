// The ruvi-server program itself: a user made on the command line connects to the server the
// program starts, and SIGTERM ends it cleanly.
#include "child_process.h"
#include "store/store.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

using server::testing::Child;
using server::testing::LineAfter;
using server::testing::Spawn;
using server::testing::Wait;

TEST(Program, AUserAddedOnTheCommandLineConnectsAndSigtermStopsTheServerCleanly) {
    // Both runs of the program get this directory, so the server finds the user the first one
    // stored; the random suffix keeps test runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-program-" + server::store::RandomHex(6));
    Child add =
        Spawn({RUVI_SERVER_PATH, "users", "add", "Asha", "--balance", "12.50", "--data-dir", dir.string()});
    const std::string line = LineAfter(add.out, "u");
    ::close(add.out);
    EXPECT_EQ(Wait(add.pid), 0);
    const size_t space = line.find(' ');
    // LineAfter drops the prefix it matched, so the 16 characters before the space are the id
    // without its leading "u".
    ASSERT_EQ(space, 16u) << line;
    const std::string token = line.substr(space + 1);
    ASSERT_EQ(token.size(), 64u) << line;

    // Port 0 lets the system pick a free port, so the real one has to be read from the server's
    // output.
    Child server = Spawn({RUVI_SERVER_PATH, "--port", "0", "--data-dir", dir.string()});
    const std::string where = LineAfter(server.out, "listening on 127.0.0.1:");
    // std::stoi throws on an empty string; 0 makes the assertion below fail instead.
    const int port = where.empty() ? 0 : std::stoi(where);
    ASSERT_GT(port, 0) << where;

    server::testing::WsClient client;
    ASSERT_EQ(client.Connect(static_cast<uint16_t>(port), token), 0);
    EXPECT_EQ(client.WaitFor("player-id")["event"], "player-id");
    ::kill(server.pid, SIGTERM);
    // Drains what was sent before the close, so the close code is known; 1001 is WebSocket's
    // "going away".
    while (client.Next()) {}
    EXPECT_EQ(client.CloseCode(), 1001);
    EXPECT_EQ(Wait(server.pid), 0);
    ::close(server.out);
    std::filesystem::remove_all(dir);
}

} // namespace
