// A walk the game server ordered: the pawn goes to the steps the server gives, square by square,
// and the rules' run of sixes (the one the server referees with) decides at its end whether the
// seat rolls again.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/path_point.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

using namespace engine;

Routine PlayerPiece::MoveSteps_Enum_For_RealPlayer(int numberToMove, int killingVal) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) co_return;
    const int seat = myTurnIndex;
    const int pawn = PawnIndex();
    // The server's word on the pawn's capture score and on who moves.
    if (!pathsParent) pathsParent = gameObject().engine().FindObjectOfType<PathObjectsParent>(true);
    killedScore = killingVal;
    if (gm->state.InPlay(seat)) gm->state.killedScore[seat][pawn] = killingVal;
    isServerMoveInProgress = false;
    lastMovingTurnIndex = seat;
    Log::Info(match_log::Format(
        "[MOVE] {0} MoveSteps_Enum_For_RealPlayer: currentPos={1}, targetPos={2}, turnIdx={3}, inHome={4}, "
        "pathsParent={5}",
        gameObject().name, numberOfStepsAlreadyMoved, numberToMove, seat, inHome,
        pathsParent ? "set" : "null"));
    if (!pathsParent) {
        Log::Error("[MOVE] FATAL ERROR: pathsParent is NULL for " + gameObject().name);
        co_return;
    }
    if (!inHome && numberOfStepsAlreadyMoved == numberToMove) {
        Log::Info(match_log::Format("[MOVE] {0} already at target position {1}. Skipping.", gameObject().name,
                                    numberToMove));
        co_return;
    }
    if (numberToMove < 1 || numberToMove > match_rules::WIN_STEPS) {
        Log::Warning(match_log::Format("[MOVE] {0}: target {1} is off the route; the order is dropped.",
                                       gameObject().name, numberToMove));
        co_return;
    }

    // The rules move the pawn; a target behind it (the order came after the pawn was sent home)
    // places it at once instead of walking backwards.
    const int die = gm->numOfStepsToMove;
    const match_rules::MoveEvents move =
        match_rules::ApplyOrderedMove(gm->state, seat, pawn, numberToMove, die);
    // The server's capture score already holds this move's captures: it stands, not the rules'
    // sum over it.
    if (gm->state.InPlay(seat)) gm->state.killedScore[seat][pawn] = killingVal;
    if (move.walked.empty()) {
        Log::Info(match_log::Format("[MOVE] {0} is placed at {1} without a walk.", gameObject().name,
                                    numberToMove));
        MovePawnsInstant(seat, numberToMove + 1);
        co_return;
    }
    MakeMoveStop();
    if (TriggerArea* area = Area()) area->SetEnabled(false);
    inHome = false;
    numOfStepsToMove = static_cast<int>(move.walked.size());
    numberOfStepsAlreadyMoved = numberToMove;
    walking_ = true;
    struct WalkEnds {
        PlayerPiece* pawn;
        ~WalkEnds() { pawn->walking_ = false; }
    } walkEnds{this};
    if (!move.captures.empty()) {
        killedOne = true;
        if (SceneObject* home = Home()) home->SetAsLastSibling();
    }

    // Square by square, on the seat's route in the online colour order.
    const auto* route = pathsParent->RouteOfOnlineSeat(seat);
    Engine& e = gameObject().engine();
    for (const int i : move.walked) {
        if (!route || i < 0 || i >= static_cast<int>(route->size())) break;
        PathPoint* square = (*route)[static_cast<size_t>(i)].get();
        if (!square) continue;
        const bool lastTile = i == move.walked.back();
        SceneObject* footstep = LeaveFootstep();
        StepOnto(*square, true, lastTile, true);
        if (MeetSquare(*square, i, lastTile && move.reachedWin, false)) {
            if (footstep) e.Destroy(footstep);
            co_return;
        }
        co_await Wait(0.1);
        if (footstep) e.Destroy(footstep);
        gm = GameManager::gm.get();
        if (!gm) co_return;
    }
    StandWhereTheRulesSay(move);
    co_await Wait(0.1);
    walking_ = false;
    gm = GameManager::gm.get();
    if (!gm) co_return;

    // Sixes and extra rolls: the rules have counted the run; the board shows their count.
    gm->consecutiveSixCount = gm->state.sixesInRow;
    const bool local = !GameManager::AgainstRealPlayers() || seat == GameManager::LocalSeat();
    const bool earned = !move.captures.empty() || move.reachedWin;
    if (die == 6)
        Log::Info(match_log::Format("[TRIPLE-6] Consecutive 6 count: {0}",
                                    move.thirdSix ? 3 : gm->consecutiveSixCount));
    if (move.thirdSix) {
        Log::Info("[TRIPLE-6] 3 consecutive sixes! Auto-passing turn to opponent.");
        if (local && rollingDice) rollingDice->SetDefaultImageDice();
        if (!GameManager::AgainstRealPlayers())
            gm->changeTurn();
        else
            Log::Info("[TRIPLE-6] Online mode \u2014 server will manage next turn.");
    } else if (!move.anotherRoll) {
        if (local && rollingDice) rollingDice->SetDefaultImageDice();
        if (GameManager::AgainstRealPlayers()) {
            Log::Info("[PAWN] " + gameObject().name +
                      " move complete. Server manages turn in online mode \u2014 no skip-turn sent.");
        } else {
            gm->changeTurn();
        }
    } else if (local && rollingDice) {
        if (earned) rollingDice->MarkNextMoveBonus();
        rollingDice->canTurnAgain();
    }
    killedOne = false;
}
