// An online match against a real scripted game server on 127.0.0.1: the board scene built by its
// builder, the link's frames through real sockets, and what the player sees and the server
// receives. Network waits pump frames; the board's own time is virtual.
#include "board_fixture.h"
#include "case_name.h"
#include "dice_proof/dice_proof.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "http_test_server.h"
#include "match_screen/ui_manager.h"
#include "online/dice_record.h"
#include "online/online_match.h"
#include "online/socket_manager.h"
#include "temp_dir.h"
#include "ws_test_server.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using engine::Json;
using ruvi_test::WsTestServer;

// One player entry of a start: four pawns at the given online positions.
Json Player(const std::string& id, const std::string& name, std::vector<int> positions = {1, 1, 1, 1},
            int score = 0, std::vector<int> killing = {}) {
    Json pawns = Json::array();
    for (size_t i = 0; i < positions.size(); ++i)
        pawns.push_back({{"position", positions[i]},
                         {"killingValue", i < killing.size() ? killing[i] : 0},
                         {"lives", 3}});
    return {{"userId", "u-" + id}, {"socketId", id}, {"userName", name}, {"score", score}, {"pawns", pawns}};
}

Json GameStart(const std::vector<std::string>& ids, const Json& players, const char* event = "game-start") {
    return {
        {"event", event},        {"roomId", "R7"},        {"socketID", ids}, {"playerData", players},
        {"players", ids.size()}, {"gameMode", "classic"}, {"prizePool", 90}, {"distributedPrizes", {60, 30}}};
}

std::string Pawns(const std::string& id, std::vector<int> positions) {
    Json pawns = Json::array();
    for (int p : positions)
        pawns.push_back({{"position", p}, {"killingValue", 0}, {"lives", 3}});
    return Json{{"event", "pawns-updated"}, {"playerId", id}, {"pawns", pawns}}.dump();
}

std::string Turn(const std::string& id) {
    return Json{{"event", "your-turn"}, {"message", "turn"}, {"userId", id}}.dump();
}

std::string RollFrame(const std::string& id, int n) {
    return Json{{"event", "dice-roll"}, {"playerId", id}, {"diceNumber", n}}.dump();
}

class OnlineMatchTest : public ruvi_test::BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        SocketManager::ResetShared();
        GameManager::onlineMultiPlay = false;
        GameManager::playingWithBots = false;
        engine::Settings s;
        s.backendUrl = server.BaseUrl();
        s.serverFallbackHost = "127.0.0.1";
        engine::Settings::Install(s);
        engine::Prefs::SetString("PlayerId", "u-me");
        engine::Prefs::SetString("AuthToken", "tok-123");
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
    bool Pump(const std::function<bool()>& done) { return ruvi_test::PumpUntil(*eng, done, 10); }
    // Open, with the socket id given and the opening's check for an active game received.
    void Connect() {
        (void)sm->InitSocket("tok-123");
        ASSERT_TRUE(
            Pump([&] { return sm->IsOpen() && sm->mySocketId == "me" && server.ReceivedCount() == 1; }));
        ASSERT_EQ(server.Texts().at(0), R"(check-active-game,{"userId":"u-me"})");
        opened = 1;
    }
    // Sends frames and waits until the client has handled all of them (a marker after them).
    void Deliver(const std::vector<std::string>& frames) {
        const uint64_t before = engine::Log::LastSeq();
        for (const auto& f : frames)
            server.Send(f);
        server.Send(R"({"event":"no-active-game"})");
        ASSERT_TRUE(
            Pump([&] { return engine::Log::Contains("[RECONNECT] No active game to rejoin.", before); }));
    }
    // Frames the server received since the opening, waiting until `n` have come.
    std::vector<std::string> Received(size_t n) {
        EXPECT_TRUE(Pump([&] { return server.ReceivedCount() >= opened + n; }));
        auto texts = server.Texts();
        texts.erase(texts.begin(), texts.begin() + static_cast<long>(std::min(opened, texts.size())));
        return texts;
    }
    // The newest of them ("" when none came).
    std::string LastReceived(size_t n) {
        const auto texts = Received(n);
        return texts.empty() ? std::string() : texts.back();
    }
    bool ServerGot(const std::string& text) {
        const auto t = server.Texts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // The board scene has loaded, taken its snapshot and run its loading fill and sync window.
    void BoardStarts() {
        ASSERT_TRUE(Pump([&] { return GameManager::gm && eng->ActiveSceneName() == "OnlineGameScene"; }));
        eng->Step(5.05);
        ASSERT_TRUE(gm().hasStarted);
        ASSERT_TRUE(sm->hasStartedSyncComplete);
    }

    WsTestServer server;
    SocketManager* sm = nullptr;
    size_t opened = 0;
};

