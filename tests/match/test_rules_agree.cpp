// The board and the match rules agree on a move: the same position and die leave every pawn on
// the same steps, capture the same pawns and keep or pass the turn alike; a bot offered the
// same pawns picks the same one; and the board under the game server's orders counts the run of
// sixes as the referee does.
#include "board_fixture.h"
#include "recording_link.h"

#include "match/rules/bot.h"
#include "match/rules/moves.h"
#include "match/rules/turns.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

using namespace match_rules;

struct Out {
    int seat;
    int pawn;
    int steps;
};

struct AgreeCase {
    const char* name;
    std::vector<Out> pawns;
    int pawn; // seat 0's pawn that moves
    int die;
};

void PrintTo(const AgreeCase& c, std::ostream* os) {
    *os << c.name;
}

// A match started on the board and in the rules, with the same pawns placed on both.
class Agreement : public ruvi_test::BoardTest, public testing::WithParamInterface<AgreeCase> {
public:
    MatchState StartWith(const std::vector<Out>& pawns) {
        StartMatch();
        MatchState s = NewMatch(GameManager::GameType, {.online = GameManager::onlineMultiPlay,
                                                        .bots = GameManager::playingWithBots});
        for (const Out& o : pawns) {
            Place(o.seat, o.pawn, o.steps);
            s.steps[o.seat][o.pawn] = o.steps;
        }
        return s;
    }
};

class BoardAndRules : public Agreement {};

