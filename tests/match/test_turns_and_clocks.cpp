// Turns on the device, the turn timer's three lives, the match clock with time away in the
// background, the dice picker and the fair-play marks on the seat panels.
#include "board_fixture.h"

#include "match_screen/ui_manager.h"

#include <functional>

namespace {

using ruvi_test::BoardTest;

class Turns : public BoardTest {
public:
    UIManager& ui() { return *UIManager::uiManager; }
    // A seat's lives are read as the child objects of its heart holder, so a lost life has to show
    // as one child fewer.
    size_t Hearts(int seat) { return gm().HeartsOf(seat)->ChildCount(); }
};

// One pass of the turn: `from` holds it, the seats in `exited` are out, and `expected` must get
// it. Two players sit at seats 0 and 2, so in their game the turn goes 0, 2, 0.
struct TurnCase {
    bool online;
    int players;
    int from;
    std::vector<int> exited;
    int expected;
};

// Test names must be unique and made of letters and digits, so the name is built from the row's
// inputs: {true, 4, 1, {2, 3}, 0} gives OnlineOf4From1Exited23.
std::string TurnName(const TurnCase& c) {
    std::string name = std::string(c.online ? "Online" : "Offline") + "Of" + std::to_string(c.players) +
                       "From" + std::to_string(c.from);
    if (!c.exited.empty()) name += "Exited";
    for (int s : c.exited)
        name += std::to_string(s);
    return name;
}
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << TurnName(c);
}

