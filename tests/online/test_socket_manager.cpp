// SocketManager against a real scripted game server on 127.0.0.1: the address it derives, the
// opening handler, reconnection, sends on the wire, and what each inbound event does. Network
// waits pump frames without moving the virtual clock; the 3 s reconnect wait is virtual time.
#include "online/socket_manager.h"

#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "online/socket_frames.h"
#include "online/timer_stamp.h"
#include "private_ca.h"
#include "raw_ws_server.h"
#include "temp_dir.h"
#include "ws_test_server.h"

#include <fstream>
#include <stdexcept>

namespace {

using engine::Json;
using online::FramePath;
using ruvi_test::WsTestServer;

// The match's side, recording what reached it.
struct RecordingHandler : ISocketGameHandler {
    std::vector<std::string> calls;
    bool throwOnTurn = false;
    void HandleGameStart(const LudoModels::GameStartData& d, const Json& payload, FramePath path) override {
        calls.push_back(std::string(d.isRejoin ? "rejoin:" : "start:") + d.roomId + ":" +
                        payload.value("event", "") + (path == FramePath::Forwarded ? ":fwd" : ""));
    }
    void HandleYourTurn(const LudoModels::YourTurnData& t, const Json&) override {
        if (throwOnTurn) throw std::runtime_error("boom");
        calls.push_back("turn:" + t.userId);
    }
    void HandleDiceRoll(const LudoModels::DiceRollData& r, FramePath) override {
        calls.push_back("dice:" + r.playerId + ":" + std::to_string(r.diceNumber));
    }
    void HandlePawnsUpdated(const LudoModels::PawnsUpdatedData& u) override {
        calls.push_back("pawns:" + u.playerId);
    }
    void HandleUpdateKill(const LudoModels::UpdateKillData& k) override {
        calls.push_back("kill:" + k.playerId + ":" + std::to_string(k.pawnIndex));
    }
    void HandlePlayerReconnected(const LudoModels::PlayerReconnectedData& r) override {
        calls.push_back("reconnected:" + r.playerKey);
    }
    void HandlePlayerLeft(const LudoModels::PlayerLeftData& l, FramePath) override {
        calls.push_back("left:" + l.message);
    }
    void HandleWin(const LudoModels::WinData& w, FramePath) override {
        calls.push_back(std::string("win:") + (w.MentionsDeparture() ? "instant:" : "normal:") + w.message);
    }
};

class SocketManagerTest : public ruvi_test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Prefs::OpenInMemory();
        // The link opens only for a signed-in user.
        engine::Prefs::SetString("AuthToken", "test-token");
        SocketManager::ResetShared();
        UseBackend(server.BaseUrl());
        sm = online::EnsureSocketManager(*eng);
        handler = std::make_shared<RecordingHandler>();
        sm->SetGameHandler(handler);
    }
    void TearDown() override {
        EngineTest::TearDown();
        SocketManager::ResetShared();
        engine::Settings::Install(engine::Settings{});
    }
    static void UseBackend(const std::string& url, const std::string& fallbackHost = "127.0.0.1") {
        engine::Settings s;
        s.backendUrl = url;
        s.serverFallbackHost = fallbackHost;
        engine::Settings::Install(s);
    }
    bool Pump(const std::function<bool()>& done) { return ruvi_test::PumpUntil(*eng, done, 10); }
    void Connect() {
        (void)sm->InitSocket("");
        ASSERT_TRUE(Pump([&] { return sm->IsOpen(); })) << sm->SocketStateName();
    }
    // Sends a marker and waits for it, so that everything sent before it has arrived too.
    std::vector<std::string> Flushed() {
        const uint64_t logged = engine::Log::LastSeq();
        sm->EmitEvent("marker");
        // Completions come back in order, so every earlier send's completion has run too.
        EXPECT_TRUE(Pump([&] {
            const auto texts = server.Texts();
            return !texts.empty() && texts.back() == "marker" &&
                   engine::Log::Contains("Successfully Emitted: marker", logged);
        }));
        auto texts = server.Texts();
        EXPECT_EQ(texts.back(), "marker");
        texts.pop_back();
        return texts;
    }
    // Waits until the client has dispatched a frame the server sent after `text`.
    void Deliver(const std::string& text) {
        const uint64_t before = engine::Log::LastSeq();
        server.Send(text);
        server.Send(R"({"event":"no-active-game"})");
        ASSERT_TRUE(
            Pump([&] { return engine::Log::Contains("[RECONNECT] No active game to rejoin.", before); }));
    }

    WsTestServer server;
    SocketManager* sm = nullptr;
    std::shared_ptr<RecordingHandler> handler;
};

