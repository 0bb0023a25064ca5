// What a new player met on the offline and bot boards: turn timers that took lives offline or
// during a bot's turn, bot dice that took the player's taps, a pawn moved while it was being
// sent home, protection that outlived its pair, a two-seat match that always started with the
// opponent, the Mania panel showing a bot's queue, bot names on the people's seats.
#include "board_fixture.h"
#include "case_name.h"

#include "engine/io/prefs.h"
#include "engine/io/random.h"
#include "match_screen/ui_manager.h"

#include <functional>
#include <set>

namespace {

using ruvi_test::BoardTest;

class Faults : public BoardTest {
public:
    size_t Hearts(int seat) { return gm().HeartsOf(seat)->ChildCount(); }
    void Offline(bool bots, int players) {
        GameManager::onlineMultiPlay = false;
        GameManager::playingWithBots = bots;
        GameManager::GameType = players;
    }
    // The seat on turn, made seat `seat` with the die ready, as a turn change leaves it.
    void GiveTurnTo(int seat) {
        gm().currentTurnIndex = seat;
        Die(seat)->canTurnAgain();
    }
};

// ---------------------------------------------------------------- the turn timer

struct SlowCase {
    const char* name;
    bool bots;
    int players;
};
RUVI_CASE_PRINTS_NAME(SlowCase)

class OfflineNobodyIsTimed : public Faults, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(OfflineNobodyIsTimed, ASlowPlayerKeepsHisLivesAndTheTurn) {
    const SlowCase& c = GetParam();
    Offline(c.bots, c.players);
    StartMatch();
    // The bots play until it is the player's turn; in pass-and-play whoever is on turn plays.
    if (c.bots) {
        ASSERT_TRUE(StepUntil([&] { return gm().currentTurnIndex == 0 && Die(0)->canDiceRoll; }, 60));
    }
    const int s = gm().currentTurnIndex;
    // A player who takes his time: half a minute before the roll, half a minute before the pawn.
    eng->Step(30);
    EXPECT_EQ(gm().currentTurnIndex, s);
    Roll(s, 6);
    eng->Step(30);
    EXPECT_EQ(gm().currentTurnIndex, s);
    EXPECT_TRUE(Pawn(s, 0)->moveNow) << "still offered";
    for (int seat = 0; seat < 4; ++seat)
        if (GameManager::SeatInPlay(seat)) {
            EXPECT_EQ(Hearts(seat), 3u) << "seat " << seat;
        }
    EXPECT_FALSE(Logged("missed"));
    EXPECT_FALSE(UIManager::uiManager->SkipGameOverPanel->activeSelf());
    TapPawn(s, 0);
    eng->Step(2);
    EXPECT_FALSE(Pawn(s, 0)->inHome);
}

INSTANTIATE_TEST_SUITE_P(Boards, OfflineNobodyIsTimed,
                         ::testing::Values(SlowCase{"AgainstThreeBots", true, 4},
                                           SlowCase{"PassAndPlayOfTwo", false, 2},
                                           SlowCase{"PassAndPlayOfFour", false, 4}),
                         CaseName{});

TEST_F(Faults, ATimerRunOutlivedByItsTurnTakesNoLife) {
    // A timer match against bots: the first turn's run and the clock's start once were two runs,
    // and the orphan took the player's heart ten seconds in, whatever he did.
    GameManager::ApplyModeString("timer");
    StartMatch();
    ASSERT_EQ(gm().currentTurnIndex, 0);
    Roll(0, 2);
    TapPawn(0, 0);
    // Not a six: the turn goes to the bots when the walk ends.
    ASSERT_TRUE(StepUntil([&] { return gm().currentTurnIndex != 0; }, 3));
    eng->Step(12);
    EXPECT_EQ(Hearts(0), 3u);
    EXPECT_FALSE(Logged("Current Turn Miss"));
}

TEST_F(Faults, OnTheOnlineBoardOnlyTheSeatOnTurnRunsOutOfTime) {
    StartMatch();
    ASSERT_EQ(gm().currentTurnIndex, 0);
    eng->Step(10.5);
    // The player let his turn run out: he, and only he, lost a life.
    EXPECT_EQ(Hearts(0), 2u);
    EXPECT_TRUE(Logged("Current Turn Miss 0"));
    for (int seat = 1; seat < 4; ++seat)
        EXPECT_EQ(Hearts(seat), 3u) << "seat " << seat;
}

// ---------------------------------------------------------------- dice and taps

TEST_F(Faults, ABotsDieTakesNoTap) {
    StartMatch();
    gm().currentTurnIndex = 0;
    gm().changeTurn(); // to seat 1, a bot
    ASSERT_EQ(gm().currentTurnIndex, 1);
    TapDie(1);
    Die(1)->RollDice(); // as a tap that reached its button would
    eng->Step(0.6);
    EXPECT_FALSE(Logged("Rolling dice for bot/local play")) << "a tap on a bot's die rolled it";
    EXPECT_TRUE(Logged("tap ignored"));
    // Nor does the player's own die, still ready from his turn, roll out of turn.
    TapDie(0);
    EXPECT_FALSE(Logged("Rolling dice for bot/local play"));
}

TEST_F(Faults, TheSharedDieTakesNoTapOnABotsTurn) {
    Offline(true, 4);
    StartMatch();
    // To seat 1's turn: from the player's turn, or through the bots' turns to it.
    ASSERT_TRUE(StepUntil([&] { return gm().currentTurnIndex <= 1; }, 30));
    if (gm().currentTurnIndex == 0) gm().changeTurn();
    ASSERT_EQ(gm().currentTurnIndex, 1);
    TapDie(1);
    Die(1)->RollDice();
    eng->Step(0.6);
    EXPECT_FALSE(Logged("Rolling dice for bot/local play"));
}

TEST_F(Faults, APawnBeingSentHomeIsOfferedOnlyOnceHome) {
    Offline(false, 2);
    StartMatch();
    GiveTurnTo(0);
    Place(0, 0, 37);
    Pawn(0, 0)->StartKillGoti(); // as a capture does
    Roll(0, 5);
    EXPECT_FALSE(Pawn(0, 0)->moveNow) << "offered while walking home";
    ASSERT_TRUE(StepUntil([&] { return Pawn(0, 0)->moveNow; }, 5));
    EXPECT_TRUE(Pawn(0, 0)->inHome);
    EXPECT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 0);
    TapPawn(0, 0);
    eng->Step(2);
    // Out of home a 5 walks the start square and five more, as from home; not 37 + 5.
    EXPECT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 6) << "counted from home, not from 37";
}