class TurnOrder : public Turns, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnOrder, PassesToTheNextSeatInPlayThatHasNotExited) {
    const TurnCase& c = GetParam();
    // Mode and seat count go in before StartMatch so that the match begins with them. Both flags
    // follow the same field, so an online row is a match against bots.
    GameManager::onlineMultiPlay = c.online;
    GameManager::playingWithBots = c.online;
    GameManager::GameType = c.players;
    StartMatch();
    for (int s : c.exited)
        gm().SetSeatExited(s);
    // Overwrites whichever seat began the match, so that a row depends on its own `from` alone.
    gm().currentTurnIndex = c.from;
    gm().changeTurn();
    EXPECT_EQ(gm().currentTurnIndex, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Seats, TurnOrder,
                         ::testing::Values(TurnCase{false, 2, 0, {}, 2}, TurnCase{false, 2, 2, {}, 0},
                                           TurnCase{false, 3, 2, {}, 0}, TurnCase{false, 4, 3, {}, 0},
                                           TurnCase{true, 4, 1, {2}, 3}, TurnCase{true, 4, 1, {2, 3}, 0},
                                           TurnCase{true, 3, 1, {2}, 0}, TurnCase{true, 2, 0, {}, 2}),
                         [](const auto& info) { return TurnName(info.param); });

// With nobody left, a search for the next seat has no answer, so changeTurn has to notice this and
// stop. The log line is the proof that it took that way out.
TEST_F(Turns, EveryoneExitedStartsNoRoll) {
    StartMatch();
    for (int s = 0; s < 4; ++s)
        gm().SetSeatExited(s);
    gm().changeTurn();
    EXPECT_TRUE(Logged("changeTurn: every seat has exited; no roll is started."));
}

// Each pass waits for seat 0's turn, lets it run out untouched and counts the hearts: 3 to 2, 2 to
// 1, 1 to 0. The first two misses show a message and pass the turn; the third ends the match, so
// it is checked after the loop instead.
TEST_F(Turns, ThreeMissedTurnsTakeTheLocalPlayerOutWithTheSkipPanel) {
    StartMatch();
    for (int miss = 1; miss <= 3; ++miss) {
        ASSERT_TRUE(StepUntil([&] { return gm().currentTurnIndex == 0 && Die(0)->canDiceRoll; }, 120))
            << "miss " << miss;
        ASSERT_EQ(Hearts(0), static_cast<size_t>(4 - miss));
        // Just over the ten seconds a turn lasts, so the timer has run out by the end of this
        // step.
        eng->Step(10.05);
        eng->StepFrames(8);

        EXPECT_EQ(Hearts(0), static_cast<size_t>(3 - miss));
        if (miss < 3) {
            EXPECT_EQ(ui().dialogueMaker->text,
                      gm().SeatName(0) + " missed " + std::to_string(miss) + "/3 turns");
            EXPECT_NE(gm().currentTurnIndex, 0) << "the turn passed";
        }
    }
    EXPECT_TRUE(Logged("Current Turn Miss 0"));
    EXPECT_TRUE(gm().p1Exited);
    EXPECT_TRUE(ui().SkipGameOverPanel->activeSelf());
    EXPECT_TRUE(GameManager::gameEnd);
    eng->Step(10.1);
    EXPECT_TRUE(
        Find("Canvas/SkipGameOverPanel/Card/ExitButton")->GetComponent<engine::Button>()->interactable);
}

struct AwayCase {
    double away;
    const char* clock;  // the label after coming back
    bool comeBackPanel; // ended by the come-back panel
    bool resultPanel;   // ended by the clock
};

std::string AwayName(const AwayCase& c) {
    return "Away" + std::to_string(static_cast<int>(c.away)) + "Seconds";
}
void PrintTo(const AwayCase& c, std::ostream* os) {
    *os << AwayName(c);
}

class Away : public Turns, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(Away, TimeInTheBackgroundCountsAgainstTheMatchClock) {
    const AwayCase& c = GetParam();
    GameManager::onlineMultiPlayTimer = true;
    GameManager::GameTime = 0.25f; // 15 s
    StartMatch();
    eng->SetBackground(true);
    const double gameTime = engine::Time::time();
    const int turn = gm().currentTurnIndex;
    eng->Step(c.away);
    EXPECT_EQ(engine::Time::time(), gameTime) << "no frames run in the background";
    // The longest row is away for twice a turn's time, yet the turn may not pass in the
    // background.
    EXPECT_EQ(gm().currentTurnIndex, turn);
    eng->SetBackground(false);
    // A single frame has to be enough to handle the return: the clock label and the panels are
    // read right after it.
    eng->StepFrames(1);
    EXPECT_LT(engine::Time::time() - gameTime, 0.05) << "the time away is not one long frame";
    EXPECT_EQ(gm().timerTxt->text, c.clock);
    EXPECT_EQ(ui().ComeBackOverPanel->activeSelf(), c.comeBackPanel);
    EXPECT_EQ(ui().WarningBackgroundPanel->activeSelf(), !c.comeBackPanel);
    eng->Step(2.1);
    EXPECT_FALSE(ui().WarningBackgroundPanel->activeSelf()) << "the warning shows for 2 s";
    EXPECT_EQ(ui().GameOverPanel->activeSelf(), c.resultPanel);
}

// The clock starts at 15 s. After 5 s away it is below 10 once a frame has run, hence 00:09. 19 s
// uses it up but stays under the 20 s limit, so the warning shows first and the result panel
// follows. 20 s reaches the limit, and the come-back panel takes the place of both.
INSTANTIATE_TEST_SUITE_P(Absences, Away,
                         ::testing::Values(AwayCase{5, "00:09", false, false},
                                           AwayCase{19, "00:00", false, true},
                                           AwayCase{20, "00:00", true, false}),
                         [](const auto& info) { return AwayName(info.param); });

TEST_F(Turns, TheMatchClockEndsATimerMatchAtZero) {
    GameManager::onlineMultiPlayTimer = true;
    GameManager::GameTime = 0.25f;
    StartMatch();
    eng->Step(15.1);
    EXPECT_EQ(gm().timerTxt->text, "00:00");
    eng->Step(1.1);
    EXPECT_TRUE(ui().GameOverPanel->activeSelf());
}

TEST_F(Turns, ASeatWithAdvancedDicePicksItsNumberAndPanelsShowTheMarks) {
    GameManager::isAdvancedDice = true;
    // Seat 0 alone may choose its number, so in the loop below it is the one seat with the
    // choosing badge and the one without the bot badge.
    GameManager::playerAdvancedDice = {1, 0, 0, 0};
    StartMatch();
    engine::SceneObject* picker = Find("Canvas/DicePicker");
    ASSERT_TRUE(picker->activeSelf());
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(Find(("Canvas/PlayerHolder/Player" + std::to_string(seat) + "/Info/BotBadge").c_str())
                      ->activeSelf(),
                  seat != 0);
        EXPECT_EQ(
            Find(("Canvas/PlayerHolder/Player" + std::to_string(seat) + "/Info/ChoosesDiceBadge").c_str())
                ->activeSelf(),
            seat == 0);
    }
    TapObject(*Find("Canvas/DicePicker/Content/Face3"));
    eng->Step(1.0);
    EXPECT_TRUE(Logged("[DICE CONTROL] Dice0 Dice set to: 3"));
    EXPECT_EQ(Die(0)->numberGot, 3);
}

} // namespace
