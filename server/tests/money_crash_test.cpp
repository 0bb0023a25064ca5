// The money of a match survives the server dying at its most dangerous points: the real
// ruvi-server kills itself at a named point (RUVI_SERVER_CRASH_AT), is started again on the
// same store, and every case ends with the ledger's invariants holding and nobody paid twice,
// nor a fee kept for a match that never started.
#include "dice_proof/dice_proof.h"
#include "game/room.h"
#include "server_process.h"
#include "store/sqlite_store.h"
#include "wallet_ledger_check.h"
#include "ws_client.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using server::protocol::Json;
using server::testing::ServerProcess;
using server::testing::WsClient;

constexpr int KILLED = 128 + SIGKILL;

class MoneyCrash : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("ruvi-crash-" + server::store::RandomHex(6));
        std::filesystem::create_directories(dir);
        store = std::make_unique<server::store::SqliteStore>((dir / "server.sqlite").string());
        asha = store->AddUser("Asha", 5000, true); // picks her dice: the test decides the winning number
        bilal = store->AddUser("Bilal", 5000, false);
    }
    void TearDown() override {
        store.reset();
        std::filesystem::remove_all(dir);
    }
    std::unique_ptr<ServerProcess> Start(const std::string& crashAt = "") {
        std::vector<std::pair<std::string, std::string>> env;
        if (!crashAt.empty()) env.emplace_back("RUVI_SERVER_CRASH_AT", crashAt);
        auto p = std::make_unique<ServerProcess>(
            std::vector<std::string>{RUVI_SERVER_PATH, "--port", "0", "--data-dir", dir.string()}, env);
        port = p->Port();
        EXPECT_NE(port, 0) << p->Output();
        return p;
    }
    // The operator's check of the ledger, run as the operator would; 0 when it holds.
    int CheckLedgerCommand() {
        ServerProcess check({RUVI_SERVER_PATH, "admin", "check-ledger", "--data-dir", dir.string()}, {});
        const int status = check.Wait();
        EXPECT_EQ(status, 0) << check.Output();
        return status;
    }
    void ExpectLedgerHolds() {
        const LedgerCheck c = CheckLedger(store->Database());
        EXPECT_EQ(c.sum, 0);
        EXPECT_EQ(c.accountsOff, 0);
        EXPECT_EQ(c.negativeUsers, 0);
        CheckLedgerCommand();
    }
    server::store::Minor Balance(const server::store::NewUser& u) {
        return store->Balance(u.user.id).value_or(-1);
    }

    // A one-pawn match both paid for, journalled as a running server leaves it: Asha's pawn one
    // square before its win square and her turn. The server resumes it when it starts.
    void JournalAMatchOneStepFromTheWin() {
        const server::store::Slot slot = *store->SlotById("onetoken-2-5");
        match_rules::ScriptedSource dice{0};
        server::game::Room room(
            "rcrash", slot,
            {{asha.user.id, "Asha", "gone-a", true}, {bilal.user.id, "Bilal", "gone-b", false}}, *store, dice,
            0);
        room.CommitDice(dice_proof::MatchDice());
        server::game::Outbox ignored;
        room.Start(0, ignored);
        Json j = Json::parse(room.Journal());
        j["steps"][0][0] = 56;
        j["turn"] = 0;
        j["die"] = 0;
        for (const auto* u : {&asha, &bilal})
            ASSERT_EQ(
                store->ChargeRoundFee({"rcrash", slot.id, "a-process-long-gone"}, u->user.id, slot.entryFee),
                server::store::TransferResult::Applied);
        ASSERT_TRUE(store->StartRound({"rcrash", j.dump()}));
    }
    // Asha back in the room on a new connection: her socket id.
    std::string Rejoin(WsClient& c, const server::store::NewUser& u) {
        EXPECT_EQ(c.Connect(port, u.token), 0);
        const std::string id = c.WaitFor("player-id")["id"];
        c.Send("join-game,roomId:rcrash");
        EXPECT_EQ(c.WaitFor("game-rejoin")["roomId"], "rcrash");
        return id;
    }

    std::filesystem::path dir;
    std::unique_ptr<server::store::SqliteStore> store;
    server::store::NewUser asha, bilal;
    uint16_t port = 0;
};

