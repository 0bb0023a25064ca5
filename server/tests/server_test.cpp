// The server over real sockets on 127.0.0.1: the upgrade's token, ids a frame claims,
// matchmaking into a room, limits on what a connection may send, and a restart that resumes
// a running match. The rooms read the test's clock, which only the test moves.
#include "net/game_server.h"
#include "store/sql_accounts.h"
#include "store/sqlite_store.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

using server::net::GameServer;
using server::net::ServerOptions;
using server::protocol::Json;
using server::store::SqliteStore;
using server::testing::WsClient;

// Plays matches through a real game server, with WebSocket clients as the players and a SQLite
// store in a temporary directory. A test starts the server, connects Asha and Bilal with their
// tokens, sends frames and waits for the events they cause, then checks the balances in the store.
// Match takes two connected clients from the queue to the start of a game. The store belongs to
// the fixture and outlives a server, which lets a second server take over the first one's match.
// The log and the maintenance message are shared with the server's callbacks, so both are touched
// only under logMutex.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("ruvi-server-" + server::store::RandomHex(6));
        std::filesystem::create_directories(dir);
        store = std::make_unique<SqliteStore>((dir / "server.sqlite").string());
        // The store counts in hundredths: 5000 here is the 50.0 a client is told. That pays the
        // fee of "classic-2-10", which is 1000, or exactly one of "classic-2-50". Only Bilal is
        // added with true, and the tests expect isAdvancedDice 1 for him and 0 for Asha.
        asha = store->AddUser("Asha", 5000, false);
        bilal = store->AddUser("Bilal", 5000, true);
    }
    void TearDown() override {
        // The server works on the store by reference, so it goes first; the store then closes its
        // database before the directory is deleted.
        server.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }
    uint16_t StartServer() {
        ServerOptions o;
        // Port 0 lets the system pick a free one, so tests can run side by side; Start returns the
        // port to connect to.
        o.port = 0;
        o.tickMs = 0;
        o.closeWaitMs = 100; // the test reads its clients only after Stop returns
        o.clock = [this] { return now.load(); };
        o.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        // The server asks through this callback, so a test switches maintenance on or off by
        // changing the string, with no restart. An empty string means off.
        o.maintenance = [this] {
            std::lock_guard lock(logMutex);
            return maintenance;
        };
        server = std::make_unique<GameServer>(*store, o);
        return server->Start();
    }
    // Looks through the lines since the test began, those of an earlier server in the same test
    // included.
    bool Logged(const std::string& part) {
        std::lock_guard lock(logMutex);
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Both users matched at `slot`, confirmed and in the room; returns the game-start frames.
    std::pair<Json, Json> Match(WsClient& a, WsClient& b, const std::string& slot) {
        // A frame is the event's name, a comma and the payload, here JSON.
        const auto join = [&](const server::store::NewUser& u) {
            return R"(join-game,{"slotId":")" + slot +
                   R"(","playerNumber":2,"gameMode":"classic","userId":")" + u.user.id + R"("})";
        };
        a.Send(join(asha));
        // Bilal joins only after Asha is known to be waiting. That fixes the seats: Asha is first
        // in players and "player-1", Bilal second and "player-2", which the checks here and in the
        // tests rely on.
        EXPECT_EQ(a.WaitFor("waiting-for-player")["event"], "waiting-for-player");
        b.Send(join(bilal));
        const Json found = b.WaitFor("match-found");
        EXPECT_EQ(found["players"].size(), 2u);
        EXPECT_EQ(found["players"][1]["isAdvancedDice"], 1);
        EXPECT_EQ(a.WaitFor("match-found")["players"][0]["userId"], asha.user.id);
        a.Send("confirm-match,{}");
        a.Send("confirm-match,{}"); // a retry pays nothing more
        // Waited for before Bilal confirms, so the count can come from Asha alone: her two frames
        // must count as 1.
        EXPECT_EQ(b.WaitFor("player-confirmed")["confirmedCount"], 1);
        b.Send("confirm-match,{}");
        return {a.WaitFor("game-start"), b.WaitFor("game-start")};
    }

    std::filesystem::path dir;
    std::unique_ptr<SqliteStore> store;
    server::store::NewUser asha, bilal;
    // Atomic because the server reads it through the clock callback while the test runs. No test
    // here moves it, so no time passes for the rooms.
    std::atomic<int64_t> now{1'700'000'000'000};
    std::unique_ptr<GameServer> server;
    std::mutex logMutex;
    std::vector<std::string> log;
    std::string maintenance; // the operator's message while it is on
};