// ---------------------------------------------------------------- seats

struct SeatCase {
    const char* name;
    int myIndex; // where the server lists the local player
};
RUVI_CASE_PRINTS_NAME(SeatCase)

class LocalSeat : public OnlineMatchTest, public ::testing::WithParamInterface<SeatCase> {};

// Whatever the server's order, the local player sits on seat 0 and the others follow it round
// the board; each seat keeps its player key; turns, rolls and moves reach the right seat.
TEST_P(LocalSeat, TheLocalPlayerSitsFirstAndTheOthersFollowInTheServersOrder) {
    std::vector<std::string> ids = {"a", "b", "c", "d"};
    ids[static_cast<size_t>(GetParam().myIndex)] = "me";
    Json players = Json::object();
    for (size_t i = 0; i < ids.size(); ++i)
        players["player-" + std::to_string(i + 1)] = Player(ids[i], "N" + ids[i]);
    Connect();
    Deliver({GameStart(ids, players).dump()});
    BoardStarts();

    const size_t m = static_cast<size_t>(GetParam().myIndex);
    for (size_t seat = 0; seat < 4; ++seat) {
        const size_t k = (m + seat) % 4;
        EXPECT_EQ(GameManager::playerIds[seat], ids[k]) << "seat " << seat;
        EXPECT_EQ(GameManager::playerKeys[seat], "player-" + std::to_string(k + 1)) << "seat " << seat;
        EXPECT_EQ(gm().NameLabel(static_cast<int>(seat))->text, "N" + ids[k]) << "seat " << seat;
    }
    EXPECT_EQ(GameManager::GameType, 4);
    EXPECT_FLOAT_EQ(GameManager::DistributedPrize[0], 60);
    EXPECT_FLOAT_EQ(GameManager::DistributedPrize[2], 0) << "a place the server gave no prize pays nothing";

    // The local player's turn and roll: the die offers, the tap proposes, the echo moves.
    Deliver({Turn("me"), RollFrame("me", 6)});
    eng->Step(0.6);
    ASSERT_TRUE(Pawn(0, 0)->moveNow);
    TapPawn(0, 0);
    EXPECT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 0) << "the mover waits for the server";
    EXPECT_EQ(LastReceived(1),
              "update-pawns,roomId:R7,playerId:me,pawnIndex:0,newPosition:8,killingValue:0,diceNum:6,"
              "reachedHome:0");
    Deliver({Pawns("me", {8, 1, 1, 1})});
    ASSERT_TRUE(
        StepUntil([&] { return Pawn(0, 0)->IsStill() && Pawn(0, 0)->numberOfStepsAlreadyMoved == 7; }, 5));

    // The next player in the server's order sits on seat 1 and moves there.
    const std::string next = ids[(m + 1) % 4];
    Deliver({Turn(next), RollFrame(next, 3), Pawns(next, {1, 1, 4, 1})});
    ASSERT_TRUE(
        StepUntil([&] { return Pawn(1, 2)->IsStill() && Pawn(1, 2)->numberOfStepsAlreadyMoved == 3; }, 5));
    EXPECT_EQ(gm().currentTurnIndex, 1);
    for (int seat : {0, 2, 3})
        EXPECT_EQ(Pawn(seat, 2)->numberOfStepsAlreadyMoved, 0) << "seat " << seat;
}

