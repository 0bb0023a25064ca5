/*
 * Checks the search for an opponent, from the join frame and the countdown to the hand-over to the
 * confirmation panel. Open shows the panel for one known table, whose values turn up again in the
 * expected texts. The tests then feed it server frames, call its methods directly or hide it.
 */
#include "lobby/player_finding_screen.h"

#include "lobby_fixture.h"

using engine::Prefs;
using namespace lobby_test;
using Ruvi::UI::PlayerFindingScreen;

namespace {

const std::string FINDING = "HomeCanvas/PlayerFindingPanel";

class PlayerFindingTest : public LobbyTest {
public:
    PlayerFindingScreen* Open(bool withLink) {
        OpenHome(withLink);
        SettleHome();
        Slot slot;
        slot._id = "t-7";
        slot.gameId = "g-7";
        slot.entryFee = 25;
        slot.poolPrice = 45.5f;
        slot.player = 2;
        slot.gameTime = 600;
        ui->ShowPlayerFinding("LudoTimer", slot);
        eng->Tick();
        return Obj(FINDING)->GetComponent<PlayerFindingScreen>();
    }
};

TEST_F(PlayerFindingTest, JoinsCountsDownAndOpensTheRoundWithTheTablesFeeWhenTheServerNamesNone) {
    Prefs::SetString("PlayerId", "u-a");
    Open(true);
    EXPECT_EQ(TextOf(FINDING + "/GameInfo"), "LudoTimer - Rs. 25 Entry");
    ASSERT_TRUE(Pump([&] { return !FramesOf("join-game").empty(); }));
    EXPECT_NE(FramesOf("join-game")[0].find("\"t-7\""), std::string::npos);
    eng->Step(1.2);
    EXPECT_EQ(TextOf(FINDING + "/Timer"), "0:59");
    Deliver(R"({"event":"waiting-for-player","roomId":"R9"})");
    EXPECT_EQ(TextOf(FINDING + "/Status"), "<color=#FFD700>Room ID:</color>\nR9");
    // This message names no fee, so the confirmation falls back on the table's 25. The opponent
    // shown is the player whose userId is not the stored u-a.
    Deliver(
        R"({"event":"match-found","players":[{"userId":"u-a","name":"Asha"},{"userId":"u-b","name":"Bilal"}]})");
    eng->StepFrames(1);
    EXPECT_TRUE(Active(CONFIRM));
    EXPECT_EQ(TextOf(std::string(CONFIRM) + "/Card/EntryFee"), "Entry: ₹25");
    EXPECT_EQ(TextOf(std::string(CONFIRM) + "/Card/OpponentName"), "Bilal");
}

TEST_F(PlayerFindingTest, TheTimerReadsWholeMinutesAndSeconds) {
    PlayerFindingScreen* screen = Open(false);
    // Fractions are cut off, not rounded: 75.9 gives one minute and 15 seconds, and 0.4 gives
    // 0:00.
    const std::pair<float, const char*> cases[] = {
        {59.5f, "0:59"}, {0.4f, "0:00"}, {60, "1:00"}, {75.9f, "1:15"}};
    for (const auto& [left, shown] : cases) {
        screen->remainingTime = left;
        screen->UpdateTimerDisplay();
        EXPECT_EQ(TextOf(FINDING + "/Timer"), shown) << left;
    }
}

TEST_F(PlayerFindingTest, TheHandOverCarriesTheTableAndStoresItsFeeForTheResultScreen) {
    PlayerFindingScreen* screen = Open(false);
    // After the home screen's profile reply, which writes these too.
    Prefs::SetString("PlayerId", "u-a");
    Prefs::SetString("PlayerName", "Asha");
    Prefs::SetInt("IsAdvancedDice", 1);
    // A wrong fee is planted here, so the 25 read later must have been written after this point.
    Prefs::SetFloat("selectedEntryFee", 999);
    // Compared as text, which fixes the order of the keys too. The pool value goes out as a string
    // and the game name in lower case.
    EXPECT_EQ(
        engine::DumpJson(screen->BuildHandOff(false)),
        R"({"gameId":"g-7","tableId":"t-7","token":"tok-a","poolvalue":"45.5","players":2,"gameMode":"ludotimer",)"
        R"("gametime":600,"isTournament":0,"turnCounts":0,"playWithBots":0,"isAdvancedDice":1,"userId":"u-a",)"
        R"("userName":"Asha"})");
    screen->StartGame(false, "Bilal");
    EXPECT_EQ(Prefs::GetString("selectedSlotId"), "t-7");
    EXPECT_FLOAT_EQ(Prefs::GetFloat("selectedEntryFee"), 25);
    EXPECT_TRUE(Logged("Handoff to SocketManager: "));
    // The hand-over itself carries the token, but the log must not show it.
    EXPECT_FALSE(Logged("\"token\":\"tok-a\""));
}

TEST_F(PlayerFindingTest, HidingThePanelMidSearchSendsNothingMore) {
    Open(false);
    ui->ShowHome();
    // Runs past the one-minute search, so a countdown left running would have reached its end.
    eng->Step(61);
    EXPECT_TRUE(FramesOf("join-game").empty());
    EXPECT_FALSE(Active(FINDING));
}

} // namespace
