/*
 * Turns a tap on a pawn, or a direct call from the die, into a move. Offer opens a pawn for the
 * current roll by setting moveNow, and MakeMoveStop closes the offer for the whole group of pawns
 * under the same parent. MakeMove sits between them: it reads the rolled number from the game
 * manager, checks the turn and the offer, then either starts the walk on this device or sends the
 * target position to the server. Offer must come before MakeMove, which otherwise returns without
 * moving.
 */
#include "match/player_piece.h"

#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/path_point.h"
#include "match/rolling_dice.h"

#include <nlohmann/json.hpp>

using namespace engine;

void PlayerPiece::Awake() {
    // A reference that is already set is kept; the scene search is just the fallback.
    if (!pathsParent) pathsParent = gameObject().engine().FindObjectOfType<PathObjectsParent>(true);
    initPosition = gameObject().LocalPosition();
    Log::Info(match_log::Format("[INIT] {0} initPosition set to {1}", gameObject().name, initPosition));
}

void PlayerPiece::Describe(nlohmann::json& out) const {
    out["seat"] = myTurnIndex;
    out["steps"] = numberOfStepsAlreadyMoved;
    out["still"] = IsStill(); // not walking, not being sent home
    out["inHome"] = inHome;
    out["inWin"] = inWin;
    out["moveNow"] = moveNow;
    out["cannotKill"] = cannotKill;
    out["commonPointNum"] = commonPointNum;
}

TriggerArea* PlayerPiece::Area() const {
    return gameObject().GetComponent<TriggerArea>();
}

// The index counts among the children of Home(). Offer reorders the home object itself, not the
// pawns in it, so a pawn keeps its index.
int PlayerPiece::PawnIndex() const {
    return static_cast<int>(gameObject().SiblingIndex());
}

const std::vector<Ref<PathPoint>>* PlayerPiece::Route() const {
    return pathsParent ? pathsParent->RouteOfSeat(myTurnIndex) : nullptr;
}

// Gives 0 when no route is found, which MakeMove takes as an unknown length. It uses the online
// route of the seat, whereas Route() uses RouteOfSeat.
int PlayerPiece::GetPathLengthForTurnIndex(int seat) {
    GameManager* gm = GameManager::gm.get();
    PathObjectsParent* paths = gm ? gm->pathObjectsParent.get() : nullptr;
    if (!paths) paths = engine::FindObjectOfType<PathObjectsParent>(true);
    const auto* route = paths ? paths->RouteOfOnlineSeat(seat) : nullptr;
    return route ? static_cast<int>(route->size()) : 0;
}

// ---------------------------------------------------------------- taps and offers

void PlayerPiece::OnPointerClick(const PointerEvent&) {
    GameManager* gm = GameManager::gm.get();
    Log::Info(match_log::Format("[CLICK] Pawn {0} clicked! myTurnIndex={1}, currentTurn={2}, moveNow={3}",
                                gameObject().name, myTurnIndex, gm ? gm->currentTurnIndex : -1, moveNow));
    // A bot's pawns are the bot's to move, even in the moment between its roll and its move.
    if (GameManager::playingWithBots && myTurnIndex != 0) return;
    // No turn check is needed here, since MakeMove refuses a pawn that is not offered or not on
    // turn.
    MakeMove("PlayerPiece.OnPointerClick");
}

void PlayerPiece::Offer(bool showMarker) {
    moveNow = true;
    // Read before ShowOffered starts the lift, so that MakeMoveStop can put the resting scale
    // back.
    const Vec2 s = gameObject().LocalScale();
    beforeAnimationScale = {s.x, s.y, 1};
    if (!showMarker) return;
    ShowOffered(true);
    // An offered pawn is drawn over the others so that it can be seen and tapped.
    if (SceneObject* home = Home()) home->SetAsLastSibling();
}