INSTANTIATE_TEST_SUITE_P(FourPlayers, LocalSeat,
                         ::testing::Values(SeatCase{"First", 0}, SeatCase{"Second", 1}, SeatCase{"Third", 2},
                                           SeatCase{"Fourth", 3}),
                         CaseName());

// ---------------------------------------------------------------- a two-player match

// A rejoin snapshot puts every pawn, capture score and life where the server has them; then
// the local player's walk captures the opponent (reported to the server), and the server's
// capture of a local pawn sends it home.
TEST_F(OnlineMatchTest, ARejoinedTwoPlayerMatchPlaysTurnsMovesAndCaptures) {
    Json players = {{"player-1", Player("them", "Ravi", {4, 1, 1, 1}, 3)},
                    {"player-2", Player("me", "Asha", {25, 1, 1, 12}, 35, {0, 0, 0, 7})}};
    Connect();
    Deliver({GameStart({"them", "me"}, players, "game-rejoin").dump()});
    BoardStarts();
    EXPECT_EQ(GameManager::playerIds, (std::vector<std::string>{"me", "", "them", ""}));
    EXPECT_EQ(GameManager::playerKeys[0], "player-2");
    EXPECT_EQ(GameManager::playerKeys[2], "player-1");
    EXPECT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 24);
    EXPECT_EQ(Pawn(0, 3)->numberOfStepsAlreadyMoved, 11);
    EXPECT_EQ(Pawn(0, 3)->killedScore, 7) << "capture scores come back with the snapshot";
    EXPECT_EQ(Pawn(2, 0)->numberOfStepsAlreadyMoved, 3);
    EXPECT_EQ(gm().SeatScore(0), 24 + 11 + 7);

    // Ring square 28 holds the opponent's pawn; 24 + 5 steps of the local pawn reach it.
    Deliver({Turn("me"), RollFrame("me", 5)});
    eng->Step(0.6);
    TapPawn(0, 0);
    ASSERT_EQ(LastReceived(1), "update-pawns,roomId:R7,playerId:me,pawnIndex:0,newPosition:30,"
                               "killingValue:0,diceNum:5,reachedHome:0");
    const size_t before = server.ReceivedCount() - opened;
    Deliver({Pawns("me", {30, 1, 1, 12})});
    ASSERT_TRUE(StepUntil([&] { return Pawn(0, 0)->IsStill() && Pawn(2, 0)->inHome; }, 8));
    EXPECT_EQ(Pawn(2, 0)->numberOfStepsAlreadyMoved, 0);
    const std::string last = LastReceived(before + 2);
    EXPECT_TRUE(ServerGot(
        R"(update-killpawns,{"roomId":"R7","playerId":"them","pawnIndex":0,"newPosition":1,"killingValue":0})"))
        << last;

    // The opponent captures the local pawn 3: "update-kill" sends it home on this board.
    Deliver({Turn("them"), RollFrame("them", 2),
             Json{{"event", "update-kill"},
                  {"playerId", "me"},
                  {"pawnIndex", 3},
                  {"pawns", Json::parse(R"([{"position":30},{"position":1},{"position":1},{"position":1}])")}}
                 .dump()});
    ASSERT_TRUE(StepUntil([&] { return Pawn(0, 3)->inHome && Pawn(0, 3)->IsStill(); }, 8));
    EXPECT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 29) << "only the named pawn goes home";
}