TEST_F(ServerTest, TheUpgradeNeedsAValidBearerToken) {
    const uint16_t port = StartServer();
    struct Case {
        std::string token;
        std::string path;
        int status;
    };
    // A real token with anything added before or after it is as bad as none. With a good token the
    // wrong path is 404, not 401, and only the right pair is upgraded with 101. A failure prints
    // the token's length and not the token.
    for (const Case& c :
         {Case{"", "/ludo-velmor-game", 401}, Case{asha.token + "x", "/ludo-velmor-game", 401},
          Case{"Basic " + asha.token, "/ludo-velmor-game", 401}, Case{asha.token, "/elsewhere", 404},
          Case{asha.token, "/ludo-velmor-game", 101}})
        EXPECT_EQ(server::testing::UpgradeStatus(port, c.token, c.path), c.status)
            << c.path << " " << c.token.size();
    WsClient client;
    ASSERT_EQ(client.Connect(port, asha.token), 0);
    EXPECT_EQ(client.WaitFor("player-id")["id"].get<std::string>().size(), 17u);
    EXPECT_TRUE(Logged("refused upgrade without a valid token"));
}

TEST_F(ServerTest, AFrameClaimingAnotherUserIsRefusedAndLoggedAndTheConnectionKept) {
    const uint16_t port = StartServer();
    WsClient a;
    ASSERT_EQ(a.Connect(port, asha.token), 0);
    a.WaitFor("player-id");
    a.Send(R"(check-active-game,{"userId":")" + bilal.user.id + R"("})");
    EXPECT_EQ(a.WaitFor("error")["event"], "error");
    // The other form of payload, name:value pairs split by commas, and a claimed playerId in place
    // of a userId. The log line checked at the end shows that it was refused for the claim and not
    // for the unknown room.
    a.Send("update-pawns,roomId:r,playerId:someone-else,pawnIndex:0,newPosition:3,killingValue:0,diceNum:1,"
           "reachedHome:0");
    EXPECT_EQ(a.WaitFor("error")["event"], "error");
    // The same connection, now with its own id: an answer proves that it was kept open after both
    // refusals.
    a.Send(R"(check-active-game,{"userId":")" + asha.user.id + R"("})");
    EXPECT_EQ(a.WaitFor("no-active-game")["event"], "no-active-game");
    EXPECT_TRUE(Logged("claiming userId " + bilal.user.id));
    EXPECT_TRUE(Logged("claiming playerId someone-else"));
}

