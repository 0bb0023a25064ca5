// Placing a pawn at once on a square given by its online position (0 or 1 at home, p >= 2 on
// route index p - 2), for the start of a tournament and for the online layer's sync.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/path_point.h"
#include "match/player_piece.h"

#include <algorithm>

using namespace engine;

void PlayerPiece::MovePawnsInstant(int pawnColor, int absoluteStep) {
    // The rules hold the pawn where it is put; the rest shows it there.
    GameManager* gm = GameManager::gm.get();
    if (gm && gm->state.InPlay(myTurnIndex))
        gm->state.steps[myTurnIndex][PawnIndex()] =
            absoluteStep < 2 ? 0 : std::min(absoluteStep - 1, match_rules::WIN_STEPS);
    // No offer, no contacts while the pawn is placed.
    MakeMoveStop();
    TriggerArea* area = Area();
    if (area) area->SetEnabled(false);
    if (liftMotion) liftMotion->gameObject().SetLocalPosition({0, 0});

    // Home.
    if (absoluteStep < 2) {
        Log::Info(match_log::Format("[SYNC] Target step is {0}, moving to home base.", absoluteStep));
        gameObject().SetLocalPosition(initPosition);
        inHome = true;
        inWin = false;
        numberOfStepsAlreadyMoved = 0;
        commonPointNum = -1;
        if (area) area->SetEnabled(true);
        return;
    }

    // The square of the route, taken off the ring square the pawn was on.
    inHome = false;
    const auto* route = pathsParent ? pathsParent->RouteOfOnlineSeat(pawnColor) : nullptr;
    const int index = absoluteStep - 2;
    PathPoint* square = route && index < static_cast<int>(route->size())
                            ? (*route)[static_cast<size_t>(index)].get()
                            : nullptr;
    Vec2 target{0, 0};
    if (square) {
        if (pathsParent && commonPointNum >= 0)
            if (PathPoint* old = pathsParent->RingSquare(commonPointNum)) old->RemoveUpdate(this);
        target = square->gameObject().Position();
        gameObject().SetPosition(target);
        square->AddUpdate(this);
        PlayMatchSound(MatchSound::Pawn, true);
    }

    // It stands there, safe or not, with its steps.
    if (square)
        gameObject().SetPosition(target);
    else
        gameObject().SetLocalPosition(target);
    cannotKill = square && square->isSafeSpot;
    inWin = square && square->isWinSpot;
    numberOfStepsAlreadyMoved = std::min(absoluteStep - 1, match_rules::WIN_STEPS);
    if (gm) gm->updateScore(myTurnIndex);
    if (area) area->SetEnabled(true);
    isServerMoveInProgress = false;
}