// A roll the server reports for the local player offers nothing once the turn has moved on.
TEST_F(OnlineMatchTest, AStaleRollAfterATurnChangeOffersNothing) {
    Json players = {{"player-1", Player("me", "Asha")}, {"player-2", Player("them", "Ravi")}};
    Connect();
    Deliver({GameStart({"me", "them"}, players).dump()});
    BoardStarts();
    Deliver({Turn("me"), RollFrame("me", 6), Turn("them")});
    eng->Step(0.6);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Pawn(0, i)->moveNow) << "pawn " << i;
    TapPawn(0, 0);
    eng->StepFrames(2);
    const auto texts = server.Texts();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.rfind("update-pawns", 0) == 0; }));
}

// Frames that come while the board scene is loading wait for its snapshot and then apply in
// the order they came.
TEST_F(OnlineMatchTest, FramesDuringTheSceneLoadApplyAfterTheSnapshot) {
    Json players = {{"player-1", Player("me", "Asha", {3, 1, 1, 1})}, {"player-2", Player("them", "Ravi")}};
    Connect();
    // The four frames land in one batch: the start, then what the server says next.
    server.SetResponder([&](const std::string& text) -> std::vector<std::string> {
        if (text != "go") return {};
        return {GameStart({"me", "them"}, players).dump(), Turn("them"), RollFrame("them", 4),
                Pawns("them", {5, 1, 1, 1})};
    });
    sm->EmitEvent("go");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The four frames, all waiting for the next frame.
    while (sm->socket->PendingMessages() < 4 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(sm->socket->PendingMessages(), 4u);
    eng->StepFrames(1);
    EXPECT_EQ(sm->Match()->HeldFrames(), 2u) << "the roll and the pawns wait for the board";
    EXPECT_TRUE(Logged("HandleYourTurn: GameManager not ready. Cached."));
    ASSERT_TRUE(Pump([&] { return GameManager::gm && eng->ActiveSceneName() == "OnlineGameScene"; }));
    eng->StepFrames(1); // the board's first frame: it takes the snapshot
    EXPECT_EQ(sm->Match()->HeldFrames(), 0u);
    EXPECT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 2) << "the snapshot";
    EXPECT_EQ(Pawn(2, 0)->numberOfStepsAlreadyMoved, 4) << "the held positions, placed at once";
    eng->Step(5.05);
    EXPECT_EQ(gm().currentTurnIndex, 2) << "the cached turn";
}

// ---------------------------------------------------------------- frames that are dropped

struct BadFrame {
    const char* name;
    std::string frame;
    const char* logged;
    bool forwarded = false; // pushed in by a host app rather than read off the connection
};
RUVI_CASE_PRINTS_NAME(BadFrame)

class DroppedFrame : public OnlineMatchTest, public ::testing::WithParamInterface<BadFrame> {};

// A frame naming a seat, pawn or position the board does not have changes nothing on it.
TEST_P(DroppedFrame, LeavesTheBoardAsItWas) {
    Json players = {{"player-1", Player("me", "Asha", {6, 1, 1, 1})},
                    {"player-2", Player("them", "Ravi", {9, 1, 1, 1})}};
    Connect();
    Deliver({GameStart({"me", "them"}, players).dump()});
    BoardStarts();
    Deliver({Turn("them")});
    const int turn = gm().currentTurnIndex;
    const int generation = gm().turnGeneration;
    auto steps = [&] {
        std::vector<int> out;
        for (int seat : {0, 2})
            for (int i = 0; i < 4; ++i)
                out.push_back(Pawn(seat, i)->numberOfStepsAlreadyMoved + (Pawn(seat, i)->inHome ? 100 : 0));
        return out;
    };
    const auto board = steps();
    if (std::string(GetParam().name).find("AfterTheEnd") != std::string::npos) GameManager::gameEnd = true;
    const uint64_t before = engine::Log::LastSeq();
    if (GetParam().forwarded)
        sm->OnSocketMessage(GetParam().frame);
    else
        Deliver({GetParam().frame});
    eng->Step(1.0);
    EXPECT_TRUE(engine::Log::Contains(GetParam().logged, before)) << GetParam().logged;
    EXPECT_EQ(steps(), board);
    EXPECT_EQ(gm().currentTurnIndex, turn);
    EXPECT_EQ(gm().turnGeneration, generation);
    EXPECT_FALSE(Die(2)->isShowingOpponentResult);
}