TEST_F(SocketManagerTest, TheAddressIsTheBackendsWithTheSchemeChangedOrTheFallback) {
    struct Case {
        const char* base;
        const char* address;
        bool warns;
    };
    const Case cases[] = {
        {"https://api.example.com", "wss://api.example.com/ludo-velmor-game", false},
        {"http://127.0.0.1:3000", "ws://127.0.0.1:3000/ludo-velmor-game", false},
        {"ftp://api.example.com", "ws://10.1.2.3:3001/ludo-velmor-game", true},
        {"HTTPS://api.example.com", "wss://api.example.com/ludo-velmor-game", false},
        {"HTTP://127.0.0.1:3000", "ws://127.0.0.1:3000/ludo-velmor-game", false},
        {"", "ws://10.1.2.3:3001/ludo-velmor-game", true},
    };
    for (const Case& c : cases) {
        UseBackend(c.base, "10.1.2.3");
        const uint64_t before = engine::Log::LastSeq();
        EXPECT_EQ(SocketManager::GetWebSocketUrl(), c.address) << c.base;
        EXPECT_EQ(
            engine::Log::Contains(
                "GetWebSocketUrl: APIDefinitions.BASE_URL is invalid. Falling back to ws://10.1.2.3:3001",
                before),
            c.warns)
            << c.base;
    }
}

TEST_F(SocketManagerTest, OpeningWithoutRoomOrPlayerIdSendsNothingAndTheUpgradeCarriesTheToken) {
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2lnbmF0dXJlLXNpZ25hdHVyZQ";
    engine::Prefs::SetString("AuthToken", token);
    (void)sm->InitSocket("a-token-left-by-an-earlier-user");
    ASSERT_TRUE(Pump([&] { return sm->IsOpen(); }));
    EXPECT_TRUE(Logged("[GameServer] Establishing connection for real-time play: ws://127.0.0.1:" +
                       std::to_string(server.Port()) + "/ludo-velmor-game"));
    EXPECT_TRUE(Logged("Socket Connection Opened."));
    EXPECT_TRUE(Flushed().empty());

    // The upgrade is the WebSocket request with the user's token: the game path, no query, no
    // other extra header; the frames themselves stay as they are.
    const auto upgrade = server.UpgradeRequests().at(0);
    EXPECT_EQ(upgrade.target, "/ludo-velmor-game");
    std::string authorization;
    for (const auto& [name, value] : upgrade.headers) {
        static const std::vector<std::string> allowed = {
            "Host", "Upgrade", "Connection", "Authorization", "Sec-WebSocket-Key", "Sec-WebSocket-Version"};
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name << ": " << value;
        if (name == "Authorization") authorization = value;
    }
    EXPECT_EQ(authorization, "Bearer " + token);
    // A line that would carry the token shows it masked.
    engine::Log::Info("token was " + sm->token);
    EXPECT_FALSE(Logged("c2lnbmF0dXJlLXNpZ25hdHVyZQ"));
}

TEST_F(SocketManagerTest, OpeningJoinsTheKnownRoomOrChecksForAnActiveGame) {
    struct Case {
        const char* room;
        const char* playerId;
        std::vector<std::string> sent;
        const char* logged;
    };
    const Case cases[] = {
        {"42", "u1", {"join-game,roomId:42"}, "InitializeSocket: Found Room ID 42. Joining online room..."},
        {"unknown",
         "u1",
         {R"(check-active-game,{"userId":"u1"})"},
         "[RECONNECT] No active room. Checking for active game with userId: u1"},
        {"", "u1", {R"(check-active-game,{"userId":"u1"})"}, "[RECONNECT] No active room."},
    };
    for (const Case& c : cases) {
        WsTestServer fresh;
        UseBackend(fresh.BaseUrl());
        sm->roomId = c.room;
        engine::Prefs::SetString("PlayerId", c.playerId);
        const uint64_t before = engine::Log::LastSeq();
        (void)sm->InitializeSocket();
        ASSERT_TRUE(Pump([&] { return fresh.ReceivedCount() == c.sent.size(); }));
        EXPECT_EQ(fresh.Texts(), c.sent) << c.room;
        EXPECT_TRUE(engine::Log::Contains(c.logged, before)) << c.logged;
        sm->isQuitting = true;
        sm->CloseConnection();
        ASSERT_TRUE(Pump([&] { return sm->SocketStateName() == "Closed"; }));
        sm->isQuitting = false;
    }
    EXPECT_TRUE(Logged("Emitting join-game | Data: join-game,roomId:42"));
}

