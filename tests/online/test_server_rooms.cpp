// Money the server stands behind, against a real scripted game server on 127.0.0.1: a match
// against bots at a paid table is a room of the server played on the online board (its bots
// marked, moved by the server's frames, capturing by them), a refused or stopped request starts
// no board, practice on the device sends nothing, a stopped match ends at once without a prize,
// Mania numbers come from the server's queue, and the result ranks and pays by the server's word.
#include "board_fixture.h"
#include "case_name.h"
#include "dice_proof/dice_proof.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "http_test_server.h"
#include "match/rolling_dice.h"
#include "match_screen/ui_manager.h"
#include "online/dice_record.h"
#include "online/online_match.h"
#include "online/socket_manager.h"
#include "temp_dir.h"
#include "ws_test_server.h"

#include <algorithm>

namespace server_rooms_test {

using engine::Json;
using ruvi_test::WsTestServer;

const std::string SEED = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";

Json Player(const std::string& id, const std::string& name, std::vector<int> positions = {1, 1, 1, 1},
            bool bot = false) {
    Json pawns = Json::array();
    for (int p : positions)
        pawns.push_back({{"position", p}, {"killingValue", 0}, {"lives", 3}});
    return {{"userId", bot ? "" : "u-" + id},
            {"socketId", id},
            {"userName", name},
            {"score", 0},
            {"pawns", pawns},
            {"isBot", bot ? 1 : 0}};
}

Json Start(const std::vector<std::string>& ids, const Json& players, const char* mode = "classic",
           const char* event = "game-start") {
    return {{"event", event},
            {"roomId", "R7"},
            {"socketID", ids},
            {"playerData", players},
            {"players", ids.size()},
            {"gameMode", mode},
            {"prizePool", 40},
            {"distributedPrizes", {40, 0}},
            {"diceCommitment", *dice_proof::Commitment(SEED)}};
}

std::string Turn(const std::string& id) {
    return Json{{"event", "your-turn"}, {"message", "turn"}, {"userId", id}}.dump();
}

std::string RollOf(const std::string& id, int n, int counter) {
    return Json{{"event", "dice-roll"}, {"playerId", id}, {"diceNumber", n}, {"diceCounter", counter}}.dump();
}

std::string Pawns(const std::string& id, std::vector<int> positions) {
    Json pawns = Json::array();
    for (int p : positions)
        pawns.push_back({{"position", p}, {"killingValue", 0}, {"lives", 3}});
    return Json{{"event", "pawns-updated"}, {"playerId", id}, {"pawns", pawns}}.dump();
}

// The dice the seed gives for counters [from, from + n).
std::vector<int> SeedDice(int from, int n) {
    std::vector<int> out;
    for (int i = from; i < from + n; ++i)
        out.push_back(*dice_proof::Die(SEED, static_cast<uint64_t>(i)));
    return out;
}

std::vector<int> Counters(int from, int n) {
    std::vector<int> out;
    for (int i = from; i < from + n; ++i)
        out.push_back(i);
    return out;
}

const char* BOT_HAND_OVER =
    R"({"gameId":"g2","tableId":"slot-1","players":2,"playWithBots":1,"gameMode":"classic",)"
    R"("token":"tok-123","poolvalue":40,"userId":"u-me","userName":"Asha"})";

class ServerRooms : public ruvi_test::BoardTest {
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
    void Connect() {
        (void)sm->InitSocket("tok-123");
        ASSERT_TRUE(
            Pump([&] { return sm->IsOpen() && sm->mySocketId == "me" && server.ReceivedCount() >= 1; }));
    }
    void Deliver(const std::vector<std::string>& frames) {
        const uint64_t before = engine::Log::LastSeq();
        for (const auto& f : frames)
            server.Send(f);
        server.Send(R"({"event":"no-active-game"})");
        ASSERT_TRUE(
            Pump([&] { return engine::Log::Contains("[RECONNECT] No active game to rejoin.", before); }));
    }
    int CountReceived(const std::string& prefix) {
        int n = 0;
        for (const auto& t : server.Texts())
            n += t.rfind(prefix, 0) == 0;
        return n;
    }
    void BoardStarts() {
        ASSERT_TRUE(Pump([&] { return GameManager::gm && eng->ActiveSceneName() == "OnlineGameScene"; }));
        eng->Step(5.05);
        ASSERT_TRUE(gm().hasStarted);
    }
    std::string Text(const char* path) {
        engine::SceneObject* o = Find(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "<missing " + std::string(path) + ">";
    }
    bool BadgeShown(int seat) {
        engine::SceneObject* b =
            Find(("Canvas/PlayerHolder/Player" + std::to_string(seat) + "/Info/BotBadge").c_str());
        return b && b->activeInHierarchy();
    }
    std::string OverlayText() {
        engine::SceneObject* overlay = eng->Find("LoadingOverlay");
        if (!overlay || !overlay->activeSelf()) return "<no overlay>";
        return overlay->GetComponentInChildren<engine::Text>()->text;
    }

    WsTestServer server;
    SocketManager* sm = nullptr;
};

// ---------------------------------------------------------------- a bot room at a paid table

// The lobby waits while the server opens the room; then the match is played on the online board
// like one against people: the bot's seat is marked, the server's frames move the bot's pawns
// and its capture sends the player's pawn home, and the server's "win" decides the result even
// where the board's own count says otherwise. The app never reports a result of its own.
TEST_F(ServerRooms, ABotRoomAtAPaidTablePlaysOnTheOnlineBoardToTheServersWin) {
    const Json started = {
        {"event", "bot-game-started"}, {"slotId", "slot-1"}, {"roomId", "R7"}, {"newBalance", 60}};
    const Json players = {{"player-1", Player("me", "Asha")},
                          {"player-2", Player("bot-1", "Kiran", {1, 1, 1, 1}, true)}};
    const std::string start = Start({"me", "bot-1"}, players).dump();
    Connect();
    bool answered = false;
    server.SetResponder([&](const std::string& text) -> std::vector<std::string> {
        if (text != R"(start-bot-game,{"userId":"u-me","slotId":"slot-1"})") return {};
        answered = true;
        return {};
    });
    sm->ReceiveGameData(BOT_HAND_OVER);
    eng->StepFrames(1);
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome") << "no board before the server's room";
    EXPECT_EQ(OverlayText(), online::OnlineMatch::STARTING_TEXT);
    EXPECT_FALSE(GameManager::playingWithBots) << "no device bots";
    ASSERT_TRUE(Pump([&] { return answered; }));
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome");
    Deliver({started.dump(), start});
    BoardStarts();
    EXPECT_EQ(OverlayText(), "<no overlay>");
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("UserCoins"), 60);
    EXPECT_FALSE(GameManager::playingWithBots);
    EXPECT_TRUE(GameManager::AgainstRealPlayers());
    EXPECT_EQ(GameManager::playerBots, (std::array<int32_t, 4>{0, 0, 1, 0}));
    EXPECT_FALSE(BadgeShown(0));
    EXPECT_TRUE(BadgeShown(2)) << "the computer player's panel says so";