INSTANTIATE_TEST_SUITE_P(
    Validation, DroppedFrame,
    ::testing::Values(
        BadFrame{"UnknownSocketId", Pawns("ghost", {5, 1, 1, 1}), "seatIndex not found for playerId ghost"},
        BadFrame{"EmptySeatId", Pawns("", {5, 1, 1, 1}),
                 "[SYNC] HandlePawnsUpdated: seatIndex not found for playerId "},
        BadFrame{"ThreePawns", Pawns("them", {12, 1, 1}), "3 pawns for seat 2, which has 4; dropped."},
        BadFrame{"FivePawns", Pawns("them", {12, 1, 1, 1, 1}), "5 pawns for seat 2, which has 4; dropped."},
        BadFrame{"PositionAbove58", Pawns("them", {59, 1, 1, 1}), "Invalid pawns-updated data received."},
        BadFrame{"PositionBelow0", Pawns("them", {-1, 1, 1, 1}), "Invalid pawns-updated data received."},
        BadFrame{
            "KillPawnIndex4",
            Json{{"event", "update-kill"},
                 {"playerId", "me"},
                 {"pawnIndex", 4},
                 {"pawns", Json::parse(R"([{"position":1},{"position":1},{"position":1},{"position":1}])")}}
                .dump(),
            "HandleUpdateKill: pawn 4 of 4 listed pawns for seat 0; dropped."},
        BadFrame{
            "KillUnknownId",
            Json{{"event", "update-kill"},
                 {"playerId", "ghost"},
                 {"pawnIndex", 0},
                 {"pawns", Json::parse(R"([{"position":1},{"position":1},{"position":1},{"position":1}])")}}
                .dump(),
            "HandleUpdateKill: seatIndex not found for playerId ghost"},
        BadFrame{"TurnOfUnknownId", Turn("ghost"),
                 "[TURN] your-turn for ghost, who holds no seat in play; dropped."},
        BadFrame{"RollOfUnknownId", RollFrame("ghost", 3), "Invalid dice-roll data received."},
        BadFrame{"RollOf7", RollFrame("them", 7), "Invalid dice-roll data received."},
        BadFrame{"RollWithoutNumber", R"({"event":"dice-roll","playerId":"them"})",
                 "Invalid dice-roll data received."},
        BadFrame{"RollAfterTheEnd", RollFrame("them", 3),
                 "[DICE] Ignoring dice-roll \u2014 gameEnd=True, gm=ok"}),
    CaseName());

// ---------------------------------------------------------------- what a game start sets

