/*
 * Takes the match confirmation panel through its endings, among them timeout, abort and start, and
 * checks the labels, the buttons and the frames that reach the game server. OpenRound brings the
 * panel up on a settled home screen, with or without a link. Step moves the virtual clock for the
 * countdowns while Pump lets the network catch up, so a test needs both when a timer leads to a
 * send.
 */
#include "lobby/match_confirmation_screen.h"

#include "lobby_fixture.h"
#include "match/game_manager.h"

using namespace lobby_test;
using Ruvi::UI::MatchConfirmationScreen;

namespace {

const std::string ACCEPT = std::string(CONFIRM) + "/AcceptButton";
const std::string CANCEL = std::string(CONFIRM) + "/CancelButton";
const std::string STATUS = std::string(CONFIRM) + "/Card/Status";
const std::string TIMER = std::string(CONFIRM) + "/Card/Timer";

class ConfirmationTest : public LobbyTest {
public:
    // Home is settled first because the loading overlay would keep taps from the screen; the extra
    // tick lets the new panel start before it is read.
    void OpenRound(bool withLink = true, float fee = 10) {
        OpenHome(withLink);
        SettleHome();
        ui->ShowMatchConfirmation("Bilal", fee);
        eng->Tick();
        ASSERT_TRUE(Active(CONFIRM));
    }
    bool Interactable(const std::string& path) const {
        return Obj(path)->GetComponent<engine::Button>()->interactable;
    }
};

TEST_F(ConfirmationTest, ShowsTheFeeAndCountsDownInWholeSecondsRoundedUp) {
    OpenRound(false, 10.5f);
    EXPECT_EQ(TextOf(std::string(CONFIRM) + "/Card/EntryFee"), "Entry: ₹10.5");
    EXPECT_EQ(TextOf(std::string(CONFIRM) + "/Card/OpponentName"), "Bilal");
    EXPECT_EQ(TextOf(STATUS), "Confirm Match?");
    eng->Step(0.8); // 14.2 left
    EXPECT_EQ(TextOf(TIMER), "15");
    // Now 13.2 are left, which rounds up to 14.
    eng->Step(1.0);
    EXPECT_EQ(TextOf(TIMER), "14");
    EXPECT_FALSE(Active(std::string(CONFIRM) + "/DiceNotice")) << "no seat picks its dice";
}

TEST_F(ConfirmationTest, NoAnswerInFifteenSecondsCancelsAndGoesHome) {
    OpenRound();
    eng->Step(14.5);
    EXPECT_TRUE(FramesOf("cancel-match").empty());
    ASSERT_TRUE(StepUntil([&] { return !FramesOf("cancel-match").empty(); }, 2));
    // Home once the send has completed, however long the machine takes for it.
    ASSERT_TRUE(Pump([&] { return Active(HOME); }));
    // Comparing the whole list also rules out a second cancel. A frame is the event name, a comma
    // and its JSON body.
    EXPECT_EQ(FramesOf("cancel-match"), std::vector<std::string>{"cancel-match,{}"});
}

TEST_F(ConfirmationTest, AnAcceptedRoundThatNeitherStartsNorAbortsIsCancelledAfterItsGrace) {
    OpenRound();
    Tap(ACCEPT);
    ASSERT_TRUE(Pump([&] { return !FramesOf("confirm-match").empty(); }));
    EXPECT_EQ(TextOf(STATUS), "Waiting for opponents...");
    EXPECT_FALSE(Interactable(ACCEPT));
    EXPECT_TRUE(Active(std::string(CONFIRM) + "/Card/ConfirmedCheckmark"));
    Tap(CANCEL);
    // Half a second past the fifteen-second countdown, which would have cancelled had the accept
    // not stopped it.
    eng->Step(15.5);
    EXPECT_TRUE(FramesOf("cancel-match").empty()) << "neither the button nor the countdown cancels an accept";
    EXPECT_TRUE(Active(CONFIRM));
    Deliver(R"({"event":"player-confirmed","confirmedCount":1,"totalCount":2})");
    EXPECT_EQ(TextOf(STATUS), "Confirmed: 1/2");
    // The limit follows the screen's own constant, with a second to spare for the tenth-second
    // steps.
    ASSERT_TRUE(StepUntil([&] { return !FramesOf("cancel-match").empty(); },
                          MatchConfirmationScreen::GRACE_SECONDS + 1));
    ASSERT_TRUE(Pump([&] { return Active(HOME); }));
    EXPECT_EQ(FramesOf("cancel-match"), std::vector<std::string>{"cancel-match,{}"});
}

// With no link open the accept fails, and the screen has to take back everything it showed for the
// tap: both buttons, the status and the checkmark.
TEST_F(ConfirmationTest, AnAcceptThatWasNotSentIsUndone) {
    OpenRound(false);
    Tap(ACCEPT);
    eng->StepFrames(2);
    EXPECT_TRUE(Interactable(ACCEPT));
    EXPECT_TRUE(Interactable(CANCEL));
    EXPECT_EQ(TextOf(STATUS), "Not sent. Check connection and accept again.");
    EXPECT_FALSE(Active(std::string(CONFIRM) + "/Card/ConfirmedCheckmark"));
    EXPECT_TRUE(Logged("MatchConfirmationScreen: confirm-match was not sent"));
}

// The panel must stay up, since going home would hide that the server never got the cancel.
TEST_F(ConfirmationTest, ACancelThatWasNotSentGivesTheButtonsBack) {
    OpenRound(false);
    // A link object that is not open: the cancel cannot go out.
    online::EnsureSocketManager(*eng);
    Tap(CANCEL);
    eng->StepFrames(2);
    EXPECT_TRUE(Active(CONFIRM));
    EXPECT_TRUE(Interactable(ACCEPT));
    EXPECT_TRUE(Interactable(CANCEL));
    EXPECT_EQ(TextOf(STATUS), "Cancel not sent. Check connection.");
}

TEST_F(ConfirmationTest, AnAbortShowsItsReasonAndGoesHomeTwoSecondsLater) {
    OpenRound();
    Tap(ACCEPT);
    Deliver(R"({"event":"match-aborted","message":"Opponent declined"})");
    EXPECT_EQ(TextOf(STATUS), "Opponent declined");
    // Checks at 1.9 and then 2.1 seconds bracket the two-second delay.
    eng->Step(1.9);
    EXPECT_TRUE(Active(CONFIRM));
    eng->Step(0.2);
    EXPECT_TRUE(Active(HOME));
}

TEST_F(ConfirmationTest, SeatsThatPickTheirDiceAreNamedBeforeAnyonePays) {
    OpenHome(false);
    SettleHome();
    engine::Prefs::SetString("PlayerId", "u-a");
    // The offer is static state, set before the panel opens. The seat whose userId equals the id
    // passed in is shown as You, not Asha; Bilal's flag is 0, so his mark stays hidden.
    MatchConfirmationScreen::pendingOffer = Ruvi::UI::ReadMatchOffer(
        engine::Json::parse(R"({"players":[{"userId":"u-a","name":"Asha","isAdvancedDice":1},)"
                            R"({"userId":"u-b","name":"Bilal","isAdvancedDice":0}]})"),
        "u-a");
    ui->ShowMatchConfirmation("Bilal", 10);
    eng->Tick();
    EXPECT_EQ(TextOf(std::string(CONFIRM) + "/DiceNotice"), "<color=#FFA500><b>PICKS DICE</b></color>  You");
    EXPECT_FALSE(Active(std::string(CONFIRM) + "/Card/OpponentPicksDice"));
}

TEST_F(ConfirmationTest, WhenEveryoneAcceptedTheServersStartOpensTheOnlineBoard) {
    OpenRound();
    // Tells the link that its own socket is "me", the id that the start message then gives to one
    // of its seats.
    Deliver(R"({"event":"player-id","id":"me"})");
    Tap(ACCEPT);
    ASSERT_TRUE(Pump([&] { return !FramesOf("confirm-match").empty(); }));
    auto seat = [](const std::string& socket, const std::string& user, const std::string& name) {
        engine::Json pawns = engine::Json::array();
        for (int i = 0; i < 4; ++i)
            pawns.push_back({{"position", 1}, {"killingValue", 0}, {"lives", 3}});
        return engine::Json{
            {"userId", user}, {"socketId", socket}, {"userName", name}, {"score", 0}, {"pawns", pawns}};
    };
    // A braced list of name and value pairs becomes a JSON object, while the two socket ids and
    // the two prizes become arrays.
    const engine::Json start = {
        {"event", "game-start"},
        {"roomId", "R7"},
        {"socketID", {"me", "them"}},
        {"playerData", {{"player-1", seat("me", "u-a", "Asha")}, {"player-2", seat("them", "u-b", "Bilal")}}},
        {"players", 2},
        {"gameMode", "classic"},
        {"prizePool", 90},
        {"distributedPrizes", {60, 30}}};
    // Sent directly, as Deliver would follow it with a no-active-game frame.
    ws.Send(start.dump());
    ASSERT_TRUE(Pump([&] { return eng->ActiveSceneName() == "OnlineGameScene"; }));
    ASSERT_TRUE(StepUntil([&] { return GameManager::gm && GameManager::gm->hasStarted; }, 20));
    EXPECT_TRUE(GameManager::onlineMultiPlay);
    EXPECT_FALSE(GameManager::playingWithBots);
    // The round has started, so neither the countdown nor the grace period may cancel it.
    EXPECT_TRUE(FramesOf("cancel-match").empty());
}

} // namespace
