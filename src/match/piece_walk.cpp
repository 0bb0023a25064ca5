// A pawn's walk on the device, square by square: the local player's walk and a bot's. Each step
// moves the pawn at once; the waits between steps give the pace. The pawn's trigger area is off
// while it walks, so it only meets squares and pawns where it stops.
#include "engine/io/log.h"
#include "match/board_layout.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/path_point.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

#include <algorithm>
#include <cctype>

using namespace engine;

namespace {

std::vector<PlayerPiece*> PiecesUnder(SceneObject* home) {
    std::vector<PlayerPiece*> out;
    if (!home) return out;
    for (const auto& child : home->Children())
        if (auto* p = child->GetComponent<PlayerPiece>()) out.push_back(p);
    return out;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

} // namespace

bool PlayerPiece::PredictCapture(int steps) const {
    // The square the walk ends on, by the pawn's own route: the ring wraps at 52 and a walk
    // that turns into the home column captures nobody.
    if (commonPointNum < 0) return false;
    const auto* route = Route();
    const int target = numberOfStepsAlreadyMoved + steps - 1;
    if (!route || target < 0 || target >= static_cast<int>(route->size())) return false;
    const PathPoint* square = (*route)[static_cast<size_t>(target)].get();
    if (!square || !square->isCommonPoint || square->isSafeSpot || square->multipleObjects.size() != 1)
        return false;
    const PlayerPiece* other = square->multipleObjects[0].get();
    return other && !other->cannotKill && other->gameObject().tag != gameObject().tag;
}

void PlayerPiece::StepVisual() {
    if (!liftMotion) return;
    liftMotion->SetEnabled(true);
    liftMotion->Play("Hop");
}

Routine PlayerPiece::MoveSteps(bool bot) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) co_return;
    // 1. The offer ends and the walk begins. The flag falls with the routine, also when the
    //    walk is cut short.
    ++walksStarted;
    walking_ = true;
    struct WalkEnds {
        PlayerPiece* pawn;
        ~WalkEnds() { pawn->walking_ = false; }
    } walkEnds{this};
    MakeMoveStop();
    if (TriggerArea* area = Area()) area->SetEnabled(false);
    numOfStepsToMove = gm->numOfStepsToMove;
    const int n = numOfStepsToMove;
    const int s = numberOfStepsAlreadyMoved;
    const auto* route = Route();
    if (!route) {
        Log::Error("[MOVE] No route for " + gameObject().name);
        if (TriggerArea* area = Area()) area->SetEnabled(true);
        co_return;
    }
    const bool online = GameManager::onlineMultiPlay;
    // Offline, a pawn leaving home steps straight onto the board.
    const bool plainExit = !online && !bot && inHome;
    Engine& e = gameObject().engine();

    // 2. Square by square.
    for (int i = s; i < s + n && i < static_cast<int>(route->size()); ++i) {
        PathPoint* square = (*route)[static_cast<size_t>(i)].get();
        if (!square) continue;
        const bool lastTile = i == s + n - 1;
        if (online && PredictCapture(n)) {
            killedOne = true;
            if (SceneObject* home = Home()) home->SetAsLastSibling();
        }
        SceneObject* footstep = nullptr;
        if (!plainExit && ghostSteps) {
            footstep = e.Instantiate(ghostSteps.get(), ghostParent ? ghostParent.get() : nullptr);
            if (footstep) {
                footstep->SetActive(true);
                footstep->SetPosition(gameObject().Position());
            }
        }
        gameObject().SetPosition(square->gameObject().Position());
        gameObject().SetLocalScale(1.2f);
        gameObject().SetLocalScale(1.0f);
        StepVisual();
        if (online && (bot || (myTurnIndex == 0 && gm->currentTurnIndex == 0)))
            tileAnimation(square, lastTile && !square->isSafeSpot && killedOne, lastTile);
        PlayMatchSound(MatchSound::Pawn, !online || bot || myTurnIndex == 1);

        if (plainExit) {
            cannotKill = square->isSafeSpot;
            co_await Wait(0.1);
            continue;
        }
        if (square->isSafeSpot) {
            cannotKill = true;
        } else if (square->isWinSpot) {
            // The pawn is home; the walk ends here when that won the match.
            inWin = true;
            if (bot) {
                const std::string colour =
                    Upper(GameManager::ColourName(GameManager::ColourOfSeat(myTurnIndex)));
                Log::Info(match_log::Format("[PAWN] {0} hit " + colour + " win spot at index {1}!",
                                            gameObject().name, i));
            }
            PlayMatchSound(MatchSound::InHome);
            if (liftMotion) {
                static constexpr Vec2 SPREAD[4] = {{-11, 9}, {11, 9}, {-11, -9}, {11, -9}};
                liftMotion->gameObject().SetLocalPosition(SPREAD[static_cast<size_t>(PawnIndex() % 4)]);
            }
            numberOfStepsAlreadyMoved = i + 1;
            inHome = false;
            if (gm->checkWinner(PiecesUnder(Home()))) {
                if (footstep) e.Destroy(footstep);
                if (TriggerArea* area = Area()) area->SetEnabled(true);
                gm->updateScore(myTurnIndex);
                co_return;
            }
        } else {
            cannotKill = false;
        }
        co_await Wait(bot || !online ? 0.2 : 0.1);
        if (footstep) e.Destroy(footstep);
        gm = GameManager::gm.get();
        if (!gm) co_return;
    }

    // 3. The pawn stands where it stopped and meets what is there.
    numberOfStepsAlreadyMoved = std::min(s + n, BoardLayout::ROUTE_LENGTH);
    inHome = false;
    gm->updateScore(myTurnIndex);
    if (TriggerArea* area = Area()) area->SetEnabled(true);
    co_await Wait(0.1);
    walking_ = false;
    EndOfMove(bot);
}

void PlayerPiece::EndOfMove(bool bot) {
    GameManager* gm = GameManager::gm.get();
    if (!gm || !rollingDice) return;
    const bool again = rolledNumber_ == 6 || killedOne || inWin;
    if (bot) {
        if (again) {
            if (GameManager::onlineMultiPlay) gm->ResetCountDown(true);
            rollingDice->StartRoutine(rollingDice->rollDiceForBot(PiecesUnder(Home()), myTurnIndex));
            killedOne = false;
        } else {
            if (GameManager::onlineMultiPlay) rollingDice->SetDefaultImageDice();
            gm->changeTurn();
        }
        return;
    }
    if (again) {
        if (!GameManager::AgainstRealPlayers()) {
            GrantAnotherRoll();
        } else if (const int own = GameManager::LocalSeat(); own >= 0 && own == myTurnIndex) {
            GrantAnotherRoll();
        } else {
            Log::Info(match_log::Format("[PAWN] Skipping canTurnAgain \u2014 opponent pawn (myTurnIndex={0})",
                                        myTurnIndex));
            killedOne = false;
        }
        return;
    }
    if (GameManager::onlineMultiPlay) rollingDice->SetDefaultImageDice();
    if (GameManager::AgainstRealPlayers())
        Log::Info("[PAWN] " + gameObject().name +
                  " move complete. Server manages turn \u2014 no local changeTurn.");
    else
        gm->changeTurn();
}

void PlayerPiece::GrantAnotherRoll() {
    if (killedOne || inWin) rollingDice->isNextTurnBonus = true;
    rollingDice->canTurnAgain();
    killedOne = false;
}
