// The die: uniform numbers for every seat, the pawns it offers, sixes in a row, and taps that
// come at the wrong moment.
#include "board_fixture.h"
#include "case_name.h"
#include "engine/io/log.h"

namespace {

using ruvi_test::BoardTest;

// The pawn's first child is its highlight, shown while the pawn is offered.
bool Marked(PlayerPiece* p) {
    return p->gameObject().GetChild(0)->activeSelf();
}

class UniformDie : public BoardTest, public ::testing::WithParamInterface<int> {};

// Fair play: facing bots, the player's number is the plain uniform draw, whatever it is.
TEST_P(UniformDie, AgainstBotsThePlayersDieShowsTheUniformDraw) {
    const int n = GetParam();
    StartMatch();
    Roll(0, n);
    EXPECT_EQ(Die(0)->numberGot, n);
    EXPECT_EQ(gm().numOfStepsToMove, n);
    // Sprites are indexed from 0, so the face for n is at n - 1.
    EXPECT_EQ(Die(0)->numberedSpriteHolder->sprite, Die(0)->numberedSprites[static_cast<size_t>(n - 1)]);
    EXPECT_TRUE(Logged("Rolling dice for bot/local play (Fallback)..."));
}

// The end of the range is excluded, so this runs the faces 1 to 6.
INSTANTIATE_TEST_SUITE_P(EveryFace, UniformDie, ::testing::Range(1, 7),
                         [](const auto& info) { return "Rolls" + std::to_string(info.param); });

// A route has 57 steps and must be finished exactly: 52 + 5 is offered and 52 + 6 is not, and 56
// leaves room for a 1 only.
struct OfferCase {
    int steps; // pawn 0; the other three stay at home
    int number;
    bool offered;
};

std::string OfferName(const OfferCase& c) {
    return "Steps" + std::to_string(c.steps) + "Rolls" + std::to_string(c.number);
}
void PrintTo(const OfferCase& c, std::ostream* os) {
    *os << OfferName(c);
}

class Offer : public BoardTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(Offer, OffersThePawnsTheNumberKeepsOnTheirRoute) {
    const OfferCase& c = GetParam();
    StartMatch();
    Place(0, 0, c.steps);
    Roll(0, c.number);
    // The flag that allows the move and the highlight the player sees must agree.
    EXPECT_EQ(Pawn(0, 0)->moveNow, c.offered);
    EXPECT_EQ(Marked(Pawn(0, 0)), c.offered);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(Pawn(0, i)->moveNow) << "a pawn at home comes out with any number";
        EXPECT_TRUE(Marked(Pawn(0, i)));
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Pawn(1, i)->moveNow) << "nothing of another seat";
}

INSTANTIATE_TEST_SUITE_P(Steps, Offer,
                         ::testing::Values(OfferCase{0, 1, true}, OfferCase{0, 3, true},
                                           OfferCase{0, 6, true}, OfferCase{30, 6, true},
                                           OfferCase{52, 5, true}, OfferCase{52, 6, false},
                                           OfferCase{56, 1, true}, OfferCase{56, 2, false}),
                         [](const auto& info) { return OfferName(info.param); });

class Dice : public BoardTest {};

// Each of the first two sixes is moved with its own pawn and gives another roll. The third raises
// the count to 3, which withdraws every pawn, even those at home that any number would bring out.
TEST_F(Dice, TheThirdSixInARowOffersNothingAndPassesTheTurn) {
    StartMatch();
    Roll(0, 6);
    TapPawn(0, 0); // out of home with the first six
    eng->Step(1.0);
    ASSERT_TRUE(Die(0)->canDiceRoll) << "a six rolls again";
    Roll(0, 6);
    TapPawn(0, 1);
    eng->Step(1.0);
    ASSERT_TRUE(Die(0)->canDiceRoll);
    Roll(0, 6);
    EXPECT_EQ(Die(0)->diceMaxRoll, 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Pawn(0, i)->moveNow) << i;
    // 0.7 s is just short of the delay, and the further 0.2 s carries it past.
    eng->Step(0.7);
    EXPECT_EQ(gm().currentTurnIndex, 0) << "the turn passes only after 0.8 s";
    eng->Step(0.2);
    EXPECT_EQ(gm().currentTurnIndex, 1);
    EXPECT_EQ(Die(0)->diceMaxRoll, 0) << "the new turn counts its sixes from zero";
}

// The mode leaves the player one pawn, so it is the only choice at every roll. It moves by itself
// only when it is already on the route.
TEST_F(Dice, ASingleMovablePawnMovesByItselfUnlessItIsAtHome) {
    GameManager::ApplyModeString("onetoken");
    StartMatch();
    Roll(0, 6);
    ASSERT_TRUE(Pawn(0, 0)->moveNow);
    eng->Step(1.0);
    EXPECT_TRUE(Pawn(0, 0)->inHome) << "a lone pawn at home waits for its tap";
    TapPawn(0, 0);
    eng->Step(1.0);
    // Leaving home takes the start square as step one and then the six: 1 + 6 = 7. The 2 that
    // follows makes 9.
    ASSERT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 7);
    ASSERT_TRUE(Die(0)->canDiceRoll) << "the six rolls again";

    // On the route, the lone pawn moves without a tap.
    Roll(0, 2);
    eng->Step(0.5);
    EXPECT_EQ(Pawn(0, 0)->numberOfStepsAlreadyMoved, 9);
    EXPECT_TRUE(Logged("Stack Trace: RollingDice.rollDiceAnim"));
}

