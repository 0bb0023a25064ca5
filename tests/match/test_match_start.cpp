// The start of a match: seats in play, names, ids, avatars and badges, one-pawn mode, the first
// turn, the clock of a timer match, a tournament's bots, and settings the board cannot play.
#include "board_fixture.h"

#include "engine/io/prefs.h"
#include "match_screen/ui_manager.h"

#include <algorithm>

namespace {

using ruvi_test::BoardTest;

// gameType is the number of seats the match is started with; inPlay is indexed by seat. With two
// seats the players sit opposite each other, on 0 and 2.
struct SeatCase {
    int gameType;
    std::array<bool, 4> inPlay;
};

// Used both as the suffix of the test's name and as its printed form. gameType indexes COUNT
// directly, so it has to stay within 0 to 4; the cases below use 2 to 4.
std::string SeatsName(const SeatCase& c) {
    static const char* const COUNT[] = {"", "", "Two", "Three", "Four"};
    return std::string(COUNT[c.gameType]) + "Seats";
}
// GoogleTest finds this by argument lookup and prints the readable name in a failure instead of
// the struct's raw bytes.
void PrintTo(const SeatCase& c, std::ostream* os) {
    *os << SeatsName(c);
}

class Seats : public BoardTest, public ::testing::WithParamInterface<SeatCase> {};

TEST_P(Seats, OnlyTheSeatsInPlayShowTheirPanelHomeAndDie) {
    const SeatCase& c = GetParam();
    // Set before StartMatch, so that the match is built with this number of seats.
    GameManager::GameType = c.gameType;
    StartMatch();
    const auto& names = GameManager::NamesList;
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(seat);
        const bool on = c.inPlay[static_cast<size_t>(seat)];
        EXPECT_EQ(gm().allPlayers[static_cast<size_t>(seat)]->activeSelf(), on);
        EXPECT_EQ(gm().ludoHomes[static_cast<size_t>(seat)]->activeSelf(), on);
        EXPECT_EQ(gm().rollingDiceMultiPlay[static_cast<size_t>(seat)]->gameObject().activeSelf(), on);
        // Seat 0 is the local player and is checked after the loop; a seat out of play has no bot
        // to look at.
        if (!on || seat == 0) continue;
        // A bot: its name, an id, and a badge that says it is a computer player.
        const std::string name = gm().SeatName(seat);
        auto it = std::find(names.begin(), names.end(), name);
        // Has to stop the test: a missing name would leave the iterator at the end, and its
        // distance from the start could then pass the index check below.
        ASSERT_NE(it, names.end()) << name;
        // With four seats a bot may carry a name from anywhere in the list, so the index is left
        // unchecked.
        if (c.gameType < 4) {
            EXPECT_GE(it - names.begin(), 6) << "small matches never take the first six names";
        }
        // Child 0 of a panel holds the seat's details; its child 2 is the id text, here nine
        // characters: "ARL" and six more.
        engine::SceneObject* info = gm().allPlayers[static_cast<size_t>(seat)]->GetChild(0);
        const std::string id = info->GetChild(2)->GetComponent<engine::Text>()->text;
        EXPECT_EQ(id.size(), 9u);
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test.
        EXPECT_EQ(id.rfind("ARL", 0), 0u);
        EXPECT_TRUE(info->Find("BotBadge")->activeSelf());
    }
    // The player's panel has the badge object too, so Find must succeed and the object must be
    // inactive.
    EXPECT_FALSE(gm().allPlayers[0]->GetChild(0)->Find("BotBadge")->activeSelf());
    EXPECT_EQ(gm().SeatName(0), "Player");
    EXPECT_EQ(gm().currentTurnIndex, 0) << "against bots the player begins";
    EXPECT_TRUE(Die(0)->canDiceRoll);
}

INSTANTIATE_TEST_SUITE_P(GameTypes, Seats,
                         ::testing::Values(SeatCase{2, {true, false, true, false}},
                                           SeatCase{3, {true, true, true, false}},
                                           SeatCase{4, {true, true, true, true}}),
                         [](const auto& info) { return SeatsName(info.param); });

class MatchStart : public BoardTest {};

