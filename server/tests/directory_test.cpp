// The directory the server processes share, in memory and on a real redis-server that the test
// starts (a free port, no persistence): one contract for both, then two ruvi-server processes
// on one Redis and one store whose clients meet at one table. The directory reads the time
// the test hands it; only the two programs run on the real clock.
#include "child_process.h"
#include "directory/memory_directory.h"
#include "directory/redis_directory.h"
#include "server_process.h"
#include "store/sqlite_store.h"
#include "wallet_ledger_check.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>

namespace {

using server::directory::Directory;
using server::directory::MemoryDirectory;
using server::directory::MemoryHub;
using server::directory::QueueEntry;
using server::directory::RedisDirectory;
using server::directory::RedisOptions;
using server::protocol::Json;
using server::testing::WsClient;

// One redis-server for the whole test program; each test keeps to keys of its own prefix.
class RedisServer {
public:
    static RedisServer& Shared() {
        static RedisServer r;
        return r;
    }
    ~RedisServer() {
        if (child_.pid > 0) {
            ::kill(child_.pid, SIGTERM);
            server::testing::Wait(child_.pid);
            ::close(child_.out);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    int port = 0;
    bool ready = false;

private:
    RedisServer() {
        dir_ = std::filesystem::temp_directory_path() / ("ruvi-redis-" + server::store::RandomHex(6));
        std::filesystem::create_directories(dir_);
        port = server::testing::FreePort();
        child_ = server::testing::Spawn({"redis-server", "--port", std::to_string(port), "--bind",
                                         "127.0.0.1", "--save", "", "--appendonly", "no", "--daemonize", "no",
                                         "--dir", dir_.string()});
        ready = !server::testing::LineAfter(child_.out, "Ready to accept", false).empty();
    }
    std::filesystem::path dir_;
    server::testing::Child child_;
};

std::string NewPrefix() {
    return "t" + server::store::RandomHex(4) + ":";
}

RedisOptions OnTestRedis(const std::string& prefix) {
    RedisOptions o;
    o.port = RedisServer::Shared().port;
    o.prefix = prefix;
    return o;
}

constexpr const char* NO_REDIS = "redis-server did not start (scripts/setup installs it)";

// ---------------------------------------------------------------- one contract, two directories

class DirectoryContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "redis") {
            ASSERT_TRUE(RedisServer::Shared().ready) << NO_REDIS;
        }
    }
    // Another process's view of the same directory.
    std::unique_ptr<Directory> Make() {
        if (GetParam() == "memory") return std::make_unique<MemoryDirectory>(hub_);
        return std::make_unique<RedisDirectory>(OnTestRedis(prefix_));
    }
    static constexpr int64_t T0 = 1'700'000'000'000;
    static constexpr const char* SLOT = "classic-2-10";

private:
    std::shared_ptr<MemoryHub> hub_ = std::make_shared<MemoryHub>();
    std::string prefix_ = NewPrefix();
};

