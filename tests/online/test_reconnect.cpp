// Finding a match again and matchmaking, against a real scripted game server on 127.0.0.1: a
// drop or a server restart in the middle of a match, an app that starts again and finds its
// match, the matchmaking join's wait for a connection, and seat reconnects of the others. (The
// match against the server's bots is in test_server_rooms.cpp.)
#include "board_fixture.h"
#include "case_name.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "http_test_server.h"
#include "match/rolling_dice.h"
#include "match/rules/mania.h"
#include "online/online_match.h"
#include "online/socket_manager.h"
#include "ws_test_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

using engine::Json;
using ruvi_test::WsTestServer;

Json RejoinPlayer(const std::string& id, const std::string& name, std::vector<int> positions) {
    Json pawns = Json::array();
    for (int p : positions)
        pawns.push_back({{"position", p}, {"killingValue", 0}, {"lives", 3}});
    return {{"userId", "u-" + id}, {"socketId", id}, {"userName", name}, {"score", 0}, {"pawns", pawns}};
}

// The state of room R7 as the server sends it, with the local player as `me`.
std::string Snapshot(const char* event, const std::string& me, std::vector<int> mine, std::vector<int> theirs,
                     const char* mode = "classic") {
    Json players = {{"player-1", RejoinPlayer("them", "Ravi", std::move(theirs))},
                    {"player-2", RejoinPlayer(me, "Asha", std::move(mine))}};
    return Json{{"event", event}, {"roomId", "R7"},   {"socketID", {"them", me}}, {"playerData", players},
                {"players", 2},   {"gameMode", mode}, {"prizePool", 90},          {"distributedPrizes", {90}}}
        .dump();
}

// A TCP port that accepts connections and never answers: a WebSocket handshake there hangs.
class SilentListener {
public:
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 8) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("silent listener");
        port = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

class ReconnectTest : public ruvi_test::BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        SocketManager::ResetShared();
        GameManager::onlineMultiPlay = false;
        GameManager::playingWithBots = false;
        UseBackend(server.BaseUrl());
        engine::Prefs::SetString("AuthToken", "tok-123");
        engine::Prefs::SetString("PlayerId", "u-me");
        engine::Prefs::SetString("selectedSlotId", "slot-1");
        server.SetGreeting({R"({"event":"player-id","id":"me"})"});
        ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
        sm = online::EnsureSocketManager(*eng);
    }
    void TearDown() override {
        BoardTest::TearDown();
        SocketManager::ResetShared();
        engine::Settings::Install(engine::Settings{});
    }
    static void UseBackend(const std::string& url) {
        engine::Settings s;
        s.backendUrl = url;
        s.serverFallbackHost = "127.0.0.1";
        engine::Settings::Install(s);
    }
    bool Pump(const std::function<bool()>& done) { return ruvi_test::PumpUntil(*eng, done, 10); }
    void Connect() {
        (void)sm->InitializeSocket();
        ASSERT_TRUE(
            Pump([&] { return sm->IsOpen() && sm->mySocketId == "me" && server.ReceivedCount() >= 1; }));
    }
    // Sends frames and waits until the client has handled all of them.
    void Deliver(const std::vector<std::string>& frames) {
        const uint64_t before = engine::Log::LastSeq();
        for (const auto& f : frames)
            server.Send(f);
        server.Send(R"({"event":"no-active-game"})");
        ASSERT_TRUE(
            Pump([&] { return engine::Log::Contains("[RECONNECT] No active game to rejoin.", before); }));
    }
    bool ServerGot(const std::string& text, int connection = 0) {
        for (const auto& r : server.Received())
            if (r.text == text && (connection == 0 || r.connection == connection)) return true;
        return false;
    }
    void BoardStarts() {
        ASSERT_TRUE(Pump([&] { return GameManager::gm && eng->ActiveSceneName() == "OnlineGameScene"; }));
        eng->Step(5.05);
        ASSERT_TRUE(gm().hasStarted);
    }
    std::vector<int> Steps(int seat) {
        std::vector<int> out;
        for (int i = 0; i < 4; ++i)
            out.push_back(Pawn(seat, i)->numberOfStepsAlreadyMoved);
        return out;
    }

    WsTestServer server;
    SocketManager* sm = nullptr;
};