TEST_F(ServerTest, TwoPlayersAreMatchedPayOnceAndPlayARefereedTurn) {
    const uint16_t port = StartServer();
    WsClient a, b;
    ASSERT_EQ(a.Connect(port, asha.token), 0);
    ASSERT_EQ(b.Connect(port, bilal.token), 0);
    const std::string sa = a.WaitFor("player-id")["id"], sb = b.WaitFor("player-id")["id"];
    const auto [ga, gb] = Match(a, b, "classic-2-10");
    // Asha saw the table's count go up when she queued and down when the match was found.
    std::vector<int> counts;
    // -1 stands for a frame that does not mention this table. The expected run is one such frame,
    // then 1 while Asha waits, then 0 once Bilal completes the pair; a 2 is never shown.
    for (const Json& f : a.seen)
        if (f["event"] == "slot-counts-updated") counts.push_back(f["counts"].value("classic-2-10", -1));
    EXPECT_EQ(counts, (std::vector<int>{-1, 1, 0}));
    ASSERT_EQ(ga["socketID"], Json::array({sa, sb}));
    EXPECT_EQ(ga["isAdvancedDice"], 0);
    EXPECT_EQ(gb["isAdvancedDice"], 1);
    EXPECT_EQ(gb["playerData"]["player-1"]["userName"], "Asha");
    // 5000 less one fee of 1000; had Asha's repeated confirm been charged, she would have 3000.
    EXPECT_EQ(store->Balance(asha.user.id), 4000);
    EXPECT_EQ(store->Balance(bilal.user.id), 4000);

    // Despite its name, this userId holds the connection's id from "player-id" and not the
    // account's id, which is why it is compared with sa.
    const std::string onTurn = a.WaitFor("your-turn")["userId"];
    EXPECT_EQ(b.WaitFor("your-turn")["userId"], onTurn);
    // The test does not assume who begins; it takes the roles from the event.
    WsClient& mover = onTurn == sa ? a : b;
    WsClient& other = onTurn == sa ? b : a;
    const std::string room = ga["roomId"];
    other.Send("roll-dice"); // out of turn
    EXPECT_EQ(other.WaitFor("error")["event"], "error");
    mover.Send("roll-dice");
    const Json roll = mover.WaitFor("dice-roll");
    // The die is not known beforehand, so the positions below are worked out from it: a 4 sends
    // the pawn to 6.
    const int die = roll["diceNumber"];
    ASSERT_GE(die, 1);
    ASSERT_LE(die, 6);
    EXPECT_EQ(other.WaitFor("dice-roll")["diceNumber"], die);
    // Any number brings a pawn out: home is 1, the die takes it to die + 2.
    mover.Send("update-pawns,roomId:" + room + ",playerId:" + onTurn + ",pawnIndex:1,newPosition:" +
               std::to_string(die + 2) + ",killingValue:0,diceNum:" + std::to_string(die) + ",reachedHome:0");
    const Json moved = other.WaitFor("pawns-updated");
    EXPECT_EQ(moved["playerId"], onTurn);
    EXPECT_EQ(moved["pawns"][1]["position"], die + 2);
    EXPECT_EQ(mover.WaitFor("pawns-updated")["pawns"][1]["position"], die + 2);
}

TEST_F(ServerTest, CancellingMatchmakingAfterConfirmingRefundsTheFee) {
    const uint16_t port = StartServer();
    WsClient a, b;
    ASSERT_EQ(a.Connect(port, asha.token), 0);
    ASSERT_EQ(b.Connect(port, bilal.token), 0);
    a.Send(R"(join-game,{"slotId":"classic-2-50","playerNumber":2,"gameMode":"classic","userId":")" +
           asha.user.id + R"("})");
    b.Send(R"(join-game,{"slotId":"classic-2-50","playerNumber":2,"gameMode":"classic","userId":")" +
           bilal.user.id + R"("})");
    a.WaitFor("match-found");
    a.Send("confirm-match,{}");
    a.WaitFor("player-confirmed");
    // The fee of this table is Asha's whole 5000, so 0 shows that it was taken at the confirm,
    // before the cancel gives it back.
    EXPECT_EQ(store->Balance(asha.user.id), 0);
    a.Send("cancel-matchmaking,userId:" + asha.user.id);
    const Json cancelled = a.WaitFor("matchmaking-cancelled");
    // The frame speaks in whole units and the store in hundredths: 50.0 here is the 5000 checked
    // below.
    EXPECT_DOUBLE_EQ(cancelled["newBalance"].get<double>(), 50.0);
    EXPECT_EQ(b.WaitFor("match-aborted")["event"], "match-aborted");
    EXPECT_EQ(store->Balance(asha.user.id), 5000);
    // Bilal never confirmed, so he had paid nothing and must not gain from the refund either.
    EXPECT_EQ(store->Balance(bilal.user.id), 5000);
}

TEST_F(ServerTest, OversizedAndFloodingConnectionsAreClosed) {
    const uint16_t port = StartServer();
    WsClient big, fast;
    ASSERT_EQ(big.Connect(port, asha.token), 0);
    big.WaitFor("player-id");
    big.Send("check-active-game,{\"userId\":\"" + std::string(20000, 'x') + "\"}");
    // Read to the end, since the close comes after any frames still on their way.
    while (big.Next()) {}
    // 1009 is the WebSocket code for a message that is too big.
    EXPECT_EQ(big.CloseCode(), 1009);

    ASSERT_EQ(fast.Connect(port, bilal.token), 0);
    fast.WaitFor("player-id");
    // Sent without waiting for answers, so that the frames arrive as a burst.
    for (int i = 0; i < 100; ++i)
        fast.Send(R"(check-active-game,{"userId":")" + bilal.user.id + R"("})");
    while (fast.Next()) {}
    // 1008 is the WebSocket code for a broken policy; the ban test expects it too.
    EXPECT_EQ(fast.CloseCode(), 1008);
    int answered = 0, refused = 0;
    for (const Json& f : fast.seen) {
        answered += f["event"] == "no-active-game";
        refused += f["event"] == "error";
    }
    // The bounds are loose on purpose of the check: a fair number of frames must be answered
    // before the limit bites, yet not all 100. The flood earns a single error and then the close,
    // not an error for each extra frame.
    EXPECT_GE(answered, 40);
    EXPECT_LT(answered, 100);
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(Logged("floods: connection closed"));
}