// ---------------------------------------------------------------- protection

struct GuardCase {
    const char* name;
    std::vector<std::pair<int, int>> placed; // (seat, pawn) on one ring square
    int leaving;                             // the player's pawn that walks on from it, or -1
    int ring;
    std::vector<bool> protectedAfter; // of `placed` minus the one that left, in order
};
RUVI_CASE_PRINTS_NAME(GuardCase)

class Protection : public Faults, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(Protection, HoldsExactlyWhileTwoOfAColourShareAnUnsafeSquare) {
    const GuardCase& c = GetParam();
    StartMatch();
    // Nobody placed here is the seat on turn while they are placed, so nobody is captured.
    gm().currentTurnIndex = 3;
    auto stepsFor = [&](int seat) {
        const auto* route = gm().pathObjectsParent->RouteOfSeat(seat);
        for (size_t i = 0; i < route->size(); ++i)
            if ((*route)[i]->isCommonPoint && (*route)[i]->pathNum == c.ring) return static_cast<int>(i) + 1;
        ADD_FAILURE() << "ring " << c.ring << " is not on seat " << seat << "'s route";
        return 0;
    };
    for (auto [seat, pawn] : c.placed)
        Place(seat, pawn, stepsFor(seat));
    if (c.leaving >= 0) {
        // The player walks one of his pawns three squares on.
        gm().currentTurnIndex = 0;
        Roll(0, 3);
        Pawn(0, c.leaving)->MakeMove("test");
        eng->Step(0.6);
        ASSERT_EQ(Pawn(0, c.leaving)->numberOfStepsAlreadyMoved, stepsFor(0) + 3);
    }
    size_t k = 0;
    for (auto [seat, pawn] : c.placed) {
        if (seat == 0 && pawn == c.leaving) continue;
        EXPECT_EQ(Pawn(seat, pawn)->cannotKill, c.protectedAfter[k]) << "seat " << seat << " pawn " << pawn;
        ++k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Squares, Protection,
    ::testing::Values(
        GuardCase{"APair", {{0, 0}, {0, 1}}, -1, 20, {true, true}},
        GuardCase{"ThePartnerLeft", {{0, 0}, {0, 1}}, 1, 20, {false}},
        GuardCase{"ThePartnerLeftBesideAnotherColour", {{0, 0}, {0, 1}, {1, 0}}, 1, 20, {false, false}},
        GuardCase{"OneOfThreeLeft", {{0, 0}, {0, 1}, {0, 2}}, 2, 20, {true, true}},
        GuardCase{"FiveThenFour", {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}}, 2, 20, {true, true, true, true}},
        GuardCase{"ALoneOneBesideAnotherColoursPair", {{0, 0}, {1, 0}, {1, 1}}, -1, 20, {false, true, true}},
        GuardCase{"ASafeSquareKeepsEveryone", {{0, 0}, {0, 1}}, 1, 8, {true}}),
    CaseName{});