TEST_F(SocketManagerTest, ConnectingTwiceMakesNoSecondConnection) {
    auto first = sm->InitializeSocket();
    auto whileConnecting = sm->InitializeSocket();
    EXPECT_TRUE(Logged("InitializeSocket: Already Connecting. Skipping new connection."));
    EXPECT_TRUE(whileConnecting.done());
    EXPECT_FALSE(whileConnecting.await_resume()) << "not open yet";
    ASSERT_TRUE(Pump([&] { return first.done(); }));
    EXPECT_TRUE(first.await_resume());
    auto whileOpen = sm->InitializeSocket();
    EXPECT_TRUE(Logged("InitializeSocket: Already Open. Skipping new connection."));
    EXPECT_TRUE(whileOpen.await_resume());
    Flushed();
    EXPECT_EQ(server.Upgrades(), 1);
}

TEST_F(SocketManagerTest, ReconnectsThreeSecondsAfterADropUnlessQuitting) {
    struct Case {
        const char* name;
        std::function<void(SocketManagerTest&)> end;
        bool reconnects;
    };
    const Case cases[] = {
        {"CloseConnection", [](SocketManagerTest& t) { t.sm->CloseConnection(); }, true},
        {"server drop", [](SocketManagerTest& t) { t.server.Drop(); }, true},
        {"server close", [](SocketManagerTest& t) { t.server.CloseWith(1001, "restart"); }, true},
        {"CloseSocket", [](SocketManagerTest& t) { t.sm->CloseSocket(); }, false},
    };
    for (const Case& c : cases) {
        sm->isQuitting = false;
        Connect();
        const int upgrades = server.Upgrades();
        const uint64_t before = engine::Log::LastSeq();
        c.end(*this);
        ASSERT_TRUE(Pump([&] { return sm->SocketStateName() == "Closed"; })) << c.name;
        EXPECT_EQ(engine::Log::Contains("[SocketManager] Connection closed! Retrying in 3s...", before),
                  c.reconnects)
            << c.name;
        eng->Step(2.9);
        EXPECT_FALSE(engine::Log::Contains("[SocketManager] Auto-reconnecting...", before)) << c.name;
        eng->Step(0.2);
        EXPECT_EQ(engine::Log::Contains("[SocketManager] Auto-reconnecting...", before), c.reconnects)
            << c.name;
        if (c.reconnects) {
            ASSERT_TRUE(Pump([&] { return sm->IsOpen(); })) << c.name;
            EXPECT_EQ(server.Upgrades(), upgrades + 1) << c.name;
            sm->CloseSocket();
            ASSERT_TRUE(Pump([&] { return sm->SocketStateName() == "Closed"; }));
        } else {
            EXPECT_TRUE(engine::Log::Contains("[SocketManager] Socket closed cleanly.", before));
            EXPECT_EQ(server.Upgrades(), upgrades) << c.name;
        }
    }
}

TEST_F(SocketManagerTest, AfterAServerDropTheRoomIsJoinedAgain) {
    sm->roomId = "42";
    Connect();
    ASSERT_TRUE(Pump([&] { return server.ReceivedCount() == 1; }));
    server.Drop();
    ASSERT_TRUE(Pump([&] { return Logged("[SocketManager] Connection closed! Retrying in 3s..."); }));
    eng->Step(3.1);
    ASSERT_TRUE(Pump([&] { return server.ReceivedCount() == 2; }));
    const auto received = server.Received();
    EXPECT_EQ(received[0].text, "join-game,roomId:42");
    EXPECT_EQ(received[1].text, "join-game,roomId:42");
    EXPECT_EQ(received[1].connection, 2);
}