TEST_F(MatchStart, OnePawnModeLeavesPawnZeroOfEachColour) {
    // One mode string sets two things, the single pawn and the timer, and it is applied before the
    // match starts.
    GameManager::ApplyModeString("OneToken-Timer");
    EXPECT_TRUE(GameManager::onlineMultiPlayTimer);
    StartMatch();
    for (int seat = 0; seat < 4; ++seat)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Pawn(seat, i)->gameObject().activeSelf(), i == 0) << seat << "/" << i;
}

TEST_F(MatchStart, StartingTwiceDoesNothingTheSecondTime) {
    StartMatch();
    const std::string bot = gm().SeatName(2);
    // Taken after the first start, so a turn change logged by that start does not count against
    // the second one.
    const uint64_t mark = engine::Log::LastSeq();
    gm().startGame();
    EXPECT_EQ(gm().SeatName(2), bot);
    EXPECT_FALSE(engine::Log::Contains("changeTurn called", mark));
}

TEST_F(MatchStart, AnOfflineMatchBeginsWithTheSeatAfterTheDrawnOne) {
    GameManager::onlineMultiPlay = false;
    GameManager::playingWithBots = false;
    // Load is used rather than StartMatch so that the roll can be queued before the draw, which
    // happens during the step that follows.
    Load();
    NextRolls({2}); // the draw of the seat that begins: seat 2, and the turn moves on from it
    eng->Step(5.05);
    EXPECT_EQ(gm().currentTurnIndex, 3);
    // Offline there is one die for all seats, and it is moved to the place of the seat on turn.
    EXPECT_EQ(gm().rollingDice->gameObject().LocalPosition(), gm().sharedDicePositions[3]);
    EXPECT_TRUE(gm().rollingDice->canDiceRoll);
    EXPECT_TRUE(gm().allPlayers[3]->GetComponent<engine::Image>()->enabled()) << "the seat on turn lights up";
    EXPECT_FALSE(gm().allPlayers[0]->GetComponent<engine::Image>()->enabled());
    EXPECT_FALSE(Find("Canvas/LoadingPanel")->activeSelf());
}

// Pass-and-play: every seat's pawns walk that seat's route, from the corner of its colour.
TEST_F(MatchStart, InPassAndPlayEachSeatsPawnsWalkItsOwnRoute) {
    GameManager::onlineMultiPlay = false;
    GameManager::playingWithBots = false;
    Load();
    NextRolls({3});
    eng->Step(5.05); // seat 3 drawn, so seat 0 begins
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(seat);
        // Stops here if the turn went astray, since the roll and tap below would then be made for
        // the wrong seat.
        ASSERT_EQ(gm().currentTurnIndex, seat);
        PlayerPiece* p = Pawn(seat, 0);
        EXPECT_EQ(p->myTurnIndex, seat);
        EXPECT_EQ(p->gameObject().tag, GameManager::ColourName(GameManager::ColourOfSeat(seat)));
        // A two is not a six, so after the walk the turn passes to the next seat and the loop can
        // go on with it.
        Roll(seat, 2);
        TapPawn(seat, 0);
        eng->Step(0.5);
        EXPECT_EQ(p->gameObject().Position(), RouteSquare(seat, 2)->gameObject().Position());
        // Routes start 13 ring squares apart, and a two from home ends on route index 2: the seats
        // end on ring squares 2, 15, 28 and 41.
        EXPECT_EQ(p->commonPointNum, 13 * seat + 2);
    }
    // After seat 3 the turn wraps round to seat 0.
    EXPECT_EQ(gm().currentTurnIndex, 0);
}

