// The board under the game server's orders: turns, reported rolls, walks, snapshots and lives.
#include "recording_link.h"

#include <algorithm>

namespace {

using ruvi_test::At;
using ruvi_test::OnlineBoard;

class ServerOrders : public OnlineBoard {
public:
    // The server reports a roll of `id` and, for the local player, waits for it to land.
    void ServerRolls(const char* id, int n) {
        gm().numOfStepsToMove = n;
        gm().NetworkDiceRoll(id, n);
        eng->Step(0.6);
    }
    // The server walks a seat's pawn to `steps`, with the number `die`, and the walk ends.
    void ServerWalks(int seat, int pawn, int steps, int die, int killing = 0) {
        gm().numOfStepsToMove = die;
        Pawn(seat, pawn)->StartRoutine(Pawn(seat, pawn)->MoveSteps_Enum_For_RealPlayer(steps, killing));
        ASSERT_TRUE(StepUntil([&] { return Pawn(seat, pawn)->IsStill(); }, 10));
        eng->Step(0.2);
    }
    bool Sent(const std::string& frame) const {
        return std::find(link.events.begin(), link.events.end(), frame) != link.events.end();
    }
};

// The own roll offers the pawns it allows, and a turn change withdraws the offer: a tap then
// sends nothing. A roll whose turn passed during its half second offers nothing at all.
TEST_F(ServerOrders, AnOfferEndsWithItsTurn) {
    StartMatch();
    gm().ChangeTurnRealPlayer("me");
    ServerRolls("me", 4);
    ASSERT_TRUE(Pawn(0, 0)->moveNow);
    gm().ChangeTurnRealPlayer("them");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Pawn(0, i)->moveNow) << "pawn " << i;
    gm().ChangeTurnRealPlayer("me");
    TapPawn(0, 0);
    EXPECT_TRUE(link.pawns.empty()) << "last turn's number moved a pawn";

    gm().numOfStepsToMove = 5;
    gm().NetworkDiceRoll("me", 5);
    eng->Step(0.2);
    gm().ChangeTurnRealPlayer("them");
    eng->Step(0.5);
    EXPECT_FALSE(Pawn(0, 0)->moveNow);
    EXPECT_TRUE(Logged("[HandleDiceRollFromBridge] Stale roll display aborted: turn generation"));
}

// A walk the server orders goes square by square to the position it gives; the same order again
// does nothing, and an order behind the pawn places it without walking.
TEST_F(ServerOrders, AWalkGoesWhereTheServerSays) {
    StartMatch();
    gm().ChangeTurnRealPlayer("them");
    ServerWalks(2, 0, 5, 4);
    EXPECT_EQ(Pawn(2, 0)->numberOfStepsAlreadyMoved, 5);
    EXPECT_EQ(gm().state.steps[2][0], 5);
    EXPECT_EQ(At(Pawn(2, 0)), At(RouteSquare(2, 4)));
    EXPECT_EQ(gm().ScoreLabel(2)->text, "5");
    ServerWalks(2, 0, 5, 4);
    EXPECT_TRUE(Logged("[MOVE] RedPawn0 already at target position 5. Skipping."));
    ServerWalks(2, 0, 3, 4);
    EXPECT_EQ(gm().state.steps[2][0], 3);
    EXPECT_EQ(At(Pawn(2, 0)), At(RouteSquare(2, 2)));
}

// The local player's pawn that the server walks onto a lone opponent captures it: the victim
// goes home in the rules and on the board, and both are reported.
TEST_F(ServerOrders, TheOwnCaptureIsReported) {
    StartMatch();
    Place(2, 0, 31); // ring 4
    Place(0, 0, 2);
    gm().ChangeTurnRealPlayer("me");
    ServerWalks(0, 0, 5, 3);
    EXPECT_EQ(gm().state.steps[2][0], 0);
    ASSERT_TRUE(StepUntil([&] { return Pawn(2, 0)->inHome && Pawn(2, 0)->IsStill(); }, 5));
    EXPECT_TRUE(Sent("update-killpawns"));
    ASSERT_FALSE(link.pawns.empty());
    EXPECT_EQ(link.pawns.back().newPosition, 6);
    EXPECT_TRUE(Die(0)->canDiceRoll) << "a capture rolls again";
}

