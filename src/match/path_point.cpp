#include "match/path_point.h"

#include "match/game_manager.h"
#include "match/player_piece.h"
#include "match/rules/moves.h"

#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// Where each of n pawns on one ring square sits, around the place it arrived (local units).
// With five the fifth takes the second's place; with six or more nobody moves.
Vec2 StackOffset(size_t n, size_t i) {
    static const Vec2 TWO[] = {{-14, 0}, {14, 0}};
    static const Vec2 THREE[] = {{0, 7.7f}, {-14, -7}, {14, -7}};
    static const Vec2 FOUR_FIVE[] = {{-14, 7.7f}, {14, 7.7f}, {-14, -7}, {14, -7}, {14, 7.7f}};
    if (n == 2) return TWO[i];
    if (n == 3) return THREE[i];
    return FOUR_FIVE[i];
}

// Pawns are on squares when their areas touch; only a pawn's own component says it is one.
PlayerPiece* PawnOf(TriggerArea& area) {
    return area.gameObject().GetComponent<PlayerPiece>();
}

} // namespace

void PathPoint::OnTriggerEnter(TriggerArea& other) {
    if (PlayerPiece* pawn = PawnOf(other)) PawnArrived(*pawn);
}

void PathPoint::OnTriggerExit(TriggerArea& other) {
    if (PlayerPiece* pawn = PawnOf(other)) PawnLeft(*pawn);
}

int PathPoint::IndexOf(const PlayerPiece* pawn) const {
    for (size_t i = 0; i < multipleObjects.size(); ++i)
        if (multipleObjects[i].get() == pawn) return static_cast<int>(i);
    return -1;
}

void PathPoint::AddUpdate(PlayerPiece* pawn) {
    if (!pawn || IndexOf(pawn) >= 0) return;
    multipleObjects.emplace_back(pawn);
    vector3s.emplace_back(pawn->gameObject().LocalPosition());
}

void PathPoint::RemoveUpdate(PlayerPiece* pawn) {
    const int i = IndexOf(pawn);
    if (i < 0) return;
    multipleObjects.erase(multipleObjects.begin() + i);
    vector3s.erase(vector3s.begin() + i);
}

void PathPoint::PawnArrived(PlayerPiece& pawn) {
    // Only ring squares stack.
    if (!isCommonPoint) return;
    // A newcomer is listed where it arrived; on a safe square online it sparkles.
    if (IndexOf(&pawn) < 0) {
        if (GameManager::onlineMultiPlay && isSafeSpot && safeParticle) {
            Engine& e = gameObject().engine();
            if (SceneObject* fx = e.Instantiate(safeParticle.get(), e.Find("Canvas"))) {
                fx->SetActive(true);
                fx->SetPosition(gameObject().Position());
                e.Destroy(fx, 0.8);
            }
        }
        AddUpdate(&pawn);
    }
    // Lay the pawns out by their count.
    const size_t n = multipleObjects.size();
    if (n >= 2 && n <= 5) Spread(n);
    UpdateProtection();
}

void PathPoint::UpdateProtection() {
    // The pawns here show whether the rules would let them be captured where they stand (on
    // an unsafe square with no partner of their colour).
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    for (auto& ref : multipleObjects)
        if (PlayerPiece* p = ref.get())
            p->cannotKill = !match_rules::Capturable(gm->state, p->myTurnIndex, p->PawnIndex());
}

void PathPoint::PawnLeft(PlayerPiece& pawn) {
    if (!isCommonPoint) return;
    const int i = IndexOf(&pawn);
    if (i >= 0) {
        pawn.gameObject().SetLocalScale(1.0f);
        pawn.beforeAnimationScale = {1, 1, 1};
        RemoveUpdate(&pawn);
    }
    const size_t n = multipleObjects.size();
    if (n >= 2 && n <= 4) {
        Spread(n);
    } else {
        for (size_t k = 0; k < n; ++k) {
            PlayerPiece* p = multipleObjects[k].get();
            if (!p) continue;
            p->gameObject().SetLocalPosition(vector3s[k]);
            p->gameObject().SetLocalScale(1.0f);
            p->beforeAnimationScale = {1, 1, 1};
        }
    }
    UpdateProtection();
}

void PathPoint::Spread(size_t n) {
    for (size_t k = 0; k < n; ++k) {
        PlayerPiece* p = multipleObjects[k].get();
        if (!p) continue;
        SceneObject& o = p->gameObject();
        o.SetLocalPosition(vector3s[k]);
        o.SetLocalScale(0.7f);
        p->beforeAnimationScale = {0.7f, 0.7f, 1};
        o.SetLocalPosition(Vec2(vector3s[k]) + StackOffset(n, k));
    }
}

void PathPoint::Describe(nlohmann::json& out) const {
    out["pathNum"] = pathNum;
    if (isSafeSpot) out["isSafeSpot"] = true;
    if (isWinSpot) out["isWinSpot"] = true;
    if (!multipleObjects.empty()) out["pawns"] = multipleObjects.size();
}

// ---------------------------------------------------------------- routes

void PathObjectsParent::Awake() {
    for (size_t i = 0; i < commonPoints.size(); ++i)
        if (commonPoints[i]) commonPoints[i]->pathNum = static_cast<int>(i);
}

const std::vector<Ref<PathPoint>>* PathObjectsParent::RouteOfOnlineSeat(int seat) const {
    switch (seat) {
    case 0:
        return &yellowPathPoints;
    case 1:
        return &bluePathPoints;
    case 2:
        return &redPathPoints;
    case 3:
        return &greenPathPoints;
    default:
        return nullptr;
    }
}

const std::vector<Ref<PathPoint>>* PathObjectsParent::RouteOfSeat(int seat) const {
    if (seat < 0 || seat > 3) return nullptr;
    switch (GameManager::ColourOfSeat(seat)) {
    case PawnColour::Yellow:
        return &yellowPathPoints;
    case PawnColour::Blue:
        return &bluePathPoints;
    case PawnColour::Red:
        return &redPathPoints;
    case PawnColour::Green:
        return &greenPathPoints;
    }
    return nullptr;
}

PathPoint* PathObjectsParent::RingSquare(int ring) const {
    if (ring < 0 || ring >= static_cast<int>(commonPoints.size())) return nullptr;
    return commonPoints[static_cast<size_t>(ring)].get();
}