void PlayerPiece::ShowOffered(bool on) {
    if (SceneObject* marker = gameObject().GetChild(0)) marker->SetActive(on);
    if (!liftMotion) return;
    if (on) {
        liftMotion->SetEnabled(true);
        liftMotion->Play("Lift");
    } else if (liftMotion->CurrentState() == "Lift") {
        // Stopping can leave the object partway through the lift, so its offset and scale are
        // reset by hand.
        liftMotion->Stop();
        liftMotion->gameObject().SetLocalPosition({0, 0});
        liftMotion->gameObject().SetLocalScale(1.0f);
    }
}

void PlayerPiece::MakeMoveStop() {
    SceneObject* home = Home();
    if (!home) return;
    for (const auto& child : home->Children()) {
        auto* p = child->GetComponent<PlayerPiece>();
        if (!p) continue;
        // Cleared for every sibling pawn, so once one is chosen the others can no longer move on
        // the same roll.
        p->moveNow = false;
        if (SceneObject* marker = child->GetChild(0)) marker->SetActive(false);
        if (p->liftMotion) {
            p->ShowOffered(false);
            child->SetLocalScale(Vec2(p->beforeAnimationScale.x, p->beforeAnimationScale.y));
        }
    }
}

// ---------------------------------------------------------------- the move

void PlayerPiece::MakeMove(const char* caller) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    // The number of this move.
    const int n = gm->numOfStepsToMove;
    numOfStepsToMove = n;
    Log::Info(
        match_log::Format("[MakeMove] {0} TRIGGERED: inHome={1}, steps={2}, diceValue={3}, moveNow={4}, "
                          "turnIdx={5}, currentTurn={6}",
                          gameObject().name, inHome, numberOfStepsAlreadyMoved, n, moveNow, myTurnIndex,
                          gm->currentTurnIndex) +
        "\nStack Trace: " + caller);

    // Only an offered pawn of the seat on turn moves.
    if (myTurnIndex != gm->currentTurnIndex || !moveNow) return;

    IMatchLink* link = IMatchLink::Current();
    const std::string own = link ? link->MySocketId() : std::string();
    // On the device: leaving home costs no number, the start square is the first of n + 1.
    if (!GameManager::AgainstRealPlayers() || !link || own.empty()) {
        // Kept before the count below may grow: a 3 from home makes numOfStepsToMove 4, while this
        // stays 3.
        rolledNumber_ = n;
        // A turn that is being played out cannot run out under the walk.
        if (GameManager::onlineMultiPlay) gm->stopCountdown();
        if (inHome) gm->numOfStepsToMove = n + 1;
        StartRoutine(MoveSteps(false));
        return;
    }

    // On the server: one request at a time; the pawn walks when the server reports the move.
    if (isServerMoveInProgress) {
        Log::Info("[MakeMove] " + gameObject().name + ": BLOCKED \u2014 server move already in progress.");
        return;
    }
    // The flag is shared by all pawns, so a request from one also holds back the others.
    isServerMoveInProgress = true;
    MakeMoveStop();
    const int length = GetPathLengthForTurnIndex(myTurnIndex);
    const int steps = numberOfStepsAlreadyMoved;
    int position = 0;
    bool reachedHome = false;
    if (inHome) {
        // An online position is the step count plus one. A 3 from home covers 4 squares, hence
        // position 5.
        position = n + 2;
        reachedHome = length > 0 && n + 1 >= length;
        Log::Info(match_log::Format("[MakeMove] {0}: ONLINE HOME EXIT \u2192 pos={1}, dice={2}, steps={3}",
                                    gameObject().name, position, n, steps));
    } else {
        position = steps + n + 1;
        // On a route of 20 squares, 17 steps and a 3 reach 20, so the flag is true and the
        // position sent is 21. An unknown length of 0 leaves it false.
        reachedHome = length > 0 && steps + n >= length;
        Log::Info(match_log::Format(
            "[MakeMove] {0}: BOARD MOVE \u2192 newPosition={1} (steps={2} + dice={3} + 1, reachedHome={4})",
            gameObject().name, position, steps, n, reachedHome));
    }
    link->EmitUpdatePawns(own, PawnIndex(), position, killedScore, n, reachedHome);
}