// The roll's sound is counted because it plays once for each roll that really starts, so an
// ignored tap leaves the count as it was.
TEST_F(Dice, TapsOnTheDieThatComeTooEarlyOrTooOftenRollOnce) {
    StartMatch();
    const int before = Played("Sounds/DiceRollSound");
    TapDie(1); // a bot's die
    TapDie(2);
    EXPECT_EQ(Played("Sounds/DiceRollSound"), before);
    NextRolls({4});
    // The second tap comes before any frame has passed and the third in the middle of the roll;
    // neither may start another one or change the 4.
    TapDie(0);
    TapDie(0);
    eng->Step(0.3);
    TapDie(0);
    eng->Step(0.5);
    EXPECT_EQ(Played("Sounds/DiceRollSound"), before + 1);
    EXPECT_EQ(Die(0)->numberGot, 4);
    // The number has been rolled but not yet used, so the die stays locked until a pawn has moved.
    TapDie(0); // after the roll, before the move
    EXPECT_EQ(Played("Sounds/DiceRollSound"), before + 1);
}

TEST_F(Dice, TapsOnPawnsThatAreNotOfferedDoNothing) {
    StartMatch();
    // Before a roll the seat is on turn but nothing is offered. The tap reaches the pawn and is
    // logged, and moveNow stops it there.
    TapPawn(0, 0); // before any roll
    TapPawn(1, 0); // a bot's pawn
    eng->Step(0.5);
    EXPECT_TRUE(Pawn(0, 0)->inHome);
    EXPECT_TRUE(Pawn(1, 0)->inHome);
    EXPECT_TRUE(Logged("[CLICK] Pawn YellowPawn0 clicked! myTurnIndex=0, currentTurn=0, moveNow=False"));
    Roll(0, 5);
    TapPawn(0, 2);
    // Both pawns were offered by the 5, but the first tap uses it up: pawn 2 ends at 1 + 5 = 6
    // steps and pawn 3 stays at home.
    TapPawn(0, 3); // a second tap while the first walks
    eng->Step(1.0);
    EXPECT_EQ(Pawn(0, 2)->numberOfStepsAlreadyMoved, 6);
    EXPECT_TRUE(Pawn(0, 3)->inHome);
}

struct NextCase {
    const char* name;
    int first; // the first number of the player's queue
};
RUVI_CASE_PRINTS_NAME(NextCase)

class ManiaNext : public BoardTest, public ::testing::WithParamInterface<NextCase> {};

// The script below gives seat 0 the wanted first number and shifts each bot's by its seat. With a
// six, seat 0 starts at (5 + 0) % 6 + 1 = 6 and seat 1 at 6 % 6 + 1 = 1, so a number taken from
// the wrong queue would show.
TEST_P(ManiaNext, TakesTheQueuedNumberOnTheDieOfTheSeatOnTurn) {
    const int first = GetParam().first;
    // Set before the match starts, since the queues have to be there as soon as it has begun.
    GameManager::isMania = true;
    // Each bot's queue starts with another number than the player's.
    NextManiaQueues([first](int seat, int i) { return (first - 1 + seat + i) % 6 + 1; });
    StartMatch();
    const int before = Played("Sounds/DiceRollSound");
    ASSERT_EQ(Die(0)->diceQueue.size(), 44u);
    ASSERT_EQ(Die(0)->diceQueue[0], first);
    TapObject(*Find("Canvas/ManiaUI/NextButton"));
    eng->Step(0.6);
    EXPECT_EQ(Played("Sounds/DiceRollSound"), before + 1);
    EXPECT_EQ(Die(0)->numberGot, first);
    // The player has 22 moves: a three costs one and leaves 21, while a six leaves all 22.
    EXPECT_EQ(Die(0)->movesRemaining, first == 6 ? 22 : 21) << "a six is free";
    EXPECT_EQ(gm().maniaMovesTxt->text, std::to_string(Die(0)->movesRemaining));
    // A die that has not rolled still holds 0, so this shows that the button rolled only the die
    // of the seat on turn.
    for (int seat = 1; seat < 4; ++seat)
        EXPECT_EQ(Die(seat)->numberGot, 0) << "seat " << seat << " never rolled";
    EXPECT_TRUE(Logged("[DICE PANEL] Next button found and connected."));
}

INSTANTIATE_TEST_SUITE_P(FirstNumbers, ManiaNext,
                         ::testing::Values(NextCase{"ASix", 6}, NextCase{"AThree", 3}), CaseName{});

} // namespace