TEST_F(SocketManagerTest, ARefusedConnectionIsRetriedEveryThreeSeconds) {
    UseBackend("http://127.0.0.1:" + std::to_string(ruvi_test::ClosedPort()));
    auto attempt = sm->InitializeSocket();
    ASSERT_TRUE(Pump([&] { return attempt.done(); }));
    EXPECT_FALSE(attempt.await_resume());
    for (int round = 0; round < 2; ++round) {
        const uint64_t before = engine::Log::LastSeq();
        ASSERT_TRUE(Pump([&] { return sm->SocketStateName() == "Closed"; }));
        eng->Step(3.1);
        EXPECT_TRUE(engine::Log::Contains("[SocketManager] Auto-reconnecting...", before));
        ASSERT_TRUE(Pump([&] { return engine::Log::Contains("Retrying in 3s...", before); }));
    }
    // The server comes back: the next attempt gets through.
    UseBackend(server.BaseUrl());
    eng->Step(3.1);
    ASSERT_TRUE(Pump([&] { return sm->IsOpen(); }));
}

TEST_F(SocketManagerTest, EverySendPutsItsExactFrameOnTheWireInOrder) {
    engine::Prefs::SetString("PlayerId", "u1");
    engine::Prefs::SetString("selectedSlotId", "slot-7");
    Connect();
    ASSERT_TRUE(Pump([&] { return server.ReceivedCount() == 1; })); // the active-game check
    sm->roomId = "42";
    sm->mySocketId = "s1";
    // All in one frame: they go out in the order issued.
    sm->EmitEvent("roll-dice");
    sm->EmitEvent(online::frames::RollDiceForced(4));
    sm->EmitJoinGame();
    sm->EmitLeaveGame();
    sm->EmitCancelMatchmaking();
    auto confirmed = sm->EmitConfirmMatch();
    (void)sm->EmitCancelMatch();
    sm->EmitSkipTurn();
    sm->EmitUpdatePawns("s1", 2, 9, 0, 5, false);
    sm->EmitUpdateKillPawn("s2", 3, 1, 0);
    sm->EmitStartBotGame();
    const std::vector<std::string> expected = {
        R"(check-active-game,{"userId":"u1"})",
        "roll-dice",
        "roll-dice-forced,diceNumber:4",
        "join-game,roomId:42",
        "leave-game,userId:u1",
        "cancel-matchmaking,userId:u1",
        "confirm-match,{}",
        "cancel-match,{}",
        R"(skip-turn,{"roomId":"42","userId":"s1"})",
        "update-pawns,roomId:42,playerId:s1,pawnIndex:2,newPosition:9,killingValue:0,diceNum:5,reachedHome:0",
        R"(update-killpawns,{"roomId":"42","playerId":"s2","pawnIndex":3,"newPosition":1,"killingValue":0})",
        R"(start-bot-game,{"userId":"u1","slotId":"slot-7"})",
    };
    EXPECT_EQ(Flushed(), expected);
    EXPECT_TRUE(confirmed.done() && confirmed.await_resume());
    for (const char* line :
         {"Successfully Emitted: roll-dice", "Emitting confirm-match", "Emitting cancel-match",
          "[SocketManager] Emitting leave-game: leave-game,userId:u1",
          "SocketManager: Sent cancel-matchmaking request for u1",
          "Emitted update-pawns | Data: update-pawns,roomId:42", "Sent update-killpawns",
          "EmitStartBotGame: Sending start-bot-game"})
        EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(SocketManagerTest, SendsWithoutAnOpenConnectionAreDroppedWithTheirWarning) {
    engine::Prefs::SetString("PlayerId", "u1");
    sm->EmitEvent("roll-dice");
    EXPECT_TRUE(Logged("Failed to Emit: roll-dice. Socket State: null"));
    Connect();
    sm->CloseConnection();
    ASSERT_TRUE(Pump([&] { return sm->SocketStateName() == "Closed"; }));
    const size_t received = server.ReceivedCount();
    sm->EmitEvent("roll-dice");
    sm->EmitLeaveGame();
    sm->EmitCancelMatchmaking();
    sm->EmitSkipTurn();
    sm->EmitUpdatePawns("s1", 0, 8, 0, 6, false);
    sm->EmitUpdateKillPawn("s2", 0, 1, 0);
    sm->EmitStartBotGame();
    auto confirm = sm->EmitConfirmMatch();
    EXPECT_TRUE(confirm.done());
    EXPECT_FALSE(confirm.await_resume());
    for (const char* line : {"Failed to Emit: roll-dice. Socket State: Closed",
                             "[SocketManager] Cannot emit leave-game \u2014 socket not open.",
                             "SocketManager: Cannot cancel matchmaking, socket not open.",
                             "[SocketManager] Cannot emit skip-turn, socket not open.",
                             "WebSocket is not open. Cannot send update-pawns event.",
                             "WebSocket is not open. Cannot send update-killpawns.",
                             "EmitStartBotGame: Socket not connected. Entry fee not deducted."})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(server.ReceivedCount(), received);
}

TEST_F(SocketManagerTest, LeaveUsesTheSocketIdWhenNoPlayerIdWasStoredAndBotFramesNeedBothIds) {
    Connect();
    sm->mySocketId = "s9";
    sm->EmitLeaveGame();
    engine::Prefs::SetString("PlayerId", "u1");
    sm->EmitStartBotGame(); // no selectedSlotId
    EXPECT_EQ(Flushed(), (std::vector<std::string>{"leave-game,userId:s9"}));
    EXPECT_TRUE(Logged("EmitStartBotGame: Missing userId (u1) or slotId ()"));
}

TEST_F(SocketManagerTest, EachFrameRunsOnlyTheHandlerOfItsOwnEventName) {
    Connect();
    server.Send(R"({"event":"game-starting"})");
    server.Send(R"({"event":"bot-game-started"})");
    server.Send(R"({"event":"Game-Start","roomId":"r","socketID":["a","b"],"playerData":{}})");
    server.Send(R"({"event":"game-start","roomId":"r","socketID":["a","b"],"playerData":{}})");
    server.Send(R"({"event":"game-rejoin","roomId":"r2","socketID":["a","b"],"playerData":{}})");
    ASSERT_TRUE(Pump([&] { return handler->calls.size() == 2; }));
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"start:r:game-start", "rejoin:r2:game-rejoin"}));
    EXPECT_TRUE(Logged("Game is starting soon..."));
    EXPECT_TRUE(Logged("Bot game started confirmation received. Entry fee deducted."));
    EXPECT_TRUE(Logged(R"(Unknown event received: {"event":"Game-Start")"));
}