    // The player's roll goes to the server; the server's dice and positions move the pawn.
    Deliver({Turn("me")});
    TapDie(0);
    ASSERT_TRUE(Pump([&] { return CountReceived("roll-dice") == 1; }));
    Deliver({RollOf("me", 6, 0), Pawns("me", {8, 1, 1, 1})});
    ASSERT_TRUE(
        StepUntil([&] { return Pawn(0, 0)->numberOfStepsAlreadyMoved == 7 && Pawn(0, 0)->IsStill(); }, 8));

    // The server plays its bot: its die shows the server's number, its pawn walks, and its
    // capture sends the player's pawn home. The device rolls nothing for it.
    Deliver({Turn("bot-1"), RollOf("bot-1", 6, 1), Pawns("bot-1", {8, 1, 1, 1})});
    ASSERT_TRUE(
        StepUntil([&] { return Pawn(2, 0)->numberOfStepsAlreadyMoved == 7 && Pawn(2, 0)->IsStill(); }, 8));
    EXPECT_EQ(Die(2)->numberGot, 6);
    Deliver({RollOf("bot-1", 5, 2), Pawns("bot-1", {40, 1, 1, 1})});
    Deliver({Json{{"event", "update-kill"},
                  {"playerId", "me"},
                  {"pawnIndex", 0},
                  {"pawns", {{{"position", 1}}, {{"position", 1}}, {{"position", 1}}, {{"position", 1}}}},
                  {"playerKey", "player-1"}}
                 .dump()});
    ASSERT_TRUE(StepUntil([&] { return Pawn(0, 0)->inHome && Pawn(2, 0)->IsStill(); }, 10));
    EXPECT_FALSE(Logged("[BOT DICE]"));