// Killed right after the winning move, on either side of the room's settlement: before it the
// room resumes from before the move and ends again; after it there is nothing left to resume.
// Either way the first prize is paid once and the loser, left alone, is paid nothing.
TEST_F(MoneyCrash, AKillAroundTheWinningMovePaysTheWinnerOnce) {
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "killed after the settlement" : "killed before the settlement");
        TearDown();
        SetUp();
        JournalAMatchOneStepFromTheWin();
        {
            auto srv = Start(settled ? "settle:after" : "settle:before");
            ASSERT_TRUE(srv->WaitLine("resumed room rcrash"));
            WsClient a, b;
            const std::string sa = Rejoin(a, asha);
            Rejoin(b, bilal);
            a.Send("roll-dice-forced,diceNumber:1");
            EXPECT_EQ(a.WaitFor("dice-roll")["diceNumber"], 1);
            a.Send("update-pawns,playerId:" + sa + ",pawnIndex:0,newPosition:58");
            EXPECT_EQ(srv->Wait(), KILLED) << srv->Output();
        }
        EXPECT_EQ(Balance(asha), 4500 + (settled ? 900 : 0));
        EXPECT_EQ(Balance(bilal), 4500);
        EXPECT_EQ(store->Journalled().size(), settled ? 0u : 1u);

        auto srv = Start();
        WsClient a, b;
        if (settled) {
            EXPECT_EQ(a.Connect(port, asha.token), 0);
            a.WaitFor("player-id");
            a.Send(R"(check-active-game,{"userId":")" + asha.user.id + R"("})");
            EXPECT_EQ(a.WaitFor("no-active-game")["event"], "no-active-game");
            // The loser coming back finds no room to win by the winner's absence.
            EXPECT_EQ(b.Connect(port, bilal.token), 0);
            b.WaitFor("player-id");
            b.Send("join-game,roomId:rcrash");
            EXPECT_EQ(b.WaitFor("no-active-game")["event"], "no-active-game");
        } else {
            ASSERT_TRUE(srv->WaitLine("resumed room rcrash"));
            const std::string sa = Rejoin(a, asha);
            // The die she had rolled is hers again, and the move that wins is made once more.
            EXPECT_EQ(a.WaitFor("dice-roll")["diceNumber"], 1);
            a.Send("update-pawns,playerId:" + sa + ",pawnIndex:0,newPosition:58");
            const Json win = a.WaitFor("win");
            EXPECT_EQ(win["winnerId"], sa);
            EXPECT_EQ(win["prizes"]["player-1"], 9.0);
        }
        srv->Signal(SIGTERM);
        while (a.Open() && a.Next()) {}
        EXPECT_EQ(srv->Wait(), 0);
        EXPECT_EQ(Balance(asha), 4500 + 900);
        EXPECT_EQ(Balance(bilal), 4500);
        EXPECT_TRUE(store->Journalled().empty());
        ExpectLedgerHolds();
    }
}

// Killed once a fee is taken and before its room starts: the next start refunds it.
TEST_F(MoneyCrash, AKillAfterAFeeAndBeforeItsRoomStartsIsRefundedAtTheNextStart) {
    struct Case {
        const char* point;
        bool bots;
    };
    for (const Case c : {Case{"confirm:after-fee", false}, Case{"bot:after-fee", true}}) {
        SCOPED_TRACE(c.point);
        TearDown();
        SetUp();
        {
            auto srv = Start(c.point);
            WsClient a, b;
            ASSERT_EQ(a.Connect(port, asha.token), 0);
            a.WaitFor("player-id");
            if (c.bots) {
                a.Send(R"(start-bot-game,{"userId":")" + asha.user.id + R"(","slotId":"onetoken-2-5"})");
            } else {
                ASSERT_EQ(b.Connect(port, bilal.token), 0);
                b.WaitFor("player-id");
                for (auto [client, user] : {std::pair{&a, &asha}, std::pair{&b, &bilal}})
                    client->Send(
                        R"(join-game,{"slotId":"onetoken-2-5","playerNumber":2,"gameMode":"onetoken","userId":")" +
                        user->user.id + R"("})");
                a.WaitFor("match-found");
                a.Send("confirm-match,{}");
            }
            EXPECT_EQ(srv->Wait(), KILLED) << srv->Output();
        }
        EXPECT_EQ(Balance(asha), 4500) << "the fee was taken before the kill";
        EXPECT_EQ(store->OpenRounds().size(), 1u);
        auto srv = Start();
        EXPECT_TRUE(srv->WaitLine("of a stopped process refunded to " + asha.user.id)) << srv->Output();
        srv->Signal(SIGTERM);
        EXPECT_EQ(srv->Wait(), 0);
        EXPECT_EQ(Balance(asha), 5000);
        EXPECT_EQ(Balance(bilal), 5000);
        EXPECT_TRUE(store->OpenRounds().empty());
        ExpectLedgerHolds();
    }
}

// A SIGTERM drains the process: a match against bots, which nobody would play while it is
// away, is given up and its fee goes back; the player is told why.
TEST_F(MoneyCrash, ASigtermRefundsTheOpenBotMatches) {
    auto srv = Start();
    WsClient a;
    ASSERT_EQ(a.Connect(port, asha.token), 0);
    a.WaitFor("player-id");
    a.Send(R"(start-bot-game,{"userId":")" + asha.user.id + R"(","slotId":"classic-4-10"})");
    const std::string room = a.WaitFor("bot-game-started")["roomId"];
    EXPECT_EQ(a.WaitFor("game-start")["roomId"], room);
    EXPECT_EQ(Balance(asha), 4000);
    srv->Signal(SIGTERM);
    const Json aborted = a.WaitFor("match-aborted");
    EXPECT_EQ(aborted["roomId"], room);
    EXPECT_NE(aborted["message"].get<std::string>().find("refunded"), std::string::npos);
    while (a.Open() && a.Next()) {}
    EXPECT_EQ(srv->Wait(), 0);
    EXPECT_EQ(Balance(asha), 5000);
    EXPECT_TRUE(store->Journalled().empty());
    ExpectLedgerHolds();
}

} // namespace