TEST_F(SocketManagerTest, BadFramesAreDroppedAndTheConnectionStaysUp) {
    Connect();
    for (const char* bad :
         {"not json", "[1]", "{}", R"({"event":5})", R"({"event":"your-turn","userId":5,"message":"x"})",
          R"({"event":"dice-roll","playerId":"s1","diceNumber":9})",
          R"({"event":"pawns-updated","playerId":"s1","pawns":[{"position":"far"}]})"})
        server.Send(bad);
    server.Send(std::string(100000, ' ') + R"({"event":"your-turn","userId":"s1","message":"go"})");
    ASSERT_TRUE(Pump([&] { return !handler->calls.empty(); }));
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"turn:s1"}));
    EXPECT_TRUE(sm->IsOpen());
    for (const char* line : {"Error processing socket message: ", "Unknown event received: {}",
                             "Invalid your-turn event data received.", "Invalid dice-roll data received.",
                             "Invalid pawns-updated data received."})
        EXPECT_TRUE(Logged(line)) << line;

    // A handler that throws costs its own frame only.
    handler->throwOnTurn = true;
    server.Send(R"({"event":"your-turn","userId":"s1","message":"go"})");
    server.Send(R"({"event":"dice-roll","playerId":"s1","diceNumber":4})");
    ASSERT_TRUE(Pump([&] { return handler->calls.size() == 2; }));
    EXPECT_EQ(handler->calls.back(), "dice:s1:4");
    EXPECT_TRUE(Logged("Error processing your-turn event: boom"));
    EXPECT_TRUE(sm->IsOpen());
}

TEST_F(SocketManagerTest, AFrameOverTheCapClosesTheLinkWhichThenReconnects) {
    Connect();
    server.Send(std::string(online::MAX_FRAME_BYTES + 1, ' '));
    ASSERT_TRUE(Pump([&] { return Logged("[SocketManager] Connection closed! Retrying in 3s..."); }));
    EXPECT_TRUE(Logged("[WebSocket] read: a message larger than 1048576 bytes"));
    eng->Step(3.1);
    ASSERT_TRUE(Pump([&] { return sm->IsOpen(); }));
    EXPECT_EQ(server.Upgrades(), 2);
}