// The clock from the server's start time, the mode text, the seat order for three players, and
// the starts that cannot seat the local player (changing nothing).
TEST_F(OnlineMatchTest, AGameStartSetsClockModeAndSeatsOrIsDropped) {
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        const char* mode;
        std::optional<int> duration;    // with a start 90 s ago
        std::vector<std::string> seats; // empty: the start is dropped
        float remaining;
        bool mania, timer;
        const char* logged;
    };
    const Case cases[] = {
        {"Restored",
         {"them", "me"},
         "classic",
         600,
         {"me", "", "them", ""},
         510,
         false,
         false,
         "HandleGameStart: TIMER RESTORED \u2014 elapsed=90.0s, remaining=510.0s (total=600s)"},
        {"Expired",
         {"me", "them"},
         "Turbo_Timer",
         60,
         {"me", "", "them", ""},
         0,
         true,
         true,
         "HandleGameStart: Timer expired! elapsed=90.0s > total=60s"},
        {"NoClock",
         {"a", "me", "c"},
         "classic",
         std::nullopt,
         {"me", "c", "a", ""},
         -1,
         false,
         false,
         "HandleGameStart: No timer data from server \u2014 using default GameTime"},
        {"FiveIds",
         {"me", "b", "c", "d", "e"},
         "classic",
         600,
         {},
         0,
         false,
         false,
         "HandleGameStart: 5 socket ids for a board of four seats; the game start is dropped."},
        {"WithoutMe",
         {"a", "b"},
         "classic",
         600,
         {},
         0,
         false,
         false,
         "HandleGameStart: the local player holds no seat; the game start is dropped."},
    };
    Connect();
    for (const Case& c : cases) {
        GameManager::playerIds = {"before"};
        GameManager::remainingGameTime = 123;
        Json players = Json::object();
        for (size_t i = 0; i < c.ids.size(); ++i)
            players["player-" + std::to_string(i + 1)] = Player(c.ids[i], c.ids[i]);
        Json start = GameStart(c.ids, players);
        start["gameMode"] = c.mode;
        if (c.duration) {
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            start["gameStartedAt"] = now - 90000;
            start["gameDuration"] = *c.duration;
        }
        const uint64_t before = engine::Log::LastSeq();
        Deliver({start.dump()});
        EXPECT_TRUE(engine::Log::Contains(c.logged, before)) << c.name;
        if (c.seats.empty()) {
            EXPECT_EQ(GameManager::playerIds, std::vector<std::string>{"before"}) << c.name;
            EXPECT_FLOAT_EQ(GameManager::remainingGameTime, 123) << c.name;
            continue;
        }
        EXPECT_EQ(GameManager::playerIds, c.seats) << c.name;
        EXPECT_EQ(GameManager::GameType, static_cast<int>(c.ids.size())) << c.name;
        EXPECT_NEAR(GameManager::remainingGameTime, c.remaining, 0.5) << c.name;
        EXPECT_EQ(GameManager::isMania, c.mania) << c.name;
        EXPECT_EQ(GameManager::onlineMultiPlayTimer, c.timer) << c.name;
        EXPECT_FALSE(GameManager::isOneToken) << c.name;
    }
}

// ---------------------------------------------------------------- hand-overs

// A hand-over that cannot start what it asks for starts nothing else: the player is told and is
// back in the lobby, and the server hears of no bot match.
TEST_F(OnlineMatchTest, AFailedHandOverReturnsHomeWithTheErrorAndNoBotMatch) {
    struct Case {
        const char* data;
        const char* logged;
    };
    const Case cases[] = {
        {"{not json", "SocketManager.ReceiveGameData: Failed to parse JSON!"},
        {R"({"gameId":"g1","tableId":"t1","players":2,"playWithBots":0,"token":""})",
         "SocketManager.ReceiveGameData: No token and not a bot game? Defaulting to bots."},
        {R"({"gameId":"g1","tableId":"t1","players":2,"playWithBots":0,"token":"tok","userId":"u-other"})",
         "SocketManager.ReceiveGameData: Hand-over for user u-other refused; the signed-in user is u-me."},
    };
    Connect();
    for (const Case& c : cases) {
        ASSERT_TRUE(eng->LoadSceneNow("OnlineGameScene"));
        const uint64_t before = engine::Log::LastSeq();
        sm->ReceiveGameData(c.data);
        eng->StepFrames(2);
        EXPECT_TRUE(engine::Log::Contains(c.logged, before)) << c.logged;
        EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome") << c.data;
        engine::SceneObject* overlay = eng->Find("LoadingOverlay");
        ASSERT_NE(overlay, nullptr) << c.data;
        EXPECT_EQ(overlay->GetComponentInChildren<engine::Text>()->text,
                  "Could not start the match. Please try again.");
        EXPECT_FALSE(GameManager::playingWithBots);
        EXPECT_EQ(engine::Prefs::GetString("PlayerId"), "u-me");
    }
    sm->EmitEvent("marker");
    const auto texts = Received(1);
    EXPECT_EQ(texts, std::vector<std::string>{"marker"}) << "no start-bot-game, no join";
}