TEST_P(DirectoryContract, AFullTableIsTakenOnceAndItsRoomIsFoundFromEveryProcess) {
    auto d1 = Make(), d2 = Make();
    d1->Beat("127.0.0.1:1", T0);
    d2->Beat("127.0.0.1:2", T0);
    const QueueEntry a{"sa", "ua", "Asha", false, d1->Process()}, b{"sb", "ub", "Bilal", true, d2->Process()},
        c{"sc", "uc", "Chitra", false, d2->Process()};
    EXPECT_EQ(d1->Join(SLOT, a, "r1").roomId, "r1");
    EXPECT_EQ(d2->Join(SLOT, b, "r2").roomId, "r1"); // both wait for the same room
    const auto again = d2->Join(SLOT, b, "r3");      // a retry keeps one place
    EXPECT_EQ(again.waiting, 2);
    EXPECT_EQ(d1->Waiting().at(SLOT), 2);
    EXPECT_FALSE(d1->Take(SLOT, 3, "r4", T0)); // not full yet

    const auto table = d2->Take(SLOT, 2, "r5", T0);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->roomId, "r1");
    ASSERT_EQ(table->players.size(), 2u);
    EXPECT_EQ(table->players[0].userId, "ua");
    EXPECT_EQ(table->players[0].process, d1->Process());
    EXPECT_EQ(table->players[1].socketId, "sb");
    EXPECT_TRUE(table->players[1].advancedDice);
    EXPECT_FALSE(d1->Take(SLOT, 2, "r6", T0)); // taken once
    EXPECT_EQ(d1->Waiting().at(SLOT), 0);
    EXPECT_FALSE(d1->Queued("ua"));
    EXPECT_EQ(d1->RoomOfUser("ua"), "r1");
    EXPECT_EQ(d1->OwnerOf("r1", T0), d2->Process());
    EXPECT_EQ(d1->OwnerOfUsersRoom("ua", T0), d2->Process()); // where Asha's frames now go
    EXPECT_FALSE(d1->Claim("r1", {"ua", "ub"}, T0));          // its owner is alive

    EXPECT_EQ(d1->Join(SLOT, c, "r7").roomId, "r5"); // the next table has the next room
    EXPECT_FALSE(d1->Leave("uc", "another-socket")); // only the socket that queued leaves its place
    EXPECT_TRUE(d1->Queued("uc"));
    EXPECT_TRUE(d1->Leave("uc", "sc"));
    EXPECT_FALSE(d2->Queued("uc"));

    d2->Release("r1", {"ua", "ub"});
    EXPECT_EQ(d1->RoomOfUser("ub"), "");
    EXPECT_EQ(d1->OwnerOf("r1", T0), "");
    EXPECT_EQ(d1->OwnerOfUsersRoom("ua", T0), "");
}

TEST_P(DirectoryContract, AProcessThatStopsBeatingLosesItsPlayersItsQueuePlacesAndItsRooms) {
    auto d1 = Make(), d2 = Make();
    d1->Beat("127.0.0.1:1", T0);
    d2->Beat("127.0.0.1:2", T0);
    d1->Connected("ua", "sa1", T0);
    d2->Connected("ua", "sa2", T0);
    d2->Connected("ub", "sb", T0);
    EXPECT_EQ(d1->OnlineCount(T0), 2); // users, not connections
    EXPECT_EQ(d1->ProcessOfSocket("sb"), d2->Process());
    d2->Disconnected("ua", "sa2", T0);
    EXPECT_EQ(d2->OnlineCount(T0), 2); // still connected to the first process
    EXPECT_EQ(d1->ProcessOfSocket("sa2"), "");
    d1->Join(SLOT, {"sa1", "ua", "Asha", false, d1->Process()}, "r1");
    ASSERT_TRUE(d1->Claim("rx", {"uc"}, T0));

    // The first process dies without a word; the second beats on.
    const int64_t t1 = T0 + 20000, t2 = T0 + 31000;
    d2->Beat("127.0.0.1:2", t1);
    EXPECT_EQ(d2->OnlineCount(t1), 2);
    EXPECT_EQ(d2->OnlineCount(t2), 1);
    d2->Join(SLOT, {"sb", "ub", "Bilal", false, d2->Process()}, "r2");
    EXPECT_FALSE(d2->Take(SLOT, 2, "r3", t2)); // a dead process's player is nobody's partner
    EXPECT_EQ(d2->Waiting().at(SLOT), 1);
    EXPECT_EQ(d2->OwnerOf("rx", t2), "");
    EXPECT_EQ(d2->OwnerOfUsersRoom("uc", t2), "");
    EXPECT_TRUE(d2->Claim("rx", {"uc"}, t2)); // its room can be resumed elsewhere
    EXPECT_EQ(d1->OwnerOf("rx", t2), d2->Process());
    EXPECT_EQ(d1->OwnerOfUsersRoom("uc", t2), d2->Process());

    // A clean stop takes the process's users along at once.
    d2->Retire(t2);
    EXPECT_EQ(Make()->OnlineCount(t2), 0);
}