TEST_F(SocketManagerTest, LobbyEventsUpdateTheLinkAndRaiseTheSharedEvents) {
    Connect();
    std::vector<std::string> raised;
    SocketManager::OnWaitingForPlayer.AddListener(
        [&](const std::string& room) { raised.push_back("waiting:" + room); });
    SocketManager::OnPlayerJoined.AddListener([&] { raised.push_back("joined"); });
    SocketManager::OnMatchFound.AddListener(
        [&](const Json& f) { raised.push_back("found:" + f["entryFee"].dump()); });
    SocketManager::OnPlayerConfirmed.AddListener(
        [&](int a, int b) { raised.push_back("confirmed:" + std::to_string(a) + "/" + std::to_string(b)); });
    SocketManager::OnMatchAborted.AddListener(
        [&](const std::string& m) { raised.push_back("aborted:" + m); });
    SocketManager::OnSlotCountsUpdated.AddListener(
        [&](const Json& f) { raised.push_back("counts:" + f["counts"].dump()); });
    SocketManager::OnMatchmakingCancelled.AddListener(
        [&](const std::string& m) { raised.push_back("cancelled:" + m); });
    SocketManager::OnRejoinAvailable.AddListener(
        [&] { raised.push_back("rejoin:" + SocketManager::ActiveRejoinSlotId); });

    for (const char* frame : {
             R"({"event":"player-id","id":"sock-1"})",
             R"({"event":"waiting-for-player","roomId":"r7"})",
             R"({"event":"player-joined"})",
             R"({"event":"game-starting"})",
             R"({"event":"match-found","players":[{"userId":"u2","name":"B"}],"entryFee":10})",
             R"({"event":"player-confirmed","confirmedCount":1,"totalCount":2})",
             R"({"event":"match-aborted","message":"declined"})",
             R"({"event":"slot-counts-updated","counts":{"slot-7":3}})",
             R"({"event":"matchmaking-cancelled","message":"timeout","newBalance":12.5})",
             R"({"event":"rejoin-available","slotId":"slot-7","gameMode":"classic"})",
             R"({"event":"bot-game-result","result":"win","message":"well played"})",
             R"({"event":"bot-game-error","message":"no balance"})",
         })
        server.Send(frame);
    Deliver(R"({"event":"win","message":"Red wins"})");
    EXPECT_EQ(raised, (std::vector<std::string>{"waiting:r7", "joined", "joined", "found:10", "confirmed:1/2",
                                                "aborted:declined", R"(counts:{"slot-7":3})",
                                                "cancelled:timeout", "rejoin:slot-7"}));
    EXPECT_EQ(sm->mySocketId, "sock-1");
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("UserCoins"), 12.5f);
    EXPECT_TRUE(SocketManager::ActiveRejoinSlotId.empty()) << "a win clears the rejoin slot";
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"win:normal:Red wins"}));
    for (const char* line :
         {"Waiting for other players to join in room: r7", "A player has joined the game.",
          "Match found event received!", "[SocketManager] Matchmaking cancelled: timeout",
          "[SocketManager] Updating balance from refund: 12.5",
          "[RECONNECT] Active game found! Slot: slot-7 | Mode: classic", "Bot game result: win - well played",
          "Bot game error: no balance", "[WIN] Received win event: Red wins"})
        EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(SocketManagerTest, MatchEventsReachTheHandlerChecked) {
    Connect();
    for (
        const char* frame : {
            R"({"event":"your-turn","message":"your move","userId":"s1"})",
            R"({"event":"dice-roll","playerId":"s1","diceNumber":6,"userId":"u1","playerKey":"player-1"})",
            R"({"event":"pawns-updated","playerId":"s1","pawns":[{"position":8,"killingValue":0,"lives":3}]})",
            R"({"event":"update-kill","playerId":"s2","pawnIndex":1,"pawns":[{"position":1},{"position":1}]})",
            R"({"event":"player-reconnected","playerKey":"player-2","newSocketId":"s2b"})",
            R"({"event":"opponent-left"})",
            R"({"event":"win","message":"Opponent left"})",
        })
        server.Send(frame);
    Deliver(R"({"event":"player-disconnected","message":"gone"})");
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"turn:s1", "dice:s1:6", "pawns:s1", "kill:s2:1",
                                                        "reconnected:player-2", "left:Opponent left the game",
                                                        "win:instant:Opponent left", "left:gone"}));
    EXPECT_TRUE(Logged("[RECONNECT] Opponent player-2 has reconnected with new ID: s2b"));
    EXPECT_TRUE(Logged("[LEAVE] Player left event received: Opponent left the game"));
}

