// The board's squares and routes. PathObjectsParent holds the ring of 52 common squares and the
// route of each colour; a PathPoint is one square: safe or not, the win square or not, on the
// ring or not, and the pawns standing on it, which it shrinks and spreads so all stay visible.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/trigger.h"

#include <vector>

class PlayerPiece;

class PathPoint : public engine::Component {
public:
    const char* TypeName() const override { return "PathPoint"; }

    bool isSafeSpot = false;
    bool isWinSpot = false;
    bool isCommonPoint = false;
    int pathNum = -1; // ring number; -1 off the ring
    engine::Ref<engine::SceneObject> safeParticle;
    std::vector<engine::Ref<PlayerPiece>> multipleObjects;
    std::vector<engine::Vec3> vector3s;

    void OnTriggerEnter(engine::TriggerArea& other) override;
    void OnTriggerExit(engine::TriggerArea& other) override;
    void Describe(nlohmann::json& out) const override;

    void AddUpdate(PlayerPiece* pawn);
    void RemoveUpdate(PlayerPiece* pawn);
    int IndexOf(const PlayerPiece* pawn) const;

private:
    void PawnArrived(PlayerPiece& pawn);
    void PawnLeft(PlayerPiece& pawn);
    void Spread(size_t count);
    void UpdateProtection();
};

class PathObjectsParent : public engine::Component {
public:
    const char* TypeName() const override { return "PathObjectsParent"; }

    std::vector<engine::Ref<PathPoint>> commonPoints;
    std::vector<engine::Ref<PathPoint>> redPathPoints, greenPathPoints, bluePathPoints, yellowPathPoints;

    // Ring numbering: ring square i gets pathNum i.
    void Awake() override;

    // The route of a seat: online 0 yellow, 1 blue, 2 red, 3 green; offline 1 green, 2 blue,
    // 3 red. Null for any other seat.
    const std::vector<engine::Ref<PathPoint>>* RouteOfSeat(int seat) const;
    // The route of a seat in the online colour order, whatever the board's mode.
    const std::vector<engine::Ref<PathPoint>>* RouteOfOnlineSeat(int seat) const;
    PathPoint* RingSquare(int ring) const;
};