// A bot hand-over without a token is practice on the device: nothing of the last match, no
// room, no fee, nothing sent, and the server's turn frames do nothing to it.
TEST_F(OnlineMatchTest, APracticeHandOverStartsTheDevicesBotsWithNothingOfTheLastOne) {
    Json players = {{"player-1", Player("me", "Asha", {20, 1, 1, 1})}, {"player-2", Player("them", "Ravi")}};
    Connect();
    Deliver({GameStart({"me", "them"}, players).dump()});
    BoardStarts();
    ASSERT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 19);
    ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
    sm->ReceiveGameData(
        R"({"gameId":"g2","tableId":"t2","players":2,"playWithBots":1,"gameMode":"classic","userName":"Asha"})");
    EXPECT_TRUE(sm->roomId.empty());
    EXPECT_TRUE(SocketManager::lastGameData.is_null());
    EXPECT_EQ(GameManager::playerNames, (std::vector<std::string>{"Asha", "Bot 1"}));
    EXPECT_EQ(GameManager::PoolValue, 0.0f);
    ASSERT_TRUE(Pump([&] { return GameManager::gm && eng->ActiveSceneName() == "OnlineGameScene"; }));
    eng->Step(5.05);
    EXPECT_TRUE(GameManager::playingWithBots);
    EXPECT_TRUE(Pawn(0, 0)->inHome) << "nothing of the last match is replayed";
    const int turn = gm().currentTurnIndex;
    const uint64_t before = engine::Log::LastSeq();
    sm->OnSocketMessage(Turn("them"));
    sm->OnSocketMessage(Pawns("them", {9, 1, 1, 1}));
    EXPECT_TRUE(engine::Log::Contains("[BOT] Ignoring pawns-updated", before));
    EXPECT_EQ(gm().currentTurnIndex, turn);
    EXPECT_TRUE(Pawn(2, 0)->inHome);
    sm->EmitEvent("marker");
    EXPECT_EQ(Received(1), std::vector<std::string>{"marker"}) << "no start-bot-game, no reconnect";
}

struct EndCase {
    const char* name;
    std::string frame;
    bool ends;     // the end panel shows
    bool instant;  // ... at once, as a forfeit
    int firstSeat; // the seat ranked first (when it ends)
};
RUVI_CASE_PRINTS_NAME(EndCase)

class MatchEnd : public OnlineMatchTest, public ::testing::WithParamInterface<EndCase> {};

// A four-player match ends by the server's word: its winner ranks first on this device too, a
// departure is the local player's forfeit win only when the server names it, and a player who
// leaves ends nothing for those who stay.
TEST_P(MatchEnd, TheServerNamesTheWinner) {
    const EndCase& c = GetParam();
    const std::vector<std::string> ids = {"me", "a", "b", "c"};
    Json players = Json::object();
    for (size_t i = 0; i < ids.size(); ++i)
        players["player-" + std::to_string(i + 1)] = Player(ids[i], "N" + ids[i]);
    Connect();
    Deliver({GameStart(ids, players).dump()});
    BoardStarts();
    Place(0, 0, 30); // the local player leads on score
    Deliver({c.frame});
    eng->Step(4);
    UIManager* ui = UIManager::uiManager.get();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->GameOverPanel->activeSelf(), c.ends);
    if (!c.ends) {
        EXPECT_FALSE(GameManager::gameEnd);
        return;
    }
    EXPECT_EQ(Logged("[WIN] Opponent LEFT \u2014 triggering INSTANT game close."), c.instant);
    ASSERT_FALSE(ui->playerData.empty());
    EXPECT_EQ(ui->playerData[0].at("index"), c.firstSeat);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchEnd,
    testing::Values(
        EndCase{"AnotherWinsAfterADeparture",
                Json{{"event", "win"}, {"message", "Na left the game"}, {"winnerId", "b"}}.dump(), true,
                false, 2},
        EndCase{"TheLocalPlayerWinsByForfeit",
                Json{{"event", "win"}, {"message", "Everyone else left"}, {"winnerId", "me"}}.dump(), true,
                true, 0},
        EndCase{"AnotherWinsOnTheBoard", Json{{"event", "win"}, {"message", ""}, {"winnerId", "c"}}.dump(),
                true, false, 3},
        EndCase{"ADepartureEndsNothing", Json{{"event", "player-left"}, {"message", "Na left"}}.dump(), false,
                false, 0}),
    CaseName{});