TEST_F(MatchStart, OfflineBotsGetAvatarsByTheirNameIndex) {
    GameManager::onlineMultiPlay = false;
    // Name and avatar are stored before the start, and seat 0 is expected to show both.
    engine::Prefs::SetString("name", "Meera");
    engine::Prefs::SetInt("avatar", 4);
    StartMatch();
    EXPECT_EQ(gm().SeatName(0), "Meera");
    auto avatarOf = [this](int seat) {
        return gm()
            .allPlayers[static_cast<size_t>(seat)]
            ->GetChild(0)
            ->GetChild(0)
            ->GetComponent<engine::Image>()
            ->sprite;
    };
    EXPECT_EQ(avatarOf(0), gm()._avatarSprites[4]);
    const auto& names = GameManager::NamesList;
    for (int seat = 1; seat < 4; ++seat) {
        const auto k = std::find(names.begin(), names.end(), gm().SeatName(seat)) - names.begin();
        const auto& sprites = gm()._avatarSprites;
        const auto a = std::find(sprites.begin(), sprites.end(), avatarOf(seat)) - sprites.begin();
        // Bots with a name index of 26 or more take sprites 3 to 5, the others sprites 0 to 2.
        // Index 30 with sprite 4 passes; index 10 with sprite 4 fails.
        const bool second = a >= 3 && a <= 5, first = a >= 0 && a <= 2;
        EXPECT_TRUE(k >= 26 ? second : first) << "name " << k << ", avatar " << a;
    }
}

TEST_F(MatchStart, ATimerMatchTakesTheServersTimeLeftOnlyWhenThereIsSome) {
    struct Case {
        float remaining;
        const char* label;
    };
    // 125 seconds left reads as 02:05. Zero means the server gave no time, and the clock starts
    // from the full five minutes.
    for (const Case& c : {Case{125, "02:05"}, Case{0, "05:00"}}) {
        SCOPED_TRACE(c.label);
        GameManager::onlineMultiPlayTimer = true;
        GameManager::remainingGameTime = c.remaining;
        // Renewed for each case; otherwise the second would find the line logged by the first.
        const uint64_t mark = engine::Log::LastSeq();
        Load();
        eng->StepFrames(1);
        EXPECT_EQ(gm().timerTxt->text, c.label);
        EXPECT_EQ(
            engine::Log::Contains("GameManager.Start: Timer restored from server: 125s remaining", mark),
            c.remaining > 0);
        EXPECT_TRUE(UIManager::uiManager->timerObject->activeSelf());
        if (c.remaining > 0) {
            // The static is reset to -1 once read, so a later start does not pick up the same time
            // again.
            EXPECT_EQ(GameManager::remainingGameTime, -1) << "taken once";
        }
    }
}

TEST_F(MatchStart, ATournamentPlacesTheBotsPawnsAndHidesTheScores) {
    GameManager::isTournament = true;
    Load("League");
    eng->StepFrames(2);
    struct Case {
        int seat, pawn, steps;
    };
    for (const Case& c : {Case{1, 0, 9}, Case{1, 1, 21}, Case{2, 0, 26}, Case{2, 1, 31}, Case{3, 0, 30},
                          Case{3, 1, 42}, Case{3, 2, 0}}) {
        EXPECT_EQ(Pawn(c.seat, c.pawn)->numberOfStepsAlreadyMoved, c.steps) << c.seat << "/" << c.pawn;
        if (c.steps > 0) {
            // Steps count from 1 and route squares from 0, so a pawn with 9 steps stands on index
            // 8. A pawn with 0 steps is at home and has no route square to compare.
            EXPECT_EQ(Pawn(c.seat, c.pawn)->gameObject().Position(),
                      RouteSquare(c.seat, c.steps - 1)->gameObject().Position());
        }
    }
    // Child 1 of a panel is its score, hidden here on all the panels.
    for (auto& panel : gm().allPlayers)
        EXPECT_FALSE(panel->GetChild(1)->activeSelf());
}

TEST_F(MatchStart, SettingsTheBoardCannotPlayBecomeTheDefaults) {
    GameManager::GameType = 5;
    GameManager::PoolValue = -3;
    StartMatch();
    EXPECT_EQ(GameManager::GameType, 4);
    EXPECT_EQ(GameManager::PoolValue, 2);
    EXPECT_TRUE(Logged("[LudoGM] GameType 5 is not 2, 3 or 4; playing with 4 seats."));
    // The label is the rupee sign followed by the corrected pool of 2, not the -3 that was set.
    EXPECT_EQ(UIManager::uiManager->prizePool->text, "\u20B9"
                                                     "2");
    for (auto& panel : gm().allPlayers)
        EXPECT_TRUE(panel->activeSelf());
}

} // namespace