// ---------------------------------------------------------------- start of the match

TEST_F(Faults, EitherSeatOfATwoSeatMatchMayBegin) {
    // The draw picks one of the two seats in play, and the turn moves on from it.
    struct Case {
        int drawn; // 0 or 1 of the seats in play
        int begins;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 0}}) {
        SCOPED_TRACE(c.drawn);
        Offline(false, 2);
        NextRolls({c.drawn});
        StartMatch();
        EXPECT_EQ(gm().currentTurnIndex, c.begins);
        eng->LoadSceneNow("PelmoHome");
        ResetSettings();
    }
}

struct NameCase {
    const char* name;
    bool online, bots;
    int players;
    std::vector<std::string> given;
    std::vector<std::string> shown; // seats in play, in seat order
};
RUVI_CASE_PRINTS_NAME(NameCase)

class SeatNames : public Faults, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SeatNames, PeopleArePlayersAndBotsHaveBotNames) {
    const NameCase& c = GetParam();
    GameManager::onlineMultiPlay = c.online;
    GameManager::playingWithBots = c.bots;
    GameManager::GameType = c.players;
    GameManager::playerNames = c.given;
    StartMatch();
    std::vector<std::string> shown;
    for (int seat = 0; seat < 4; ++seat)
        if (GameManager::SeatInPlay(seat)) shown.push_back(gm().SeatName(seat));
    if (!c.bots) {
        EXPECT_EQ(shown, c.shown);
        return;
    }
    EXPECT_EQ(shown[0], c.shown[0]);
    // Bots: names of the list, never two alike, never a person's default.
    std::set<std::string> distinct(shown.begin() + 1, shown.end());
    EXPECT_EQ(distinct.size(), shown.size() - 1);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_NE(std::find(GameManager::NamesList.begin(), GameManager::NamesList.end(), shown[i]),
                  GameManager::NamesList.end())
            << shown[i];
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SeatNames,
    ::testing::Values(
        NameCase{"PassAndPlayOfTwo", false, false, 2, {}, {"Player 1", "Player 2"}},
        NameCase{"PassAndPlayOfThree", false, false, 3, {}, {"Player 1", "Player 2", "Player 3"}},
        NameCase{"PassAndPlayOfFour", false, false, 4, {}, {"Player 1", "Player 2", "Player 3", "Player 4"}},
        NameCase{"PassAndPlayNamed", false, false, 2, {"Asha", ""}, {"Asha", "Player 2"}},
        NameCase{"OfflineAgainstBots", false, true, 4, {}, {"Player"}},
        NameCase{"OnlineAgainstBots", true, true, 4, {}, {"Player"}}),
    CaseName{});

TEST_F(Faults, FourBotsOfManySeedsNeverShareAName) {
    for (uint64_t seed = 1; seed <= 80; ++seed) {
        engine::Random::Seed(seed);
        StartMatch();
        std::set<std::string> names;
        for (int seat = 1; seat < 4; ++seat)
            names.insert(gm().SeatName(seat));
        EXPECT_EQ(names.size(), 3u) << "seed " << seed;
        eng->LoadSceneNow("PelmoHome");
        ResetSettings();
        GameManager::onlineMultiPlay = GameManager::playingWithBots = true;
    }
}

TEST_F(Faults, TheManiaPanelShowsThePlayersOwnQueue) {
    GameManager::ApplyModeString("mania");
    // Seat 0's queue counts 1 to 6; every bot's is shifted from it, so no preview number of a
    // bot's queue is the player's.
    NextManiaQueues([](int seat, int i) { return (seat + i) % 6 + 1; });
    StartMatch();
    RollingDice* own = Die(0);
    ASSERT_GE(own->diceQueue.size(), 6u);
    const auto& preview = gm().nextDiceImages;
    ASSERT_FALSE(preview.empty());
    for (size_t i = 0; i < preview.size() && i < 6; ++i) {
        ASSERT_EQ(own->diceQueue[i], static_cast<int>(i) + 1) << "the script drew the queue";
        EXPECT_EQ(preview[i]->sprite, own->numberedSprites[static_cast<size_t>(own->diceQueue[i] - 1)])
            << "preview " << i;
    }
}

} // namespace