    // The bot is ahead on the board; the server says the player won, and pays it.
    ASSERT_GT(gm().SeatScore(2), gm().SeatScore(0));
    Deliver({Json{{"event", "win"},
                  {"message", ""},
                  {"winnerId", "me"},
                  {"winnerKey", "player-1"},
                  {"reason", "win"},
                  {"prizes", {{"player-1", 40}, {"player-2", 0}}},
                  {"order", {"player-1", "player-2"}},
                  {"diceSeed", SEED}}
                 .dump()});
    eng->Step(1.5);
    UIManager& ui = *UIManager::uiManager;
    ASSERT_TRUE(ui.GameOverPanel->activeSelf());
    EXPECT_EQ(ui.playerData.front().at("index"), 0);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Rank"), "Rank 1");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Amount"), "\u20B9"
                                                               "40");
    EXPECT_EQ(ui.wonAmount, 40.0f);
    eng->Step(12);
    EXPECT_EQ(CountReceived("start-bot-game,"), 1);
    EXPECT_EQ(CountReceived("bot-game-end"), 0) << "the server settles its rooms itself";
}

// ---------------------------------------------------------------- a request that starts nothing

struct FailCase {
    const char* name;
    std::vector<std::string> answer; // the server's frames after start-bot-game
    const char* shown;               // the lobby's message
};
RUVI_CASE_PRINTS_NAME(FailCase)

class BotStartFails : public ServerRooms, public ::testing::WithParamInterface<FailCase> {};

// A refusal, a stop before the room starts, or no room in time: the player is told in the lobby,
// no board ever shows, and no match against the device's bots starts in its place.
TEST_P(BotStartFails, TheLobbyShowsTheErrorAndNoBoardStarts) {
    const FailCase& c = GetParam();
    server.SetResponder([&c](const std::string& text) -> std::vector<std::string> {
        if (text.rfind("start-bot-game,", 0) == 0) return c.answer;
        return {};
    });
    Connect();
    sm->ReceiveGameData(BOT_HAND_OVER);
    bool boardSeen = false;
    for (double t = 0; t < SocketManager::BOT_START_TIMEOUT_SECONDS + 1; t += 0.1) {
        ruvi_test::PumpUntil(
            *eng, [] { return false; }, 0.01);
        eng->Step(0.1);
        boardSeen = boardSeen || GameManager::gm || eng->ActiveSceneName() != "PelmoHome";
        if (OverlayText() == c.shown) break;
    }
    EXPECT_FALSE(boardSeen);
    EXPECT_EQ(OverlayText(), c.shown);
    EXPECT_FALSE(GameManager::playingWithBots);
    EXPECT_FALSE(sm->BotStartPending());
    eng->Step(SocketManager::BOT_START_TIMEOUT_SECONDS + 1);
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome");
    EXPECT_EQ(CountReceived("start-bot-game,"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BotStartFails,
    ::testing::Values(
        FailCase{"Refused",
                 {R"({"event":"bot-game-error","message":"Insufficient balance"})"},
                 "Insufficient balance"},
        FailCase{"RefusedWithoutAReason",
                 {R"({"event":"bot-game-error"})"},
                 online::OnlineMatch::START_FAILED_TEXT},
        FailCase{
            "StoppedBeforeItsRoom",
            {R"({"event":"bot-game-started","slotId":"slot-1","roomId":"R7","newBalance":60})",
             R"({"event":"match-aborted","message":"Server maintenance. Your fee was refunded.","roomId":"R7"})"},
            "Server maintenance. Your fee was refunded."},
        FailCase{"NoRoomInTime",
                 {R"({"event":"bot-game-started","slotId":"slot-1","roomId":"R7","newBalance":60})"},
                 online::OnlineMatch::START_FAILED_TEXT}),
    CaseName());

// ---------------------------------------------------------------- practice

struct PracticeCase {
    const char* name;
    const char* handOver;
    bool table; // "selectedSlotId" is stored
};
RUVI_CASE_PRINTS_NAME(PracticeCase)

class Practice : public ServerRooms, public ::testing::WithParamInterface<PracticeCase> {};

// A bot hand-over without a token or without a table is practice on the device: no fee, no
// prize, no amount shown, nothing sent.
TEST_P(Practice, IsTheDevicesOwnAndSendsNothing) {
    const PracticeCase& c = GetParam();
    if (!c.table) engine::Prefs::DeleteKey("selectedSlotId");
    Connect();
    const size_t before = server.ReceivedCount();
    sm->ReceiveGameData(c.handOver);
    BoardStarts();
    EXPECT_TRUE(GameManager::playingWithBots);
    EXPECT_EQ(GameManager::PoolValue, 0.0f);
    EXPECT_FALSE(UIManager::uiManager->prizePool->gameObject().activeInHierarchy()) << "no money shown";
    UIManager::uiManager->GameOver("");
    eng->Step(1.5);
    ASSERT_TRUE(UIManager::uiManager->GameOverPanel->activeSelf());
    for (engine::Text* t : Find("Canvas/GameOverPanel")->GetComponentsInChildren<engine::Text>())
        EXPECT_EQ(t->text.find("\u20B9"), std::string::npos) << t->gameObject().Path() << ": " << t->text;
    EXPECT_FALSE(UIManager::uiManager->collectButton->gameObject().activeSelf());
    sm->EmitEvent("marker");
    ASSERT_TRUE(Pump([&] { return CountReceived("marker") == 1; }));
    const auto texts = server.Texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(before), texts.end()),
              std::vector<std::string>{"marker"});
    EXPECT_EQ(server.Upgrades(), 1) << "the link was not replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Practice,
    ::testing::Values(PracticeCase{"WithoutAToken",
                                   R"({"gameId":"g2","players":2,"playWithBots":1,"gameMode":"classic"})",
                                   true},
                      PracticeCase{"WithoutATable", BOT_HAND_OVER, false}),
    CaseName());