TEST_P(DirectoryContract, AMessageReachesTheProcessItNamesAndABroadcastReachesEveryProcess) {
    // What the handlers touch outlives the directories, whose readers stop when they go.
    std::promise<std::string> toFirst, toSecond;
    auto first = toFirst.get_future(), second = toSecond.get_future();
    std::vector<std::string> atFirst;
    std::mutex m;
    auto d1 = Make(), d2 = Make();
    d1->Listen([&](const std::string& message) {
        std::lock_guard lock(m);
        atFirst.push_back(message);
        if (atFirst.size() == 2) toFirst.set_value(atFirst[0] + "|" + atFirst[1]);
    });
    d2->Listen([&](const std::string& message) { toSecond.set_value(message); });
    d2->Send(d1->Process(), "for the first");
    d2->Broadcast("for all");
    ASSERT_EQ(first.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(first.get(), "for the first|for all");
    ASSERT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(second.get(), "for all");
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectoryContract, ::testing::Values("memory", "redis"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---------------------------------------------------------------- two ruvi-server processes

class TwoProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RedisServer::Shared().ready) << NO_REDIS;
        dir = std::filesystem::temp_directory_path() / ("ruvi-two-" + server::store::RandomHex(6));
        std::filesystem::create_directories(dir);
        store = std::make_unique<server::store::SqliteStore>((dir / "server.sqlite").string());
        asha = store->AddUser("Asha", 5000, false);
        bilal = store->AddUser("Bilal", 5000, false);
        for (int i = 0; i < 2; ++i) {
            servers[i] = server::testing::Spawn(
                {RUVI_SERVER_PATH, "--port", "0", "--data-dir", dir.string(), "--redis",
                 "127.0.0.1:" + std::to_string(RedisServer::Shared().port), "--redis-prefix", prefix});
            const std::string where = server::testing::LineAfter(servers[i].out, "listening on 127.0.0.1:");
            ASSERT_FALSE(where.empty()) << "server " << i << " did not start";
            ports[i] = static_cast<uint16_t>(std::stoi(where));
        }
    }
    void TearDown() override {
        for (auto& s : servers)
            Stop(s);
        store.reset();
        std::filesystem::remove_all(dir);
    }
    // Its clients read on to the close, so that the server need not wait for their answer.
    static int Stop(server::testing::Child& s, std::initializer_list<WsClient*> clients = {}) {
        if (s.pid <= 0) return -1;
        ::kill(s.pid, SIGTERM);
        for (WsClient* c : clients)
            while (c->Next()) {}
        const int status = server::testing::Wait(s.pid);
        ::close(s.out);
        s.pid = -1;
        return status;
    }
    std::string Join(const server::store::NewUser& u) const {
        return R"(join-game,{"slotId":"classic-2-10","playerNumber":2,"gameMode":"classic","userId":")" +
               u.user.id + R"("})";
    }
    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    std::string prefix = NewPrefix();
    std::filesystem::path dir;
    std::unique_ptr<server::store::SqliteStore> store;
    server::store::NewUser asha, bilal;
    server::testing::Child servers[2];
    uint16_t ports[2] = {0, 0};
};