// ---------------------------------------------------------------- checkable dice

struct DiceCase {
    const char* name;
    int secondRoll;    // what the server says roll 1 showed (the seed gives 1)
    const char* seed;  // what "win" reveals
    const char* shown; // under the result
    const char* logged;
};
RUVI_CASE_PRINTS_NAME(DiceCase)

class CheckedDice : public OnlineMatchTest, public ::testing::WithParamInterface<DiceCase> {};

// The server commits to the match's dice at the start and reveals the seed with the win: the
// result says whether every roll this device saw is the one the seed gives, and the record is
// kept in the data directory.
TEST_P(CheckedDice, TheResultSaysWhetherTheRollsMatchTheRevealedSeed) {
    const DiceCase& c = GetParam();
    ruvi_test::TempDir data;
    engine::Settings s = engine::Settings::Current();
    s.dataDir = data.str();
    engine::Settings::Install(s);
    const std::string seed = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";
    Json players = {{"player-1", Player("me", "Asha")}, {"player-2", Player("them", "Ravi")}};
    Json start = GameStart({"me", "them"}, players);
    start["diceCommitment"] = *dice_proof::Commitment(seed);
    Connect();
    Deliver({start.dump()});
    BoardStarts();
    auto roll = [](const std::string& who, int n, int counter, bool forced = false) {
        return Json{{"event", "dice-roll"},
                    {"playerId", who},
                    {"diceNumber", n},
                    {"diceCounter", counter},
                    {"forced", forced}}
            .dump();
    };
    // Seed rolls 0 and 1 give 6 and 1; a number a player chose is not checked.
    Deliver(
        {Turn("them"), roll("them", 6, 0), Turn("me"), roll("me", c.secondRoll, 1), roll("me", 3, 9, true)});
    Deliver({Json{{"event", "win"}, {"winnerId", "them"}, {"message", ""}, {"diceSeed", c.seed}}.dump()});
    eng->Step(4.5);
    UIManager* ui = UIManager::uiManager.get();
    ASSERT_TRUE(ui && ui->GameOverPanel->activeSelf());
    ASSERT_TRUE(ui->diceProofText && ui->diceProofText->gameObject().activeInHierarchy());
    EXPECT_EQ(ui->diceProofText->text, c.shown);
    EXPECT_TRUE(Logged(c.logged));
    const auto kept = engine::ParseJson(*engine::ReadFileBytes(online::DiceRecordPath("R7")));
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["rolls"].size(), 2u);
    EXPECT_EQ((*kept)["diceSeed"], c.seed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckedDice,
    testing::Values(DiceCase{"EveryRollMatches", 1,
                             "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
                             "Dice verified", "[DICE] 2 rolls verified."},
                    DiceCase{"ARollDiffers", 4,
                             "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
                             "Dice could not be verified",
                             "[DICE] Dice could not be verified: roll 1 showed 4 where the seed gives 1"},
                    DiceCase{"NoSeedRevealed", 1, "", "Dice could not be verified",
                             "[DICE] Dice could not be verified: the server revealed no seed"}),
    CaseName{});

} // namespace