TEST_F(ServerTest, ARestartedServerResumesTheJournalledMatch) {
    uint16_t port = StartServer();
    std::string room, onTurn;
    int die = 0;
    {
        // The first pair of clients lives only in this block; room, onTurn and die are kept
        // outside it for the comparison after the restart.
        WsClient a, b;
        ASSERT_EQ(a.Connect(port, asha.token), 0);
        ASSERT_EQ(b.Connect(port, bilal.token), 0);
        const std::string sa = a.WaitFor("player-id")["id"];
        const auto [ga, gb] = Match(a, b, "classic-2-10");
        room = ga["roomId"];
        onTurn = a.WaitFor("your-turn")["userId"];
        WsClient& mover = onTurn == sa ? a : b;
        mover.Send("roll-dice");
        die = mover.WaitFor("dice-roll")["diceNumber"];
        mover.Send("update-pawns,roomId:" + room + ",playerId:" + onTurn +
                   ",pawnIndex:0,newPosition:" + std::to_string(die + 2) +
                   ",killingValue:0,diceNum:" + std::to_string(die) + ",reachedHome:0");
        // The move must be acknowledged before the server stops, otherwise it could be lost and
        // the position checked below would not be there.
        mover.WaitFor("pawns-updated");
        server->Stop();
        while (a.Next()) {}
        // 1001 is the WebSocket code for an endpoint that is going away.
        EXPECT_EQ(a.CloseCode(), 1001);
    }
    // Needed before StartServer, which builds the new server before it assigns the pointer:
    // without this, the old one would still exist while the new one opens the same store.
    server.reset();
    port = StartServer();
    EXPECT_TRUE(Logged("resumed room " + room));
    WsClient a, b;
    ASSERT_EQ(a.Connect(port, asha.token), 0);
    a.Send(R"(check-active-game,{"userId":")" + asha.user.id + R"("})");
    const Json available = a.WaitFor("rejoin-available");
    EXPECT_EQ(available["slotId"], "classic-2-10");
    a.Send(R"(rejoin-game,{"userId":")" + asha.user.id + R"("})");
    const Json back = a.WaitFor("game-rejoin");
    EXPECT_EQ(back["roomId"], room);
    EXPECT_EQ(back["socketID"][0], a.seen.front()["id"]); // the new socket took Asha's seat
    // Whoever moved has its pawn out; the other's pawns are all home.
    const int out1 = back["playerData"]["player-1"]["pawns"][0]["position"];
    const int out2 = back["playerData"]["player-2"]["pawns"][0]["position"];
    // The larger position belongs to whoever moved, whichever seat that was: even a die of 1 ends
    // on 3, beyond home at 1. With a 4 the two values are 6 and 1.
    EXPECT_EQ(std::max(out1, out2), die + 2);
    EXPECT_EQ(std::min(out1, out2), 1);
    // The room join of the other player's reconnect reaches the same room.
    ASSERT_EQ(b.Connect(port, bilal.token), 0);
    b.Send("join-game,roomId:" + room);
    EXPECT_EQ(b.WaitFor("game-rejoin")["roomId"], room);
    EXPECT_EQ(a.WaitFor("player-reconnected")["playerKey"], "player-2");
    // No fee was charged again by the restart.
    EXPECT_EQ(store->Balance(asha.user.id), 4000);
}