TEST_F(TwoProcesses, ClientsOnDifferentProcessesAreMatchedIntoOneRoomAndPlayIt) {
    WsClient a;
    auto b = std::make_unique<WsClient>();
    ASSERT_EQ(a.Connect(ports[0], asha.token), 0);
    ASSERT_EQ(b->Connect(ports[1], bilal.token), 0);
    const std::string sa = a.WaitFor("player-id")["id"], sb = b->WaitFor("player-id")["id"];
    a.Send(Join(asha));
    a.WaitFor("waiting-for-player");
    // The other process shows the queue too.
    int waiting = -1;
    for (int i = 0; i < 3 && waiting != 1; ++i)
        waiting = b->WaitFor("slot-counts-updated").value("counts", Json::object()).value("classic-2-10", -1);
    EXPECT_EQ(waiting, 1);

    b->Send(Join(bilal));
    const Json foundB = b->WaitFor("match-found"), foundA = a.WaitFor("match-found");
    ASSERT_EQ(foundA["players"].size(), 2u);
    EXPECT_EQ(foundA["players"][0]["userId"], asha.user.id);
    EXPECT_EQ(foundA["roomId"], foundB["roomId"]);
    a.Send("confirm-match,{}"); // handled by the process that took the table: the other one
    EXPECT_EQ(b->WaitFor("player-confirmed")["confirmedCount"], 1);
    b->Send("confirm-match,{}");
    const Json ga = a.WaitFor("game-start"), gb = b->WaitFor("game-start");
    const std::string room = ga["roomId"];
    EXPECT_EQ(room, foundA["roomId"]);
    EXPECT_EQ(gb["roomId"], room);
    EXPECT_EQ(ga["socketID"], Json::array({sa, sb}));
    EXPECT_EQ(gb["diceCommitment"], ga["diceCommitment"]); // one room: one seed
    EXPECT_EQ(store->Balance(asha.user.id), 4000);
    EXPECT_EQ(store->Balance(bilal.user.id), 4000);

    // Turns cross between the processes both ways.
    const std::string onTurn = a.WaitFor("your-turn")["userId"];
    EXPECT_EQ(b->WaitFor("your-turn")["userId"], onTurn);
    WsClient& mover = onTurn == sa ? a : *b;
    WsClient& other = onTurn == sa ? *b : a;
    mover.Send("roll-dice");
    const int die = mover.WaitFor("dice-roll")["diceNumber"];
    EXPECT_EQ(other.WaitFor("dice-roll")["diceNumber"], die);

    // Bilal drops, and his reconnect lands on the other process: it finds the room's owner.
    b.reset();
    WsClient back;
    ASSERT_EQ(back.Connect(ports[0], bilal.token), 0);
    const std::string sb2 = back.WaitFor("player-id")["id"];
    back.Send(R"(check-active-game,{"userId":")" + bilal.user.id + R"("})");
    EXPECT_EQ(back.WaitFor("rejoin-available")["slotId"], "classic-2-10");
    back.Send("join-game,roomId:" + room);
    const Json rejoined = back.WaitFor("game-rejoin");
    EXPECT_EQ(rejoined["roomId"], room);
    EXPECT_EQ(rejoined["socketID"], Json::array({sa, sb2}));
    EXPECT_EQ(a.WaitFor("player-reconnected")["newSocketId"], sb2);
    EXPECT_EQ(store->Balance(bilal.user.id), 4000); // nothing charged twice
}

TEST_F(TwoProcesses, TheOnlineCountCoversEveryProcessAndAStoppedProcessTakesItsUsersAlong) {
    RedisDirectory view(OnTestRedis(prefix));
    WsClient a1, a2, b;
    ASSERT_EQ(a1.Connect(ports[0], asha.token), 0);
    ASSERT_EQ(a2.Connect(ports[1], asha.token), 0);
    ASSERT_EQ(b.Connect(ports[1], bilal.token), 0);
    for (WsClient* c : {&a1, &a2, &b})
        c->WaitFor("player-id"); // sent once the connection counts
    EXPECT_EQ(view.OnlineCount(Now()), 2);
    EXPECT_EQ(Stop(servers[1], {&a2, &b}), 0);
    EXPECT_EQ(view.OnlineCount(Now()), 1); // Asha is still on the first
    EXPECT_EQ(Stop(servers[0], {&a1}), 0);
    EXPECT_EQ(view.OnlineCount(Now()), 0);
}

// ---------------------------------------------------------------- a room outlives its process