// Sixes the server walks count up; the third passes the turn back to the server.
TEST_F(ServerOrders, ThreeSixesEndTheExtraRolls) {
    StartMatch();
    gm().ChangeTurnRealPlayer("me");
    ServerWalks(0, 0, 7, 6);
    EXPECT_EQ(gm().consecutiveSixCount, 1);
    EXPECT_TRUE(Die(0)->canDiceRoll);
    ServerWalks(0, 0, 13, 6);
    ServerWalks(0, 0, 19, 6);
    EXPECT_TRUE(Logged("[TRIPLE-6] 3 consecutive sixes! Auto-passing turn to opponent."));
    EXPECT_EQ(gm().consecutiveSixCount, 0);
}

// The server announces the turn again after every six; the count goes on across those
// announcements, so the third six offers nothing and the turn passes, as the server's rules
// have it. Another seat's turn starts the count again.
TEST_F(ServerOrders, SixesCountOnAcrossTheTurnsTheServerAnnouncesAgain) {
    StartMatch();
    for (int steps : {7, 13}) {
        gm().ChangeTurnRealPlayer("me");
        ServerRolls("me", 6);
        ServerWalks(0, 0, steps, 6);
    }
    EXPECT_EQ(gm().state.sixesInRow, 2);
    gm().ChangeTurnRealPlayer("me");
    EXPECT_EQ(gm().state.sixesInRow, 2);
    ServerRolls("me", 6);
    EXPECT_FALSE(Pawn(0, 0)->moveNow) << "a third six was offered";
    eng->Step(1.0);
    EXPECT_TRUE(Sent("skip-turn"));
    gm().ChangeTurnRealPlayer("them");
    EXPECT_EQ(gm().state.sixesInRow, 0);
}

// A snapshot of a running match places every pawn with its capture score, a pawn on its win
// square counts its bonus and ends nothing, and the lives show as the server counts them.
TEST_F(ServerOrders, ASnapshotShowsTheMatchAsItStands) {
    StartMatch();
    gm().SyncMidGame(2, 0, {58, 12, 1, 0}, {0, 9, 0, 0});
    EXPECT_TRUE(Pawn(2, 0)->inWin);
    EXPECT_EQ(Pawn(2, 1)->numberOfStepsAlreadyMoved, 11);
    EXPECT_TRUE(Pawn(2, 2)->inHome);
    EXPECT_EQ(gm().SeatScore(2), 57 + 50 + 11 + 9);
    EXPECT_EQ(gm().ScoreLabel(2)->text, "127");
    EXPECT_FALSE(GameManager::gameEnd) << "a snapshot is no win";
    gm().SyncPlayerLives(2, 1);
    EXPECT_EQ(gm().state.lives[2], 1);
    int active = 0;
    for (size_t k = 0; k < gm().HeartsOf(2)->ChildCount(); ++k)
        active += gm().HeartsOf(2)->GetChild(k)->activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 1);
}

// One-pawn mode: the snapshot places pawn 0 and keeps the others off the board.
TEST_F(ServerOrders, AOnePawnSnapshotPlacesPawnZero) {
    GameManager::ApplyModeString("onetoken");
    StartMatch();
    gm().SyncMidGame(2, 0, {20, 30, 0, 0});
    EXPECT_EQ(Pawn(2, 0)->numberOfStepsAlreadyMoved, 19);
    EXPECT_FALSE(Pawn(2, 1)->gameObject().activeSelf());
    EXPECT_EQ(gm().state.steps[2][1], 0);
}

// An opponent's walk counts its sixes by the opponent's own roll, not by the number the device
// rolled last: the board's run of sixes stays the referee's for every seat.
TEST_F(ServerOrders, AnOpponentsWalkCountsItsOwnRoll) {
    StartMatch();
    gm().ChangeTurnRealPlayer("me");
    ServerRolls("me", 3);
    gm().ChangeTurnRealPlayer("them");
    struct Step {
        int die, steps, run;
    };
    for (const Step& s : {Step{6, 7, 1}, Step{6, 13, 2}, Step{2, 15, 0}}) {
        gm().ChangeTurnRealPlayer("them");
        gm().NetworkDiceRoll("them", s.die);
        eng->Step(0.6);
        Pawn(2, 0)->StartRoutine(Pawn(2, 0)->MoveSteps_Enum_For_RealPlayer(s.steps, 0));
        ASSERT_TRUE(StepUntil([&] { return Pawn(2, 0)->IsStill(); }, 10));
        EXPECT_EQ(gm().state.sixesInRow, s.run) << "after a " << s.die;
        EXPECT_EQ(gm().consecutiveSixCount, s.run);
    }
}

