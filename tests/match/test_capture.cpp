// Captures: a lone pawn of another colour on an unsafe ring square goes home square by square
// and the capturer rolls again; safe squares and pairs of one colour protect.
#include "board_fixture.h"

#include "engine/io/log.h"
#include "match_screen/ui_manager.h"

namespace {

using ruvi_test::BoardTest;

using ruvi_test::At;

class Capture : public BoardTest {
public:
    // Runs frames until `line` is logged; false when it never is.
    bool StepUntilLogged(const char* line, double limit = 5) {
        for (double t = 0; t < limit; t += 1.0 / 60) {
            if (Logged(line)) return true;
            eng->StepFrames(1);
        }
        return Logged(line);
    }
    engine::SceneObject* Flash(int ring) { return Ring(ring)->gameObject().GetChild(1); }
};

TEST_F(Capture, ALonePawnOnAnUnsafeSquareGoesHomeAndTheCapturerRollsAgain) {
    StartMatch();
    Place(1, 0, 8);  // blue, on ring 20
    Place(0, 0, 18); // yellow, three squares behind it
    ASSERT_EQ(Ring(20)->multipleObjects.size(), 1u);
    Die(0)->diceMaxRoll = 2;
    Roll(0, 3);
    TapPawn(0, 0);
    ASSERT_TRUE(StepUntilLogged("Bot Killed"));
    EXPECT_EQ(Played("Sounds/killsound"), 2) << "the capture and the walk home";
    EXPECT_EQ(Die(0)->diceMaxRoll, 0) << "a capture starts the count of sixes again";
    EXPECT_EQ(Flash(20)->LocalScale(), (engine::Vec2{1.2f, 1.2f})) << "the capture square flashes red";
    // The kill message, online, for one second.
    engine::Text* toast = UIManager::uiManager->dialogueMaker.get();
    EXPECT_TRUE(toast->gameObject().activeSelf());
    EXPECT_EQ(toast->text, gm().SeatName(0) + " killed " + gm().SeatName(1));

    // Back home along its route, one square each 0.05 s after a short pause.
    PlayerPiece* blue = Pawn(1, 0);
    eng->Step(0.2 + 0.025);
    for (int i = 7; i >= 0; --i) {
        EXPECT_EQ(At(blue), At(RouteSquare(1, i))) << i;
        eng->Step(0.05);
    }
    eng->Step(0.05);
    EXPECT_TRUE(blue->inHome);
    EXPECT_EQ(blue->numberOfStepsAlreadyMoved, 0);
    EXPECT_EQ(blue->gameObject().LocalPosition(), engine::Vec2(blue->initPosition));
    EXPECT_EQ(gm().ScoreLabel(1)->text, "0");

    PlayerPiece* yellow = Pawn(0, 0);
    EXPECT_EQ(yellow->numberOfStepsAlreadyMoved, 21);
    EXPECT_EQ(gm().currentTurnIndex, 0);
    EXPECT_TRUE(Die(0)->canDiceRoll) << "a capture rolls again";
    EXPECT_EQ(yellow->gameObject().LocalScale(), (engine::Vec2{1, 1})) << "alone on its square again";
    eng->Step(0.35);
    EXPECT_FALSE(toast->gameObject().activeSelf());
}

TEST_F(Capture, NobodyIsCapturedOnASafeSquare) {
    StartMatch();
    Place(1, 0, 9);  // blue, on ring 21: eight after blue's start
    Place(0, 0, 19); // yellow on ring 18
    ASSERT_TRUE(Ring(21)->isSafeSpot);
    Roll(0, 3);
    TapPawn(0, 0);
    eng->Step(0.6);
    EXPECT_FALSE(Logged("Bot Killed"));
    EXPECT_FALSE(Pawn(1, 0)->inHome);
    EXPECT_EQ(Ring(21)->multipleObjects.size(), 2u);
    EXPECT_EQ(Pawn(1, 0)->gameObject().LocalScale(), (engine::Vec2{0.7f, 0.7f}));
    EXPECT_EQ(Pawn(0, 0)->gameObject().LocalScale(), (engine::Vec2{0.7f, 0.7f}));
    EXPECT_EQ(gm().currentTurnIndex, 1) << "no capture, no six: the turn passes";
}

TEST_F(Capture, TwoPawnsOfOneColourCannotBeCaptured) {
    StartMatch();
    Place(1, 0, 8);
    Place(1, 1, 8); // a blue pair on ring 20
    Place(0, 0, 18);
    Roll(0, 3);
    TapPawn(0, 0);
    eng->Step(0.6);
    EXPECT_FALSE(Logged("Bot Killed"));
    EXPECT_FALSE(Pawn(1, 0)->inHome);
    EXPECT_FALSE(Pawn(1, 1)->inHome);
    EXPECT_EQ(Ring(20)->multipleObjects.size(), 3u);
    EXPECT_EQ(Flash(20)->LocalScale(), (engine::Vec2{1.1f, 1.1f})) << "an ordinary step's flash";
}

// The ring wraps at 52: a bot's pawn on ring 49 that rolls 4 lands on ring 1 and captures there,
// and the capture was seen coming (the red flash on ring 1).
TEST_F(Capture, ACaptureAcrossTheEndOfTheRing) {
    StartMatch();
    Place(1, 0, 37); // blue on ring 49
    ASSERT_EQ(Pawn(1, 0)->commonPointNum, 49);
    NextRolls({1, 4}); // the player's roll, then the bot's
    TapDie(0);
    eng->Step(0.55);
    TapPawn(0, 0); // out onto ring 1
    eng->Step(0.4);
    ASSERT_EQ(Pawn(0, 0)->commonPointNum, 1);
    ASSERT_EQ(gm().currentTurnIndex, 1);
    ASSERT_TRUE(StepUntilLogged("Bot Killed"));
    EXPECT_EQ(Pawn(1, 0)->commonPointNum, 1);
    EXPECT_EQ(Flash(1)->LocalScale(), (engine::Vec2{1.2f, 1.2f}));
    EXPECT_EQ(Flash(2)->LocalScale(), (engine::Vec2{1, 1})) << "nobody walked onto ring 2";
    eng->Step(1.5);
    EXPECT_TRUE(Pawn(0, 0)->inHome);
}
} // namespace
