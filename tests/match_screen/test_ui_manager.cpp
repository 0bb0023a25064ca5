// The match screen: the loading fill whose end starts the match, the labels, the toast, the
// sound and vibration switches, and text that a phone held at arm's length can read.
#include "autoplay.h"
#include "board_fixture.h"
#include "case_name.h"

#include "engine/io/prefs.h"
#include "match_screen/ui_manager.h"

namespace {

using ruvi_test::BoardTest;

// Drives the match screen in virtual time and checks what its panels, labels and switches show.
// Tests that need a particular kind of match write GameManager's static settings first, then load
// or start the match, step to a chosen moment and read the widgets. The UIManager is reached
// through its static pointer, so ui() is valid only once the board scene is loaded. A
// parameterised subclass reuses this fixture to check font sizes over three kinds of match.
class MatchScreen : public BoardTest {
public:
    UIManager& ui() { return *UIManager::uiManager; }
    engine::Text* PleaseWait() {
        engine::SceneObject* o = eng->Find("Canvas/LoadingPanel/PleaseWaitText", true);
        // Gives null once the text object is gone, which the loading test uses to see that the
        // text ends with the fill.
        return o ? o->GetComponent<engine::Text>() : nullptr;
    }
};

TEST_F(MatchScreen, TheLoadingFillCountsItsDotsAndStartsTheMatchAfterFiveSeconds) {
    Load();
    EXPECT_EQ(ui()._fillDuration, 5.0f);
    eng->StepFrames(1);
    EXPECT_TRUE(Logged("UIManager.Start called"));
    ASSERT_NE(PleaseWait(), nullptr);
    EXPECT_EQ(PleaseWait()->text, "Please Wait...");
    EXPECT_EQ(PleaseWait()->fontSize, 28);
    struct Case {
        double at;
        const char* text;
    };
    // The frame already stepped counts as 1/60 s, so the first step below is 0.55 - 0.017 = 0.533
    // s and ends at 0.55 s exactly.
    double now = 1.0 / 60;
    // Each sample lies 0.05 s past a half-second mark, so rounding in the clock cannot put it on
    // the wrong side of a text change.
    for (const Case& c : {Case{0.55, "Please Wait.."}, Case{1.05, "Please Wait..."},
                          Case{1.55, "Please Wait."}, Case{2.55, "Please Wait..."}}) {
        eng->Step(c.at - now);
        now = c.at;
        EXPECT_EQ(PleaseWait()->text, c.text) << c.at;
    }
    // At 2.55 s of a 5 s fill the amount is 0.51.
    EXPECT_NEAR(ui()._fillImage->fillAmount, 2.55f / 5, 0.01f);
    // Stops at 4.9 s, short of the end; the 0.15 s step further down reaches 5.05 s and crosses
    // it.
    eng->Step(4.9 - now);
    EXPECT_FALSE(gm().hasStarted);
    EXPECT_TRUE(ui()._loadingPanel->activeSelf());
    eng->Step(0.15);
    EXPECT_TRUE(gm().hasStarted);
    EXPECT_EQ(ui()._fillImage->fillAmount, 1.0f);
    eng->StepFrames(1);
    EXPECT_EQ(PleaseWait(), nullptr) << "the text goes with the fill";
    EXPECT_FALSE(ui()._loadingPanel->activeSelf()) << "against bots the board is ready at once";
    EXPECT_TRUE(Logged("UIManager: Manually hiding loading panel"));
}

TEST_F(MatchScreen, OnlineAgainstPlayersThePanelWaitsForTheBoardToBeReady) {
    GameManager::playingWithBots = false; // no game server: nothing else to wait for
    GameManager::playerNames = {"Asha", "", "", ""};
    StartMatch();
    EXPECT_EQ(gm().SeatName(0), "Asha");
    EXPECT_TRUE(
        Logged("startGame: Skipping changeTurn() \u2014 server manages turns in online multiplayer mode."));
    EXPECT_TRUE(Logged("startGame: Loading panel hidden \u2014 online multiplayer game ready."));
    EXPECT_FALSE(ui()._loadingPanel->activeSelf());
    EXPECT_EQ(gm().SeatName(2), "Waiting...") << "an empty seat waits for its player";
}

TEST_F(MatchScreen, OfflineThePanelGoesAtTheEndOfTheFillAndToastsShowNothing) {
    GameManager::onlineMultiPlay = false;
    StartMatch();
    EXPECT_FALSE(ui()._loadingPanel->activeSelf());
    ui().DialogueMaker("hello", 1.0f);
    eng->StepFrames(1);
    EXPECT_FALSE(ui().dialogueMaker->gameObject().activeSelf());
}

TEST_F(MatchScreen, AToastShowsForItsSeconds) {
    StartMatch();
    ui().DialogueMaker("Aarav killed Diya", 1.0f);
    // 0.95 s is still inside the one-second toast; the next 0.1 s makes 1.05 s and passes its end.
    eng->Step(0.95);
    EXPECT_TRUE(ui().dialogueMaker->gameObject().activeSelf());
    EXPECT_EQ(ui().dialogueMaker->text, "Aarav killed Diya");
    eng->Step(0.1);
    EXPECT_FALSE(ui().dialogueMaker->gameObject().activeSelf());
}

TEST_F(MatchScreen, LabelsShowThePoolAndTheTurnsLeft) {
    // Set before Load, so the labels read after the first frame must already show these values.
    GameManager::PoolValue = 9.5f;
    GameManager::isMania = true;
    GameManager::turnCounts = 7;
    Load();
    eng->StepFrames(1);
    EXPECT_EQ(ui().prizePool->text, "\u20B9"
                                    "9.5");
    EXPECT_FALSE(ui().timerObject->activeSelf()) << "no clock without a timer";
    EXPECT_TRUE(ui().countsObject->activeSelf());
    EXPECT_EQ(ui().countsObject->GetComponentInChildren<engine::Text>()->text, "Turns Left: 7");
    // A whole amount prints without a decimal part, unlike the 9.5 above. The label is rewritten
    // by the explicit call that follows.
    GameManager::PoolValue = 10;
    ui().UpdatePrizePoolUI();
    EXPECT_EQ(ui().prizePool->text, "\u20B9"
                                    "10");
    EXPECT_TRUE(Logged("[UI] Prize Pool updated to: \u20B9"
                       "10"));
}

TEST_F(MatchScreen, ManiaCountsTheLocalDiesMovesLeftAndAPlainMatchCountsNothing) {
    struct Case {
        const char* name;
        bool mania;
        bool shown;
    };
    for (const Case& c : {Case{"mania", true, true}, Case{"classic", false, false}}) {
        // Resetting on each pass keeps the mania flag of one case out of the next; the flags this
        // test needs are then set again before the match starts.
        GameManager::ResetSettings();
        GameManager::onlineMultiPlay = true;
        GameManager::playingWithBots = true;
        GameManager::isMania = c.mania;
        StartMatch();
        engine::Text* label = ui().countsObject->GetComponentInChildren<engine::Text>(true);
        // Whoever asks the label to count, it counts what there is to count.
        ui().countsObject->SetActive(true);
        ui().UpdateTurnsCount();
        // The object was switched on just above, so in the classic case it is UpdateTurnsCount
        // that must have hidden it.
        EXPECT_EQ(ui().countsObject->activeSelf(), c.shown) << c.name;
        if (!c.mania) continue;
        EXPECT_EQ(label->text, "Moves Left: 22");
        ruvi_test::PlayLocalSeatUntilTheEnd(*eng, 20.0);
        const int left = Die(0)->movesRemaining;
        // Without this guard a local player who never moved would leave the label at its starting
        // count, and the last check would pass without any countdown.
        ASSERT_LT(left, RollingDice::TOTAL_MANIA_MOVES) << "the local player has moved";
        EXPECT_EQ(label->text, "Moves Left: " + std::to_string(left));
    }
}

// One kind of match for the font check: the four flags go into GameManager's static switches
// before the match starts, and the name labels the case.
struct ScreenCase {
    const char* name;
    bool online, bots, mania, timer;
};
RUVI_CASE_PRINTS_NAME(ScreenCase)

class ReadableText : public MatchScreen, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ReadableText, NoTextAroundTheBoardIsSmallerThan24) {
    const ScreenCase& c = GetParam();
    GameManager::onlineMultiPlay = c.online;
    GameManager::playingWithBots = c.bots;
    GameManager::isMania = c.mania;
    GameManager::onlineMultiPlayTimer = c.timer;
    StartMatch();
    // The end of the match is run as well, with 1.1 s to play out, so its texts are measured in
    // the state it leaves them.
    ui().GameOver("");
    eng->Step(1.1);
    for (const char* path :
         {"Canvas/TopBar", "Canvas/DialogueMaker", "Canvas/ManiaUI", "Canvas/GameOverPanel",
          "Canvas/SkipGameOverPanel", "Canvas/ComeBackOverPanel", "Canvas/WarningBackgroundPanel",
          "Canvas/LeaveMatchPanel", "Canvas/LoadingPanel", "Canvas/Templates/ProcessingPanel"}) {
        engine::SceneObject* root = Find(path);
        // A missing path has to stop the test by name here, because the loop below dereferences
        // root.
        ASSERT_NE(root, nullptr) << path;
        for (engine::Text* t : root->GetComponentsInChildren<engine::Text>(true)) {
            const std::string where = t->gameObject().Path() + " \"" + t->text + "\"";
            EXPECT_GE(t->fontSize, 24) << where;
            // Best fit can draw text smaller than fontSize, so its lower bound needs the same
            // limit: size 30 with a minimum of 10 passes the check above but fails here.
            if (t->bestFit) {
                EXPECT_GE(t->minFontSize, 24) << where << " may shrink";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ReadableText,
                         ::testing::Values(ScreenCase{"AgainstBots", true, true, false, false},
                                           ScreenCase{"ManiaWithAClock", true, false, true, true},
                                           ScreenCase{"PassAndPlay", false, false, false, false}),
                         CaseName{});

TEST_F(MatchScreen, TheSoundSwitchIsStoredAndHeardAtTheNextSound) {
    StartMatch();
    engine::SceneObject* button = Find("Canvas/TopBar/SoundButton");
    TapObject(*button);
    // The preference is inverted, 1 meaning off; icon 0 stands for on and icon 1 for off.
    EXPECT_EQ(engine::Prefs::GetInt("sound"), 1);
    EXPECT_FALSE(ui().soundOnOff[0]->activeSelf());
    EXPECT_TRUE(ui().soundOnOff[1]->activeSelf());
    // Counted after the tap, so dice sounds from earlier do not matter and only the coming roll
    // could raise the number.
    const int before = Played("Sounds/DiceRollSound");
    Roll(0, 2);
    EXPECT_EQ(Played("Sounds/DiceRollSound"), before) << "silent while off";
    TapObject(*button);
    EXPECT_EQ(engine::Prefs::GetInt("sound"), 0);
    EXPECT_TRUE(ui().soundOnOff[0]->activeSelf());
    // The roll made while muted still stands, so this tap can move the pawn without a new roll.
    TapPawn(0, 0);
    eng->Step(0.5);
    EXPECT_GT(Played("Sounds/pawnSound 1"), 0) << "heard again without a scene change";

    TapObject(*Find("Canvas/TopBar/VibrationButton"));
    // Vibration is stored the same way round as sound: the first tap writes 1 and shows the second
    // icon.
    EXPECT_EQ(engine::Prefs::GetInt("vibration"), 1);
    EXPECT_TRUE(ui().vibrationOnOff[1]->activeSelf());
}

} // namespace
