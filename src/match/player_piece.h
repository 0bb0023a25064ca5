// A pawn: its state on the route, the local player's move (a walk square by square, or the move
// request to the game server), what each square does to it on the way, the end of a move, and
// captures with the captured pawn's walk back home.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/core/trigger.h"
#include "engine/ui/ui.h"
#include "match/rules/moves.h"

#include <string>
#include <vector>

class PathObjectsParent;
class PathPoint;
class RollingDice;

class PlayerPiece : public engine::Component {
public:
    const char* TypeName() const override { return "PlayerPiece"; }

    int myTurnIndex = 0;
    bool inHome = true;
    bool inWin = false;
    bool moveNow = false;
    bool cannotKill = false;
    bool killedOne = false;
    int numOfStepsToMove = 0;
    int numberOfStepsAlreadyMoved = 0;
    int commonPointNum = -1;
    engine::Ref<PathObjectsParent> pathsParent;
    engine::Ref<RollingDice> rollingDice;
    engine::Vec3 initPosition;
    engine::Vec3 beforeAnimationScale{1, 1, 1};
    engine::Ref<engine::SceneObject> ghostSteps;
    engine::Ref<engine::SceneObject> bombObject;
    int killedScore = 0;
    bool isBeingKilled = false;

    // Shared by all pawns.
    static inline int lastMovingTurnIndex = -1;
    static inline bool isServerMoveInProgress = false;

    // ---- scene references of the look ----
    engine::Ref<engine::Animator> liftMotion;     // the preset motion of an offered pawn
    engine::Ref<engine::SceneObject> ghostParent; // where footstep markers go (under the pawns)

    void Awake() override;
    void Describe(nlohmann::json& out) const override;
    bool WantsPointer() const override { return true; }
    void OnPointerClick(const engine::PointerEvent& e) override;
    void OnTriggerEnter(engine::TriggerArea& other) override;

    // ---- moves ----
    void MakeMove(const char* caller = "PlayerPiece.MakeMove");
    void MakeMoveStop();
    int GetStepsAlreadyMoved() const { return numberOfStepsAlreadyMoved; }
    // Standing on its square: not walking and not being sent home. Only such a pawn can be
    // offered, or its steps would be counted from a square it is about to leave.
    bool IsStill() const { return !walking_ && !isBeingKilled; }
    static int GetPathLengthForTurnIndex(int seat);
    // Offered for the current roll: selection marker, lift, resting scale recorded.
    void Offer(bool showMarker);
    int PawnIndex() const;
    engine::TriggerArea* Area() const;
    engine::SceneObject* Home() const { return gameObject().Parent(); }
    const std::vector<engine::Ref<PathPoint>>* Route() const;

    // ---- bots ----
    void MakeMoveBot(int colorPath);

    // ---- captures and effects ----
    engine::Routine killGoti();
    void StartKillGoti();
    engine::Routine spawnBomb();
    void tileAnimation(PathPoint* tile, bool kill, bool lastTile);

    // ---- instant placement (start of a tournament, online sync) ----
    void MovePawnsInstant(int pawnColor, int absoluteStep);

    // ---- walks the game server orders ----
    // Walks to `numberToMove` steps (an online position - 1) with the capture score the server
    // gives the pawn.
    engine::Routine MoveSteps_Enum_For_RealPlayer(int numberToMove, int killingVal);

private:
    engine::Routine MoveSteps(bool bot);
    // The pieces of a walk, the device's and the server's alike: a footstep marker where the
    // pawn stands, one square stepped onto (flashed when `flash`), the win square reached (true
    // when that won the match), and the pawn standing where a move ended with what it captured
    // sent home.
    engine::SceneObject* LeaveFootstep();
    void StepOnto(PathPoint& square, bool flash, bool lastTile, bool vibrate);
    bool ReachWinSquare(int routeIndex, bool bot);
    // What a square stepped onto does to the pawn: a safe one protects it, the win square brings
    // it home (true when that won the match), any other leaves it open to capture.
    bool MeetSquare(PathPoint& square, int routeIndex, bool reachesWin, bool bot);
    void StandWhereTheRulesSay(const match_rules::MoveEvents& move);
    void EndOfMove(bool bot);
    void GrantAnotherRoll();
    void StepVisual();
    void ShowOffered(bool on);
    void Capture(PlayerPiece& other);
    int rolledNumber_ = 0; // the die's number for the current move
    bool walking_ = false;
};

// The four colour kinds add nothing; they name what a pawn is in the scene.
class YellowPlayerPiece : public PlayerPiece {
public:
    const char* TypeName() const override { return "YellowPlayerPiece"; }
};
class BluePlayerPiece : public PlayerPiece {
public:
    const char* TypeName() const override { return "BluePlayerPiece"; }
};
class RedPlayerPiece : public PlayerPiece {
public:
    const char* TypeName() const override { return "RedPlayerPiece"; }
};
class GreenPlayerPiece : public PlayerPiece {
public:
    const char* TypeName() const override { return "GreenPlayerPiece"; }
};