// ---------------------------------------------------------------- a drop in the middle of a match

struct DropCase {
    const char* name;
    std::function<void(WsTestServer&)> end;
};
RUVI_CASE_PRINTS_NAME(DropCase)

class DropInMatch : public ReconnectTest, public ::testing::WithParamInterface<DropCase> {};

// While the opponent plays, the link goes; 3 s later it dials again, joins room R7 again, takes
// its new socket id, and the rejoin snapshot puts the board where the server has it (the
// opponent's move made while this device was away included). The match carries on.
TEST_P(DropInMatch, TheLinkComesBackToTheRoomAndTheBoardTakesTheServersState) {
    Connect();
    Deliver({Snapshot("game-start", "me", {1, 1, 1, 1}, {1, 1, 1, 1})});
    BoardStarts();
    Deliver({R"({"event":"your-turn","message":"turn","userId":"them"})"});
    ASSERT_EQ(gm().currentTurnIndex, 2);

    server.SetGreeting({R"({"event":"player-id","id":"me2"})"});
    server.SetResponder([](const std::string& text) -> std::vector<std::string> {
        if (text == "join-game,roomId:R7")
            return {Snapshot("game-rejoin", "me2", {1, 1, 1, 1}, {9, 1, 1, 1})};
        return {};
    });
    GetParam().end(server);
    ASSERT_TRUE(Pump([&] { return sm->SocketStateName() == "Closed"; }));
    eng->Step(2.9);
    EXPECT_EQ(server.Upgrades(), 1) << "no dial before 3 s";
    eng->Step(0.2);
    ASSERT_TRUE(Pump([&] { return server.Upgrades() == 2 && sm->mySocketId == "me2"; }));
    ASSERT_TRUE(Pump([&] { return ServerGot("join-game,roomId:R7", 2); }));
    ASSERT_TRUE(Pump([&] { return Logged("[RECONNECT] Game rejoin data received! Loading game..."); }));
    BoardStarts();
    EXPECT_EQ(GameManager::playerIds, (std::vector<std::string>{"me2", "", "them", ""}));
    EXPECT_EQ(Steps(2), (std::vector<int>{8, 0, 0, 0}));
    EXPECT_EQ(Steps(0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(sm->roomId, "R7");

    // The next frame of the match reaches the new board on the new connection.
    server.SetResponder({});
    Deliver(
        {R"({"event":"pawns-updated","playerId":"them","pawns":[{"position":12},{"position":1},{"position":1},{"position":1}]})"});
    ASSERT_TRUE(
        StepUntil([&] { return Pawn(2, 0)->numberOfStepsAlreadyMoved == 11 && Pawn(2, 0)->IsStill(); }, 8));
}

INSTANTIATE_TEST_SUITE_P(Table, DropInMatch,
                         ::testing::Values(DropCase{"NetworkDrop", [](WsTestServer& s) { s.Drop(); }},
                                           DropCase{"ServerRestart",
                                                    [](WsTestServer& s) { s.CloseWith(1012, "restart"); }}),
                         CaseName());

// A rejoin reloads the board; the Mania moves used before it stay used, as the server counts
// them in the queue it sends again. A new start of the room is a new match with the whole
// budget. The board never draws a queue of its own.
TEST_F(ReconnectTest, AManiaRejoinKeepsTheMovesAlreadyUsed) {
    const std::vector<int> numbers = {3, 6, 2, 5, 1, 4, 2, 2};
    auto withQueue = [&numbers](const char* event, int next, int moves) {
        Json frame = Json::parse(Snapshot(event, "me", {1, 1, 1, 1}, {1, 1, 1, 1}, "mania"));
        frame["maniaQueue"] = {
            {"numbers", numbers},   {"counters", {0, 1, 2, 3, 4, 5, 6, 7}},
            {"next", next},         {"movesRemaining", moves},
            {"nextIsBonus", false}, {"used", std::vector<int>(numbers.begin(), numbers.begin() + next)}};
        return frame.dump();
    };
    const struct {
        const char* event;
        int next, moves;
    } cases[] = {{"game-rejoin", 5, 18}, {"game-start", 0, match_rules::MANIA_MOVES}};
    Connect();
    for (const auto& c : cases) {
        Deliver({withQueue("game-start", 0, match_rules::MANIA_MOVES)});
        BoardStarts();
        ASSERT_TRUE(GameManager::isMania);
        for (int i = 0; i < 5; ++i)
            ASSERT_GE(match_rules::TakeManiaNumber(gm().state, 0).number, 1);
        ASSERT_LT(gm().state.maniaQueue[0].movesRemaining, match_rules::MANIA_MOVES);
        engine::Ref<GameManager> oldBoard = GameManager::gm;
        Deliver({withQueue(c.event, c.next, c.moves)});
        ASSERT_TRUE(Pump([&] { return !oldBoard && GameManager::gm; }));
        BoardStarts();
        eng->StepFrames(2);
        const match_rules::ManiaQueue& after = gm().state.maniaQueue[0];
        EXPECT_EQ(after.numbers, numbers) << c.event;
        EXPECT_EQ(after.movesRemaining, c.moves) << c.event;
        EXPECT_EQ(after.next, c.next) << c.event;
        EXPECT_EQ(Die(0)->movesRemaining, after.movesRemaining) << "the panel shows the kept budget";
    }
    EXPECT_FALSE(Logged("[MANIA] Queue initialized with"));
}

// ---------------------------------------------------------------- an app that starts again

// No room is known after a restart: the home screen's check finds the match, the slot is
// marked, the rejoin request brings the snapshot and clears the mark, and the board shows it.
TEST_F(ReconnectTest, AnAppRestartFindsItsMatchAndRejoinsIt) {
    server.SetResponder([](const std::string& text) -> std::vector<std::string> {
        if (text == R"(check-active-game,{"userId":"u-me"})")
            return {R"({"event":"rejoin-available","slotId":"slot-1","gameMode":"classic"})"};
        if (text == R"(rejoin-game,{"userId":"u-me"})")
            return {Snapshot("game-rejoin", "me", {20, 1, 1, 5}, {3, 1, 1, 1})};
        return {};
    });
    int marked = 0;
    SocketManager::OnRejoinAvailable.AddListener([&] { ++marked; });
    sm->isQuitting = true; // the last run ended by leaving
    sm->CheckForActiveGame();
    EXPECT_FALSE(sm->isQuitting);
    EXPECT_TRUE(Logged("[RECONNECT] Checking for active game for userId: u-me"));
    ASSERT_TRUE(Pump([&] { return SocketManager::ActiveRejoinSlotId == "slot-1"; }));
    eng->Step(1.6);
    ASSERT_TRUE(Pump([&] { return Logged(R"([RECONNECT] Sending: check-active-game,{"userId":"u-me"})"); }));
    EXPECT_GE(marked, 1);

    auto rejoined = sm->RejoinGame();
    ASSERT_TRUE(Pump([&] { return rejoined.done(); }));
    EXPECT_TRUE(rejoined.await_resume());
    EXPECT_TRUE(SocketManager::ActiveRejoinSlotId.empty());
    BoardStarts();
    EXPECT_EQ(Steps(0), (std::vector<int>{19, 0, 0, 4}));
    EXPECT_EQ(Steps(2), (std::vector<int>{2, 0, 0, 0}));
    EXPECT_EQ(server.Upgrades(), 1);
}

// Without a stored player, or without a stored token, nothing dials.
TEST_F(ReconnectTest, NoPlayerOrNoTokenMeansNoConnection) {
    const struct {
        const char* key;
        const char* logged;
    } cases[] = {
        {"PlayerId", "[RECONNECT] No PlayerId found. Skipping active game check."},
        {"AuthToken", "[SocketManager] Not connecting: no AuthToken is stored and none was handed over."},
    };
    for (const auto& c : cases) {
        engine::Prefs::SetString("PlayerId", "u-me");
        engine::Prefs::SetString("AuthToken", "tok-123");
        sm->token.clear();
        engine::Prefs::DeleteKey(c.key);
        const uint64_t before = engine::Log::LastSeq();
        sm->CheckForActiveGame();
        eng->Step(2);
        EXPECT_TRUE(engine::Log::Contains(c.logged, before)) << c.key;
        EXPECT_EQ(server.Upgrades(), 0) << c.key;
    }
}

// ---------------------------------------------------------------- matchmaking

struct JoinCase {
    const char* name;
    bool connectFirst;
    bool playerId;
    bool silentServer; // the handshake never completes
    bool result;
    const char* logged;
};
RUVI_CASE_PRINTS_NAME(JoinCase)

class JoinGame : public ReconnectTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinGame, SendsTheRequestOnceConnectedOrGivesUpAfterItsBudget) {
    const JoinCase& c = GetParam();
    SilentListener silent;
    if (c.silentServer) UseBackend("http://127.0.0.1:" + std::to_string(silent.port));
    if (c.connectFirst) Connect();
    if (!c.playerId) engine::Prefs::DeleteKey("PlayerId");
    auto joined = sm->JoinGame("slot-9", 4, "classic");
    if (!c.connectFirst && !c.silentServer) {
        // The poll after the opening sees it.
        ASSERT_TRUE(Pump([&] { return sm->IsOpen(); }));
        eng->Step(0.2);
    }
    if (c.silentServer) {
        // 50 polls of 0.1 s cannot be over in 5 s; 51 polls with their frames are over in 7.
        eng->Step(4.95);
        EXPECT_FALSE(joined.done());
        eng->Step(2);
    }
    ASSERT_TRUE(Pump([&] { return joined.done(); }));
    EXPECT_EQ(joined.await_resume(), c.result);
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
    sm->EmitEvent("marker");
    if (!c.silentServer) {
        ASSERT_TRUE(Pump([&] { return ServerGot("marker"); }));
    }
    EXPECT_EQ(
        ServerGot(R"(join-game,{"slotId":"slot-9","playerNumber":4,"gameMode":"classic","userId":"u-me"})"),
        c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoinGame,
    ::testing::Values(
        JoinCase{"AlreadyOpen", true, true, false, true,
                 R"(SocketManager.JoinGame: Emitting matchmaking request: join-game,{"slotId":"slot-9")"},
        JoinCase{"OpensFirst", false, true, false, true,
                 "SocketManager.JoinGame: Socket not open, initializing..."},
        JoinCase{"NoPlayerId", true, false, false, false, "SocketManager.JoinGame: PlayerId is missing"},
        JoinCase{"NeverOpens", false, true, true, false,
                 "SocketManager.JoinGame: Failed to connect to socket server."}),
    CaseName());

// ---------------------------------------------------------------- the others' reconnects

// Seats: local "me" on 0, "them" (player-1) on 2, 1 and 3 not in play.
TEST_F(ReconnectTest, AnOpponentsNewIdReplacesOnlyItsOwnSeatAndOnlyWhenItIsUsable) {
    const struct {
        const char* frame;
        std::vector<std::string> ids;
        const char* logged;
    } cases[] = {
        {R"({"event":"player-reconnected","playerKey":"player-1","newSocketId":"them2"})",
         {"me", "", "them2", ""},
         "[RECONNECT] Updating ID for player-1 at Seat 2: them -> them2"},
        {R"({"event":"player-reconnected","playerKey":"player-1","newSocketId":""})",
         {"me", "", "them", ""},
         "[RECONNECT] Refused new ID '' for player-1"},
        {R"({"event":"player-reconnected","playerKey":"player-1","newSocketId":"me"})",
         {"me", "", "them", ""},
         "[RECONNECT] Refused new ID 'me' for player-1"},
        {R"({"event":"player-reconnected","playerKey":"player-9","newSocketId":"x"})",
         {"me", "", "them", ""},
         "[RECONNECT] Mapping failed for player-9. Seat not found in playerKeys."},
        {R"({"event":"player-reconnected","playerKey":"player-3","newSocketId":"x"})",
         {"me", "", "them", ""},
         "[RECONNECT] Mapping failed for player-3. Seat not found in playerKeys."},
    };
    Connect();
    for (const auto& c : cases) {
        GameManager::playerIds = {"me", "", "them", ""};
        GameManager::playerKeys = {"player-2", "player-3", "player-1", ""};
        const uint64_t before = engine::Log::LastSeq();
        Deliver({c.frame});
        EXPECT_EQ(GameManager::playerIds, c.ids) << c.frame;
        EXPECT_TRUE(engine::Log::Contains(c.logged, before)) << c.frame;
    }
}

// After a server restart the opponent may come back while this board still loads: the turn it
// keeps for its start is the opponent's under the new id, not a turn for nobody.
TEST_F(ReconnectTest, ATurnKeptForTheBoardsStartFollowsTheSeatToItsNewId) {
    Connect();
    Deliver({Snapshot("game-start", "me", {1, 1, 1, 1}, {9, 1, 1, 1})});
    ASSERT_TRUE(Pump([&] { return GameManager::gm && eng->ActiveSceneName() == "OnlineGameScene"; }));
    ASSERT_FALSE(gm().hasStarted);
    Deliver({R"({"event":"your-turn","message":"turn","userId":"them"})",
             R"({"event":"player-reconnected","playerKey":"player-1","newSocketId":"them2"})"});
    EXPECT_EQ(gm().pendingTurnUserId, "them2");
    BoardStarts();
    EXPECT_EQ(GameManager::playerIds, (std::vector<std::string>{"me", "", "them2", ""}));
    EXPECT_EQ(gm().currentTurnIndex, 2);
}

// After the end a turn, roll or move frame is ignored as the match ignores it, before its
// members are looked at: an invalid one logs the same line as a valid one.
TEST_F(ReconnectTest, AfterTheEndTurnRollAndMoveFramesAreIgnoredBeforeTheirMembersAreChecked) {
    const struct {
        const char* frame;
        const char* logged;
        const char* notLogged;
    } cases[] = {
        {R"({"event":"your-turn","message":5})", "[TURN] Ignoring your-turn \u2014 game has ended.",
         "Invalid your-turn event data received."},
        {R"({"event":"dice-roll","playerId":"them"})",
         "[DICE] Ignoring dice-roll \u2014 gameEnd=", "Invalid dice-roll data received."},
        {R"({"event":"pawns-updated","playerId":"them","pawns":7})",
         "[PAWNS] Ignoring pawns-updated \u2014 gameEnd=", "Invalid pawns-updated data received."},
    };
    Connect();
    GameManager::gameEnd = true;
    for (const auto& c : cases) {
        const uint64_t before = engine::Log::LastSeq();
        Deliver({c.frame});
        EXPECT_TRUE(engine::Log::Contains(c.logged, before)) << c.frame;
        EXPECT_FALSE(engine::Log::Contains(c.notLogged, before)) << c.frame;
    }
    // In a running match the members are checked as before.
    GameManager::gameEnd = false;
    const uint64_t before = engine::Log::LastSeq();
    Deliver({cases[0].frame});
    EXPECT_TRUE(engine::Log::Contains(cases[0].notLogged, before));
}

} // namespace