// The process that owns a running match is killed: another process on the same Redis and
// store claims the room once the dead one's beats have lapsed, its players come back there,
// and the match ends on the new owner, paying once.
TEST(RoomOwnerKilled, AnotherProcessClaimsTheRoomAndTheMatchEndsThereAndPaysOnce) {
    ASSERT_TRUE(RedisServer::Shared().ready) << NO_REDIS;
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-owner-" + server::store::RandomHex(6));
    std::filesystem::create_directories(dir);
    {
        server::store::SqliteStore store((dir / "server.sqlite").string());
        const auto asha = store.AddUser("Asha", 5000, false);
        const auto bilal = store.AddUser("Bilal", 5000, false);
        const std::string prefix = NewPrefix();
        auto spawn = [&] {
            return std::make_unique<server::testing::ServerProcess>(
                std::vector<std::string>{RUVI_SERVER_PATH, "--port", "0", "--data-dir", dir.string(),
                                         "--redis", "127.0.0.1:" + std::to_string(RedisServer::Shared().port),
                                         "--redis-prefix", prefix, "--beat-ms", "250", "--alive-ms", "2000"},
                std::vector<std::pair<std::string, std::string>>{});
        };
        auto owner = spawn(), heir = spawn();
        const uint16_t ownerPort = owner->Port(), heirPort = heir->Port();
        ASSERT_NE(ownerPort, 0);
        ASSERT_NE(heirPort, 0);

        // Both play on the first process, which takes their table and owns the room.
        std::string room;
        {
            WsClient a, b;
            ASSERT_EQ(a.Connect(ownerPort, asha.token), 0);
            ASSERT_EQ(b.Connect(ownerPort, bilal.token), 0);
            a.WaitFor("player-id");
            b.WaitFor("player-id");
            for (auto [c, u] : {std::pair{&a, &asha}, std::pair{&b, &bilal}})
                c->Send(
                    R"(join-game,{"slotId":"classic-2-10","playerNumber":2,"gameMode":"classic","userId":")" +
                    u->user.id + R"("})");
            room = a.WaitFor("match-found")["roomId"];
            a.Send("confirm-match,{}");
            b.Send("confirm-match,{}");
            EXPECT_EQ(a.WaitFor("game-start")["roomId"], room);
            EXPECT_EQ(b.WaitFor("game-start")["roomId"], room);
            EXPECT_EQ(store.Balance(asha.user.id), 4000);
            owner->Signal(SIGKILL);
            EXPECT_EQ(owner->Wait(), 128 + SIGKILL);
        }
        // The heir takes the room over once the owner's beats have lapsed.
        ASSERT_TRUE(heir->WaitLine("[Server] resumed room " + room, 20)) << heir->Output();
        WsClient a, b;
        ASSERT_EQ(a.Connect(heirPort, asha.token), 0);
        ASSERT_EQ(b.Connect(heirPort, bilal.token), 0);
        a.WaitFor("player-id");
        const std::string sb = b.WaitFor("player-id")["id"];
        a.Send("join-game,roomId:" + room);
        b.Send(R"(rejoin-game,{"userId":")" + bilal.user.id + R"("})");
        EXPECT_EQ(a.WaitFor("game-rejoin")["roomId"], room);
        EXPECT_EQ(b.WaitFor("game-rejoin")["roomId"], room);
        // Asha gives up: Bilal wins where the match now runs, once.
        a.Send(R"(leave-game,{"userId":")" + asha.user.id + R"("})");
        const Json win = b.WaitFor("win");
        EXPECT_EQ(win["winnerId"], sb);
        EXPECT_EQ(win["reason"], "left");
        heir->Signal(SIGTERM);
        while (a.Open() && a.Next()) {}
        while (b.Open() && b.Next()) {}
        EXPECT_EQ(heir->Wait(), 0);
        EXPECT_EQ(store.Balance(asha.user.id), 4000);
        EXPECT_EQ(store.Balance(bilal.user.id), 4000 + 1800);
        EXPECT_TRUE(store.Journalled().empty());
        const LedgerCheck c = CheckLedger(store.Database());
        EXPECT_EQ(c.sum, 0);
        EXPECT_EQ(c.accountsOff, 0);
        server::testing::ServerProcess check(
            {RUVI_SERVER_PATH, "admin", "check-ledger", "--data-dir", dir.string()}, {});
        EXPECT_EQ(check.Wait(), 0) << check.Output();
    }
    std::filesystem::remove_all(dir);
}

} // namespace