TEST_F(SocketManagerTest, ForwardedFramesComeByNameAndFollowTheirOwnPath) {
    Connect();
    engine::Prefs::SetString("PlayerId", "u1");
    std::vector<std::string> cancelled;
    bool rejoinRaised = false;
    SocketManager::OnMatchmakingCancelled.AddListener([&](const std::string& m) { cancelled.push_back(m); });
    SocketManager::OnRejoinAvailable.AddListener([&] { rejoinRaised = true; });
    engine::SceneObject* obj = eng->Find("SocketManager");
    ASSERT_NE(obj, nullptr);
    for (const char* frame : {
             "{broken",
             R"({"event":"waiting-for-player","roomId":"r"})",
             R"({"event":"match-found","players":[]})",
             R"({"event":"matchmaking-cancelled","newBalance":99})",
             R"({"event":"rejoin-available","slotId":"slot-7"})",
             R"({"event":"no-active-game"})",
             R"({"event":"player-reconnected"})",
             R"({"event":"player-left","message":"bye"})",
             R"({"event":"win","message":"x"})",
             R"({"event":"game-rejoin","playerData":{}})",
             R"({"event":"dice-roll","playerId":"s1","diceNumber":2})",
             R"({"event":"bot-game-started"})",
         })
        EXPECT_TRUE(obj->SendMessage("OnSocketMessage", frame));
    EXPECT_EQ(cancelled, (std::vector<std::string>{"Matchmaking cancelled"}));
    EXPECT_FALSE(engine::Prefs::HasKey("UserCoins")) << "no balance update on the forwarded path";
    EXPECT_FALSE(rejoinRaised);
    EXPECT_TRUE(SocketManager::ActiveRejoinSlotId.empty());
    EXPECT_EQ(handler->calls,
              (std::vector<std::string>{"left:bye", "win:normal:x", "rejoin::game-rejoin:fwd", "dice:s1:2"}));
    for (const char* line :
         {"OnSocketMessage: Failed to parse JSON", "OnSocketMessage: Unhandled event 'waiting-for-player'",
          "OnSocketMessage: Match found event received!", "Matchmaking Cancelled: Matchmaking cancelled",
          "[RECONNECT] Active game found via bridge! Sending rejoin-game...",
          "[RECONNECT] No active game to rejoin (bridge).", "[RECONNECT] Opponent Unknown has reconnected!",
          "OnSocketMessage: Player left: bye", "OnSocketMessage: Win event received",
          "OnSocketMessage: Received win event: x",
          "[RECONNECT] Game rejoin data received via bridge! Loading game...",
          "OnSocketMessage: Bot game started. Entry fee deducted."})
        EXPECT_TRUE(Logged(line)) << line;
    // The forwarded "rejoin-available" asks the server at once.
    EXPECT_EQ(Flushed(), (std::vector<std::string>{R"(rejoin-game,{"userId":"u1"})"}));
}

TEST_F(SocketManagerTest, TheHostCanOpenTheLinkAndSendByName) {
    engine::SceneObject* obj = eng->Find("SocketManager");
    ASSERT_TRUE(obj->SendMessage("InitSocket", ""));
    ASSERT_TRUE(Pump([&] { return sm->IsOpen(); }));
    ASSERT_TRUE(obj->SendMessage("EmitEvent", "roll-dice"));
    ASSERT_TRUE(Pump([&] { return server.ReceivedCount() == 1; }));
    EXPECT_EQ(server.Texts(), (std::vector<std::string>{"roll-dice"}));
    EXPECT_TRUE(obj->SendMessage("CloseSocket", ""));
    ASSERT_TRUE(Pump([&] { return sm->SocketStateName() == "Closed"; }));
}

TEST_F(SocketManagerTest, OneInstanceSurvivesSceneLoadsAndStampsTheStartTimer) {
    EXPECT_EQ(SocketManager::Instance(), sm);
    EXPECT_TRUE(sm->gameObject().IsPersistent());
    EXPECT_FALSE(SocketManager::IsTimerFinished());
    const auto end = online::FromUtcBinary(engine::Prefs::GetString("TimerEndTime"));
    ASSERT_TRUE(end.has_value());
    const double left = std::chrono::duration<double>(*end - std::chrono::system_clock::now()).count();
    EXPECT_GT(left, 15.0);
    EXPECT_LE(left, 20.0);
    EXPECT_TRUE(online::IsTimerFinished(*end));

    eng->RegisterScene("Next", [](engine::Engine& e) { e.CreateObject("Thing"); });
    eng->LoadSceneNow("Next");
    eng->CreateObject("SocketManager")->AddComponent<SocketManager>();
    eng->StepFrames(1);
    EXPECT_EQ(SocketManager::Instance(), sm);
    EXPECT_EQ(eng->FindObjectsOfType<SocketManager>().size(), 1u);
    EXPECT_EQ(online::EnsureSocketManager(*eng), sm);
}