// ---------------------------------------------------------------- a match the server stops

// "match-aborted" for the room on the board ends the match at once: the message stays, nothing
// is paid, and the way home is open straight away. One for another room changes nothing.
TEST_F(ServerRooms, AStoppedMatchEndsTheBoardAtOnceWithoutAPrize) {
    int lobbyHeard = 0;
    SocketManager::OnMatchAborted.AddListener([&](const std::string&) { ++lobbyHeard; });
    Connect();
    Deliver({Start({"me", "bot-1"}, {{"player-1", Player("me", "Asha", {20, 1, 1, 1})},
                                     {"player-2", Player("bot-1", "Kiran", {1, 1, 1, 1}, true)}})
                 .dump()});
    BoardStarts();
    Deliver({R"({"event":"match-aborted","message":"Another room","roomId":"R9"})"});
    EXPECT_FALSE(GameManager::gameEnd) << "another room's stop is not this match's";
    Deliver(
        {R"({"event":"match-aborted","message":"The server stopped the match. Your fee was refunded.","roomId":"R7"})"});
    UIManager& ui = *UIManager::uiManager;
    ASSERT_TRUE(ui.GameOverPanel->activeSelf());
    EXPECT_TRUE(GameManager::gameEnd);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/Banner/Title"), "Match stopped");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Amount"), "");
    EXPECT_EQ(ui.wonAmount, 0.0f);
    EXPECT_FALSE(ui.collectButton->gameObject().activeSelf());
    ASSERT_TRUE(ui.dialogueMaker->gameObject().activeSelf());
    EXPECT_EQ(ui.dialogueMaker->text, "The server stopped the match. Your fee was refunded.");
    EXPECT_TRUE(sm->roomId.empty()) << "nothing to rejoin";
    EXPECT_EQ(lobbyHeard, 1) << "only the other room's stop went to the lobby";
    engine::SceneObject* exit = Find("Canvas/GameOverPanel/Card/ExitButton");
    ASSERT_TRUE(exit->GetComponent<engine::Button>()->interactable) << "home at once";
    TapObject(*exit);
    ASSERT_TRUE(Pump([&] { return eng->ActiveSceneName() == "PelmoHome"; }));
}

// ---------------------------------------------------------------- Mania numbers from the server