// An opponent's roll shows on the opponent's die and stays there.
TEST_F(ServerOrders, AnOpponentsRollStaysOnItsDie) {
    StartMatch();
    gm().ChangeTurnRealPlayer("them");
    ServerRolls("them", 5);
    EXPECT_EQ(Die(2)->numberGot, 5);
    EXPECT_TRUE(Die(2)->isShowingOpponentResult);
    Die(2)->SetDefaultImageDice();
    EXPECT_TRUE(Die(2)->Child(0)->activeSelf()) << "the result stays shown";
    gm().NetworkDiceRoll("them", 9);
    EXPECT_TRUE(Logged("NetworkDiceRoll: roll 9 of them ignored"));
}

// In Mania the server's capture score is the pawn's score: it already holds the capture of the
// move it reports, so the board neither adds that capture again nor reports a sum of its own.
TEST_F(ServerOrders, AManiaCaptureKeepsTheServersScore) {
    GameManager::ApplyModeString("mania");
    StartMatch();
    Place(2, 0, 31); // ring 4, alone and unsafe
    Place(0, 0, 2);
    gm().state.killedScore[0][0] = 20; // an earlier capture
    Pawn(0, 0)->killedScore = 20;
    gm().ChangeTurnRealPlayer("me");
    ServerWalks(0, 0, 5, 3, 20 + 31);
    EXPECT_EQ(gm().state.steps[2][0], 0);
    EXPECT_EQ(gm().state.killedScore[0][0], 51);
    EXPECT_EQ(Pawn(0, 0)->killedScore, 51);
    EXPECT_EQ(gm().SeatScore(0), 5 + 51);
    ASSERT_FALSE(link.pawns.empty());
    EXPECT_EQ(link.pawns.back().killingValue, 51) << "the capture is reported with the server's score";
    EXPECT_TRUE(match_rules::IsReachable(gm().state));
}

// A roll the server could not have made (0 or 7) reaches the board only if the frame reader let
// it through; the board drops it on its own: no face, no offer, no skip, nothing in the state.
TEST_F(ServerOrders, ARollOffTheDieChangesNothing) {
    StartMatch();
    Place(0, 1, 20);
    gm().ChangeTurnRealPlayer("me");
    ASSERT_TRUE(Die(0)->canDiceRoll);
    struct Seen {
        int numberGot;
        bool canDiceRoll, showingOpponent, holderShown;
        engine::SpritePtr face;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [&](int seat) {
        RollingDice* d = Die(seat);
        return Seen{d->numberGot, d->canDiceRoll, d->isShowingOpponentResult,
                    d->Child(0) && d->Child(0)->activeSelf(),
                    d->numberedSpriteHolder ? d->numberedSpriteHolder->sprite : nullptr};
    };
    // The clocks run on while the test waits; everything else must stay as it was.
    auto withoutClocks = [](match_rules::MatchState s) {
        s.matchClock = s.turnTimeLeft = 0;
        s.turnTimerSeat = -1;
        return s;
    };
    const match_rules::MatchState state = withoutClocks(gm().state);
    const Seen mine = seen(0), theirs = seen(2);
    const int steps = gm().numOfStepsToMove;
    for (const char* who : {"me", "them"})
        for (int n : {0, 7}) {
            SCOPED_TRACE(std::string(who) + " rolled " + std::to_string(n));
            gm().NetworkDiceRoll(who, n);
            eng->Step(1.5);
            EXPECT_TRUE(seen(0) == mine);
            EXPECT_TRUE(seen(2) == theirs);
            for (int i = 0; i < 4; ++i)
                EXPECT_FALSE(Pawn(0, i)->moveNow) << "pawn " << i;
            EXPECT_EQ(gm().numOfStepsToMove, steps);
            EXPECT_TRUE(withoutClocks(gm().state) == state);
            EXPECT_TRUE(link.events.empty()) << link.events.front();
            EXPECT_TRUE(link.pawns.empty());
        }
    // The die still takes the server's next real number.
    ServerRolls("me", 4);
    EXPECT_TRUE(Pawn(0, 1)->moveNow);
}

} // namespace