// What the operator closes is closed on open connections too: a banned player's connection is
// closed at once and the seat left as a departure, so the opponent wins; the token is gone.
TEST_F(ServerTest, ABanClosesThePlayersConnectionAndLeavesTheSeat) {
    const uint16_t port = StartServer();
    WsClient a, b;
    ASSERT_EQ(a.Connect(port, asha.token), 0);
    ASSERT_EQ(b.Connect(port, bilal.token), 0);
    a.WaitFor("player-id");
    const std::string sb = b.WaitFor("player-id")["id"];
    Match(a, b, "classic-2-10");
    // The ban is written to the database beside the running server and not through it, so the
    // server has to find it by itself.
    server::store::SqlAccounts accounts(store->Database());
    ASSERT_TRUE(
        accounts.SetStatus(asha.user.id, server::store::AccountStatus::Banned, "cheating", now / 1000));
    server->Tick(); // the look for new bars the lobby's timer makes every second
    while (a.Next()) {}
    EXPECT_FALSE(a.Open());
    EXPECT_EQ(a.CloseCode(), 1008);
    EXPECT_EQ(b.WaitFor("player-left")["event"], "player-left");
    const Json win = b.WaitFor("win");
    // As with the turn, the winner is named by connection id, not by account id.
    EXPECT_EQ(win["winnerId"], sb);
    EXPECT_EQ(win["reason"], "left");
    // Two fees of 1000 make 2000, of which the winner gets 1800: Bilal ends with 5800. Asha's fee
    // is not given back.
    EXPECT_EQ(store->Balance(bilal.user.id), 4000 + 1800);
    EXPECT_EQ(store->Balance(asha.user.id), 4000);
    EXPECT_EQ(server::testing::UpgradeStatus(port, asha.token, "/ludo-velmor-game"), 401);
}

// Maintenance refuses new matches and their fees; a match already running goes on.
TEST_F(ServerTest, MaintenanceRefusesNewMatchesAndFeesButNotARunningMatch) {
    const uint16_t port = StartServer();
    WsClient a, b;
    ASSERT_EQ(a.Connect(port, asha.token), 0);
    ASSERT_EQ(b.Connect(port, bilal.token), 0);
    a.WaitFor("player-id");
    b.WaitFor("player-id");
    const auto join = [](const server::store::NewUser& u, const std::string& slot) {
        return R"(join-game,{"slotId":")" + slot + R"(","playerNumber":2,"gameMode":"classic","userId":")" +
               u.user.id + R"("})";
    };
    // Found before maintenance, confirmed during it: the round is called off, nothing paid.
    a.Send(join(asha, "classic-2-50"));
    a.WaitFor("waiting-for-player");
    b.Send(join(bilal, "classic-2-50"));
    a.WaitFor("match-found");
    {
        std::lock_guard lock(logMutex);
        maintenance = "Back at six";
    }
    // The match was found while the string was still empty, so this confirm is the first step to
    // meet the maintenance message.
    a.Send("confirm-match,{}");
    EXPECT_EQ(a.WaitFor("match-aborted")["message"], "Back at six");
    EXPECT_EQ(b.WaitFor("match-aborted")["message"], "Back at six");
    a.Send(join(asha, "classic-2-10"));
    // Asha was in no match this time, so the refusal is a cancelled search and not an aborted
    // match; both carry the operator's own words.
    EXPECT_EQ(a.WaitFor("matchmaking-cancelled")["message"], "Back at six");
    // A confirm that had charged the fee of "classic-2-50" without returning it would have left 0
    // here.
    EXPECT_EQ(store->Balance(asha.user.id), 5000);
    EXPECT_EQ(store->Balance(bilal.user.id), 5000);
    {
        std::lock_guard lock(logMutex);
        maintenance.clear();
    }
    // The same two connections can play as soon as the message is cleared; the refusals did not
    // shut them out.
    const auto [ga, gb] = Match(a, b, "classic-2-10");
    {
        std::lock_guard lock(logMutex);
        maintenance = "Back at six";
    }
    // The running match goes on: the player on turn rolls.
    const std::string onTurn = a.WaitFor("your-turn")["userId"];
    // The first socketID is Asha's, because Match queues her first.
    WsClient& mover = onTurn == ga["socketID"][0] ? a : b;
    mover.Send("roll-dice");
    EXPECT_EQ(mover.WaitFor("dice-roll")["playerId"], onTurn);
}

} // namespace