// The board takes the server's queue instead of drawing one: NEXT asks for its head, more
// numbers extend it, a rejoin puts it back where the server has it, and every queued number
// counts among the dice checked against the revealed seed.
TEST_F(ServerRooms, TheManiaQueueIsTheServersFromStartToRejoin) {
    ruvi_test::TempDir data;
    engine::Settings s = engine::Settings::Current();
    s.dataDir = data.str();
    engine::Settings::Install(s);
    const std::vector<int> first = SeedDice(0, 6), more = SeedDice(6, 4);
    const Json players = {{"player-1", Player("me", "Asha")}, {"player-2", Player("them", "Ravi")}};
    Json start = Start({"me", "them"}, players, "mania");
    start["maniaQueue"] = {{"numbers", first},     {"counters", Counters(0, 6)}, {"next", 0},
                           {"movesRemaining", 22}, {"nextIsBonus", false},       {"used", Json::array()}};
    Connect();
    Deliver({start.dump()});
    BoardStarts();
    EXPECT_EQ(gm().state.maniaQueue[0].numbers, first) << "nothing drawn on the device";
    EXPECT_EQ(Die(0)->diceQueue, first);
    EXPECT_FALSE(Logged("[MANIA] Queue initialized with"));
    for (size_t i = 0; i < gm().nextDiceImages.size() && i < first.size(); ++i)
        EXPECT_EQ(gm().nextDiceImages[i]->sprite, Die(0)->numberedSprites[static_cast<size_t>(first[i] - 1)])
            << i;

    Deliver({Turn("me")});
    TapObject(*Find("Canvas/ManiaUI/NextButton"));
    ASSERT_TRUE(Pump([&] { return CountReceived("roll-dice-forced,") == 1; }));
    EXPECT_EQ(CountReceived("roll-dice-forced,diceNumber:" + std::to_string(first[0])), 1) << "the head";

    // More numbers, and some for nobody here.
    Deliver({Json{{"event", "mania-queue"},
                  {"playerId", "them"},
                  {"from", 6},
                  {"numbers", {1}},
                  {"counters", {99}}}
                 .dump(),
             Json{{"event", "mania-queue"},
                  {"playerId", "me"},
                  {"from", 6},
                  {"numbers", more},
                  {"counters", Counters(6, 4)}}
                 .dump()});
    std::vector<int> all = first;
    all.insert(all.end(), more.begin(), more.end());
    EXPECT_EQ(gm().state.maniaQueue[0].numbers, all);
    EXPECT_EQ(gm().state.maniaQueue[0].next, 1) << "the number taken stays taken";

    // A rejoin: the server's queue as it stands, three numbers taken.
    Json rejoin = Start({"me", "them"}, players, "mania", "game-rejoin");
    const std::vector<int> used(all.begin(), all.begin() + 3);
    rejoin["maniaQueue"] = {{"numbers", all},       {"counters", Counters(0, 10)}, {"next", 3},
                            {"movesRemaining", 20}, {"nextIsBonus", true},         {"used", used}};
    engine::Ref<GameManager> oldBoard = GameManager::gm;
    Deliver({rejoin.dump()});
    ASSERT_TRUE(Pump([&] { return !oldBoard && GameManager::gm; }));
    BoardStarts();
    const match_rules::ManiaQueue& q = gm().state.maniaQueue[0];
    EXPECT_EQ(q.numbers, all);
    EXPECT_EQ(q.next, 3);
    EXPECT_EQ(q.movesRemaining, 20);
    EXPECT_TRUE(q.nextIsBonus);
    EXPECT_EQ(q.used, used);
    EXPECT_EQ(Die(0)->movesRemaining, 20) << "the panel shows the server's count";
    EXPECT_EQ(gm().maniaMovesTxt->text, "20");

    Deliver({Json{{"event", "win"}, {"winnerId", "me"}, {"message", ""}, {"diceSeed", SEED}}.dump()});
    eng->Step(4.5);
    EXPECT_TRUE(Logged("[DICE] 10 rolls verified."));
    EXPECT_EQ(UIManager::uiManager->diceProofText->text, "Dice verified");
    const auto kept = engine::ParseJson(*engine::ReadFileBytes(online::DiceRecordPath("R7")));
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["rolls"].size(), 10u);
}