TEST_F(SocketManagerTest, QuittingClosesTheLinkWithoutReconnecting) {
    Connect();
    eng->Destroy(&sm->gameObject());
    eng->StepFrames(1);
    EXPECT_EQ(SocketManager::Instance(), nullptr);
    ASSERT_TRUE(Pump([&] { return !server.ClosesReceived().empty(); }));
    EXPECT_EQ(server.ClosesReceived().front(), engine::CLOSE_GOING_AWAY);
    eng->Step(5);
    EXPECT_FALSE(Logged("Retrying in 3s"));
    EXPECT_EQ(server.Upgrades(), 1);
}

TEST_F(SocketManagerTest, TheTlsLinkTrustsThePrivateCaOfTheCaFileSetting) {
    const ruvi_test::PrivateCaChain chain = ruvi_test::MakePrivateCaChain("IP:127.0.0.1");
    WsTestServer tls({true, chain.server});
    ruvi_test::TempDir dir;
    const std::string caFile = dir / "private-ca.pem";
    std::ofstream(caFile) << chain.rootPem;
    struct Case {
        const char* what;
        std::string caFile;
        bool opens;
        const char* logged;
    };
    const Case cases[] = {
        {"no ca-file: the system store alone", "", false, "[WebSocket] tls failed"},
        {"a ca-file that cannot be read", dir / "missing.pem", false, "missing.pem is unusable"},
        {"the ca-file holds the private root", caFile, true, "Socket Connection Opened."},
    };
    for (const Case& c : cases) {
        engine::Settings s;
        s.backendUrl = tls.BaseUrl();
        s.caFile = c.caFile;
        engine::Settings::Install(s);
        const uint64_t before = engine::Log::LastSeq();
        auto attempt = sm->InitializeSocket();
        ASSERT_TRUE(Pump([&] { return attempt.done(); })) << c.what;
        EXPECT_EQ(attempt.await_resume(), c.opens) << c.what;
        EXPECT_TRUE(engine::Log::Contains(c.logged, before)) << c.what;
        EXPECT_TRUE(engine::Log::Contains(
            "wss://127.0.0.1:" + std::to_string(tls.Port()) + "/ludo-velmor-game", before));
    }
    sm->EmitEvent("roll-dice");
    ASSERT_TRUE(Pump([&] { return tls.ReceivedCount() == 1; }));
    EXPECT_EQ(tls.Texts().front(), "roll-dice");
    EXPECT_EQ(tls.Upgrades(), 1);
}

TEST_F(SocketManagerTest, ABrokenOrSilentServerEndsTheLinkAndTheReconnectRuleTakesOver) {
    struct Case {
        const char* server;
        std::string script;
    };
    const Case cases[] = {
        {"masked frame", ruvi_test::RawFrame(0x1, R"({"event":"no-active-game"})", true)},
        {"silent once open", ""},
    };
    // Short limits: Beast measures them in real time.
    sm->connectionOptions.handshakeTimeoutSeconds = 0.3;
    sm->connectionOptions.idleTimeoutSeconds = 0.4;
    for (const Case& c : cases) {
        ruvi_test::RawWsServer raw({c.script, false});
        UseBackend(raw.BaseUrl());
        const uint64_t before = engine::Log::LastSeq();
        (void)sm->InitSocket("");
        ASSERT_TRUE(Pump([&] {
            return engine::Log::Contains("[SocketManager] Connection closed! Retrying in 3s...", before);
        })) << c.server;
        EXPECT_TRUE(engine::Log::Contains("Socket Connection Opened.", before)) << c.server;
        EXPECT_FALSE(engine::Log::Contains("[RECONNECT] No active game to rejoin.", before)) << c.server;
        sm->EmitEvent("roll-dice");
        EXPECT_TRUE(engine::Log::Contains("Failed to Emit: roll-dice. Socket State: Closed", before))
            << c.server;
        eng->Step(3.1);
        EXPECT_TRUE(engine::Log::Contains("[SocketManager] Auto-reconnecting...", before)) << c.server;
        ASSERT_TRUE(Pump([&] { return raw.Upgrades() == 2; })) << c.server;
        // Leave this server behind without another round.
        sm->isQuitting = true;
        sm->socket.reset();
        sm->isQuitting = false;
    }
}

} // namespace