TEST_P(BoardAndRules, AgreeOnTheMove) {
    const AgreeCase& c = GetParam();
    MatchState s = StartWith(c.pawns);
    const std::vector<int> movable = MovablePawns(s, 0, c.die);
    ASSERT_NE(std::find(movable.begin(), movable.end(), c.pawn), movable.end());
    const MoveEvents ev = ApplyMove(s, 0, c.pawn, c.die, Mover::Player);

    PlayerPiece* mover = Pawn(0, c.pawn);
    const int before = mover->numberOfStepsAlreadyMoved;
    Roll(0, c.die);
    TapPawn(0, c.pawn);
    auto still = [&] {
        for (int seat = 0; seat < SEATS; ++seat)
            for (int i = 0; i < PAWNS; ++i)
                if (s.InPlay(seat) && !Pawn(seat, i)->IsStill()) return false;
        return true;
    };
    ASSERT_TRUE(StepUntil([&] { return mover->numberOfStepsAlreadyMoved != before && still(); }, 10));
    for (int seat = 0; seat < SEATS; ++seat) {
        if (!s.InPlay(seat)) continue;
        for (int i = 0; i < PAWNS; ++i)
            EXPECT_EQ(Pawn(seat, i)->numberOfStepsAlreadyMoved, s.steps[seat][i])
                << "seat " << seat << " pawn " << i;
    }
    EXPECT_EQ(mover->inWin, ev.reachedWin);
    EXPECT_EQ(gm().currentTurnIndex == 0, ev.anotherRoll);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardAndRules,
    testing::Values(AgreeCase{"LeavingHome", {}, 0, 4}, AgreeCase{"LeavingHomeWithASix", {{0, 1, 10}}, 0, 6},
                    AgreeCase{"Capture", {{1, 0, 8}, {0, 0, 18}}, 0, 3},
                    AgreeCase{"PairProtects", {{1, 0, 8}, {1, 1, 8}, {0, 0, 18}, {0, 1, 2}}, 0, 3},
                    AgreeCase{"SafeSquareProtects", {{2, 0, 35}, {0, 0, 6}, {0, 1, 2}}, 0, 3},
                    AgreeCase{"TwoLoneVictims", {{1, 2, 44}, {2, 0, 31}, {0, 0, 3}, {0, 1, 20}}, 0, 2},
                    AgreeCase{"HomeColumnAfterRingFifty", {{2, 0, 26}, {0, 0, 50}, {0, 1, 2}}, 0, 2},
                    AgreeCase{"WinSquare", {{0, 0, 54}, {0, 1, 10}}, 0, 3},
                    AgreeCase{"NoCaptureNoSix", {{1, 0, 8}, {0, 0, 18}, {0, 1, 2}}, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

class BotAndRules : public Agreement {};

// The board's bot: the pawn it picks among those its die offered.
PlayerPiece* BoardBotChoice(const std::vector<PlayerPiece*>& movable, int die) {
    return RollingDice::GetSmartBotPawn(movable, die);
}

TEST_P(BotAndRules, OfferAndPickTheSamePawn) {
    const AgreeCase& c = GetParam();
    MatchState s = StartWith(c.pawns);
    const std::vector<PlayerPiece*> offered =
        Die(1)->OfferMovablePieces(PresentPieces(gm().GetPiecesForTurn(1)), c.die, false);
    const std::vector<int> movable = MovablePawns(s, 1, c.die);
    std::vector<int> offeredIndices;
    for (PlayerPiece* p : offered)
        offeredIndices.push_back(p->PawnIndex());
    ASSERT_EQ(offeredIndices, movable);
    PlayerPiece* chosen = BoardBotChoice(offered, c.die);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->PawnIndex(), BotPawnChoice(s, 1, c.die, movable));
    EXPECT_EQ(chosen->PawnIndex(), c.pawn) << "the case's own expectation";
}

// Seat 1 starts on ring 13; ring 21 (its steps 9) is safe. Seat 0's pawn with k steps stands on
// ring k - 1, seat 2's ring k + 25. Seat 0 is on turn: placed beside a lone pawn of another seat
// its pawn would capture it, so shared squares hold seats 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Table, BotAndRules,
    testing::Values(
        AgreeCase{"CaptureFirst", {{1, 0, 54}, {1, 1, 2}, {0, 0, 18}}, 1, 3},
        AgreeCase{"WinSquareBeforeSafeSquare", {{1, 0, 6}, {1, 1, 54}, {1, 2, 30}}, 1, 3},
        AgreeCase{"SafeSquareBeforeFurthest", {{1, 0, 6}, {1, 1, 40}}, 0, 3},
        AgreeCase{"FurthestAlong", {{1, 0, 10}, {1, 1, 30}}, 1, 2},
        AgreeCase{
            "LoneVictimBesideItsPartnerIsNoBotCapture", {{1, 0, 2}, {1, 1, 5}, {1, 2, 40}, {2, 0, 44}}, 2, 3},
        AgreeCase{"AllHome", {}, 0, 6},
        AgreeCase{"OvershootIsNotOffered", {{1, 0, 55}, {1, 1, 20}, {1, 2, 57}, {1, 3, 57}}, 1, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the run of sixes online

// One of seat 0's moves: the number the server rolls and the pawn the player taps.
struct RefereedRoll {
    int pawn;
    int die;
};

struct RefereedCase {
    const char* name;
    std::vector<Out> pawns;
    std::vector<RefereedRoll> rolls;
};

void PrintTo(const RefereedCase& c, std::ostream* os) {
    *os << c.name;
}

// The device as "me" on seat 0 against "them" on seat 2, played as the game server referees it:
// the referee's state moves by ApplyMove, and the board follows the server's frames.
class SixesUnderTheReferee : public ruvi_test::OnlineBoard, public testing::WithParamInterface<RefereedCase> {
public:
    MatchState referee = NewMatch(2, {.online = true});

    void Put(const std::vector<Out>& pawns) {
        for (const Out& o : pawns) {
            Place(o.seat, o.pawn, o.steps);
            referee.steps[o.seat][o.pawn] = o.steps;
        }
    }
    // What the board counts of the run, wherever it keeps a count, against the referee's.
    void ExpectTheRunOfTheReferee() {
        EXPECT_EQ(gm().state.sixesInRow, referee.sixesInRow);
        EXPECT_EQ(gm().consecutiveSixCount, referee.sixesInRow);
        EXPECT_EQ(Die(0)->diceMaxRoll, referee.sixesInRow);
        for (int seat : {0, 2})
            for (int i = 0; i < PAWNS; ++i)
                EXPECT_EQ(gm().state.steps[seat][i], referee.steps[seat][i])
                    << "seat " << seat << " pawn " << i;
    }
    std::vector<int> Offered() {
        std::vector<int> offered;
        for (int i = 0; i < PAWNS; ++i)
            if (Pawn(0, i)->moveNow) offered.push_back(i);
        return offered;
    }
};

TEST_P(SixesUnderTheReferee, TheBoardOffersWhatTheRefereeAllows) {
    const RefereedCase& c = GetParam();
    StartMatch();
    Put(c.pawns);
    for (size_t k = 0; k < c.rolls.size(); ++k) {
        const RefereedRoll& roll = c.rolls[k];
        SCOPED_TRACE("roll " + std::to_string(k) + ": " + std::to_string(roll.die));
        // "your-turn", "dice-roll": the board offers what the referee will accept.
        gm().ChangeTurnRealPlayer("me");
        ExpectTheRunOfTheReferee();
        const std::vector<int> allowed = MovablePawns(referee, 0, roll.die);
        gm().NetworkDiceRoll("me", roll.die);
        eng->Step(0.6);
        ASSERT_EQ(Offered(), allowed);
        if (allowed.empty()) {
            // A third six: the board passes the turn, and the referee passes it too.
            eng->Step(1.0);
            EXPECT_EQ(link.events.back(), "skip-turn");
            EndTurn(referee);
            gm().ChangeTurnRealPlayer("them");
            ExpectTheRunOfTheReferee();
            continue;
        }
        // The tap proposes where the referee's rules put the pawn; "pawns-updated" walks it there.
        const MoveEvents ev = ApplyMove(referee, 0, roll.pawn, roll.die, Mover::Player);
        const size_t sent = link.pawns.size();
        TapPawn(0, roll.pawn);
        ASSERT_EQ(link.pawns.size(), sent + 1);
        EXPECT_EQ(link.pawns.back().newPosition, referee.steps[0][roll.pawn] + 1);
        PlayerPiece* pawn = Pawn(0, roll.pawn);
        pawn->StartRoutine(pawn->MoveSteps_Enum_For_RealPlayer(referee.steps[0][roll.pawn],
                                                               referee.killedScore[0][roll.pawn]));
        ASSERT_TRUE(StepUntil(
            [&] {
                for (int seat : {0, 2})
                    for (int i = 0; i < PAWNS; ++i)
                        if (!Pawn(seat, i)->IsStill()) return false;
                return true;
            },
            10));
        eng->Step(0.2);
        EXPECT_EQ(Die(0)->canDiceRoll, ev.anotherRoll) << "the board rolls again where the referee does";
        if (!ev.anotherRoll) {
            EndTurn(referee);
            gm().ChangeTurnRealPlayer("them");
        }
        EXPECT_EQ(gm().state.sixesInRow, referee.sixesInRow);
        EXPECT_EQ(gm().consecutiveSixCount, referee.sixesInRow);
    }
}

// Seat 0's pawn 0 leaves home to ring 6 with a six and walks on six squares a time; seat 2's pawn
// with 33 steps stands on ring 6, unsafe; seat 0's pawn 1 with 54 steps is three from its win
// square.
INSTANTIATE_TEST_SUITE_P(
    Table, SixesUnderTheReferee,
    testing::Values(RefereedCase{"AThreeOntoTheWinSquareEndsTheRun",
                                 {{0, 1, 54}},
                                 {{0, 6}, {0, 6}, {1, 3}, {0, 6}, {0, 6}, {0, 6}}},
                    RefereedCase{"ACapturingSixEndsTheRun", {{2, 0, 33}}, {{0, 6}, {0, 6}, {0, 6}, {0, 6}}},
                    RefereedCase{"ThreeSixesAndTheTurnPasses", {}, {{0, 6}, {0, 6}, {0, 6}, {0, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