// A queued number the server reports against another number than the seed gives fails the check.
TEST_F(ServerRooms, AQueuedNumberTheSeedDoesNotGiveFailsTheDiceCheck) {
    std::vector<int> numbers = SeedDice(0, 3);
    numbers[1] = numbers[1] % 6 + 1;
    Json start = Start({"me", "them"},
                       {{"player-1", Player("me", "Asha")}, {"player-2", Player("them", "Ravi")}}, "mania");
    start["maniaQueue"] = {
        {"numbers", numbers}, {"counters", Counters(0, 3)}, {"next", 0}, {"movesRemaining", 22}};
    Connect();
    Deliver({start.dump()});
    BoardStarts();
    Deliver({Json{{"event", "win"}, {"winnerId", "me"}, {"message", ""}, {"diceSeed", SEED}}.dump()});
    eng->Step(4.5);
    EXPECT_TRUE(Logged("[DICE] Dice could not be verified: roll 1 showed"));
    EXPECT_EQ(UIManager::uiManager->diceProofText->text, "Dice could not be verified");
}

// ---------------------------------------------------------------- the server's standing

struct StandingCase {
    const char* name;
    std::vector<std::string> ids; // socketID; "me" is player-(its place + 1)
    Json order;                   // the win's order, null for none
    Json prizes;
    const char* rank;
    const char* caption;
    const char* amount;
    const char* title;
};
RUVI_CASE_PRINTS_NAME(StandingCase)

class Standing : public ServerRooms, public ::testing::WithParamInterface<StandingCase> {};

// The board's own count puts the last seat of the server's list ahead; the win's order and
// prizes decide the ranks and the amounts (keys mapped to seats through the player keys), and a
// place that pays never reads as a loss. Without an order the board's ranking stands.
TEST_P(Standing, TheResultRanksAndPaysByTheServersWord) {
    const StandingCase& c = GetParam();
    engine::Prefs::SetFloat("selectedEntryFee", 5);
    Json players = Json::object();
    for (size_t i = 0; i < c.ids.size(); ++i)
        players["player-" + std::to_string(i + 1)] =
            Player(c.ids[i], "P" + std::to_string(i),
                   i + 1 == c.ids.size() ? std::vector<int>{40, 1, 1, 1} : std::vector<int>{1, 1, 1, 1});
    Connect();
    Deliver({Start(c.ids, players).dump()});
    BoardStarts();
    Json win = {{"event", "win"}, {"message", ""}, {"winnerId", c.ids.back()}, {"prizes", c.prizes}};
    if (!c.order.is_null()) win["order"] = c.order;
    Deliver({win.dump()});
    eng->Step(1.5);
    UIManager& ui = *UIManager::uiManager;
    ASSERT_TRUE(ui.GameOverPanel->activeSelf());
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Rank"), c.rank);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Result"), c.caption);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Amount"), c.amount);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/Banner/Title"), c.title);
    EXPECT_EQ(ui.banner->sprite == ui.loseBanner, std::string(c.caption) == "You Lost ");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Standing,
    ::testing::Values(StandingCase{"FirstByTheServer",
                                   {"me", "them"},
                                   Json{"player-1", "player-2"},
                                   Json{{"player-1", 36}, {"player-2", 0}},
                                   "Rank 1",
                                   "You Won ",
                                   "\u20B9"
                                   "36",
                                   "You won!"},
                      StandingCase{"SecondWithAPrize",
                                   {"b", "me", "c"},
                                   Json{"player-1", "player-2", "player-3"},
                                   Json{{"player-1", 50}, {"player-2", 20}, {"player-3", 0}},
                                   "Rank 2",
                                   "You Won ",
                                   "\u20B9"
                                   "20",
                                   "2nd place"},
                      StandingCase{"LastPaysNothing",
                                   {"me", "b", "c"},
                                   Json{"player-3", "player-2", "player-1"},
                                   Json{{"player-3", 50}, {"player-2", 20}, {"player-1", 0}},
                                   "Rank 3",
                                   "You Lost ",
                                   "\u20B9"
                                   "5",
                                   "You lost"},
                      StandingCase{"NoOrderTheBoardRanks",
                                   {"me", "them"},
                                   Json(nullptr),
                                   Json{{"player-1", 0}, {"player-2", 36}},
                                   "Rank 2",
                                   "You Lost ",
                                   "\u20B9"
                                   "5",
                                   "You lost"}),
    CaseName());

} // namespace server_rooms_test
