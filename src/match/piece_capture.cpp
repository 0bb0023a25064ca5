// Captures as the board shows them: the rules decide that a move captured (a lone pawn of another
// colour on an unsafe square), and the capture is heard, shown, reported to the game server
// and walked back home here. Also the look of a capture (blast) and of a square a pawn steps on.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/path_point.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

using namespace engine;

void PlayerPiece::OnTriggerEnter(TriggerArea& other) {
    // A square: the pawn now knows its ring number. Who captures whom is the rules' decision at
    // the end of a walk, not a matter of areas touching.
    if (other.CompareTag("PathPoint"))
        if (auto* square = other.gameObject().GetComponent<PathPoint>(); square && square->isCommonPoint)
            commonPointNum = square->pathNum;
}

void PlayerPiece::Capture(PlayerPiece& other) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    // Another roll follows, and the count of sixes starts again.
    killedOne = true;
    PlayMatchSound(MatchSound::Kill, true);
    if (rollingDice) rollingDice->diceMaxRoll = 0;
    // Online the capture is shown.
    if (GameManager::onlineMultiPlay) {
        if (bombObject) StartRoutine(spawnBomb());
        gm->ShowKillPlayerInfo(myTurnIndex, other.myTurnIndex);
    }
    // In Mania the capture is worth the captured pawn's steps, as the rules counted it.
    if (gm->state.InPlay(myTurnIndex)) killedScore = gm->state.killedScore[myTurnIndex][PawnIndex()];
    // Against bots the rest is local.
    if (GameManager::playingWithBots) {
        other.StartKillGoti();
        Log::Info("Bot Killed");
        return;
    }
    // Against real players the local player's capture is reported, with its victim.
    Log::Info(match_log::Format(
        "[KILL-ONLINE] {0} (turnIdx={1}) killed {2} (turnIdx={3}). Calling killGoti() locally.",
        gameObject().name, myTurnIndex, other.gameObject().name, other.myTurnIndex));
    other.StartKillGoti();
    if (myTurnIndex != 0) {
        Log::Info(
            match_log::Format("[PAWN] Capture detected locally on opponent piece (myTurnIndex={0}). Skipping "
                              "network report to avoid redundancy.",
                              myTurnIndex));
        return;
    }
    IMatchLink* link = IMatchLink::Current();
    if (!link) return;
    const std::string own = link->MySocketId();
    link->EmitUpdatePawns(own, PawnIndex(), numberOfStepsAlreadyMoved + 1, killedScore, numOfStepsToMove,
                          false);
    const int victimSeat = other.myTurnIndex;
    const std::string victim = victimSeat >= 0 && victimSeat < static_cast<int>(GameManager::playerIds.size())
                                   ? GameManager::playerIds[static_cast<size_t>(victimSeat)]
                                   : std::string();
    if (!victim.empty() && victim != own) {
        Log::Info(match_log::Format("[PAWN] Capturing victim {0} (TargetSeat: {1}, PieceColor: {2})", victim,
                                    victimSeat, other.gameObject().tag));
        link->EmitUpdateKillPawn(victim, other.PawnIndex(), 1, 0);
    } else {
        Log::Warning(match_log::Format("[PAWN] Victim ID is empty or self-kill for seat {0}", victimSeat));
    }
}

void PlayerPiece::StartKillGoti() {
    StartRoutine(killGoti());
}

Routine PlayerPiece::killGoti() {
    // Once at a time.
    if (isBeingKilled) {
        Log::Warning("[KILL] " + gameObject().name + ": killGoti() BLOCKED \u2014 already being killed.");
        co_return;
    }
    isBeingKilled = true;
    // In the rules the pawn is home at once; the board shows it walking back.
    if (GameManager* gm = GameManager::gm.get(); gm && gm->state.InPlay(myTurnIndex))
        gm->state.steps[myTurnIndex][PawnIndex()] = 0;
    Log::Info(match_log::Format("[KILL] {0}: killGoti() called! inHome={1}, steps={2}, initPos={3}",
                                gameObject().name, inHome, numberOfStepsAlreadyMoved, initPosition));
    if (TriggerArea* area = Area()) area->SetEnabled(false);
    PlayMatchSound(MatchSound::Kill, true);

    // A moment, then back along the route, square by square.
    co_await Wait(0.2);
    const auto* route = Route();
    const int s = numberOfStepsAlreadyMoved;
    if (s >= 1 && route) {
        for (int i = std::min(s, static_cast<int>(route->size())) - 1; i >= 0; --i) {
            if (PathPoint* square = (*route)[static_cast<size_t>(i)].get())
                gameObject().SetPosition(square->gameObject().Position());
            co_await Wait(0.05);
        }
    }

    // Home again.
    gameObject().SetLocalPosition(initPosition);
    gameObject().SetLocalScale(1.0f);
    beforeAnimationScale = {1, 1, 1};
    inHome = true;
    cannotKill = true;
    numberOfStepsAlreadyMoved = 0;
    commonPointNum = -1;
    if (GameManager::onlineMultiPlay)
        if (GameManager* gm = GameManager::gm.get()) gm->updateScore(myTurnIndex);
    if (TriggerArea* area = Area()) area->SetEnabled(true);
    isBeingKilled = false;
}

Routine PlayerPiece::spawnBomb() {
    co_await Wait(0.2);
    if (!bombObject) co_return;
    Engine& e = gameObject().engine();
    if (SceneObject* fx = e.Instantiate(bombObject.get(), e.Find("Canvas"))) {
        fx->SetActive(true);
        fx->SetPosition(gameObject().Position());
        e.Destroy(fx, 1.5);
    }
}

void PlayerPiece::tileAnimation(PathPoint* tile, bool kill, bool lastTile) {
    if (!GameManager::onlineMultiPlay || !tile) return;
    SceneObject* glow = tile->gameObject().GetChild(1);
    if (!glow) return;
    glow->SetLocalScale(kill && lastTile ? 1.2f : 1.1f);
    // The square flashes under the pawn: red where it captures, white elsewhere.
    if (auto* img = glow->GetComponent<Image>())
        img->color = kill && lastTile ? Color::Rgb(0xff5252) : Color::White();
    glow->SetActive(true);
    if (auto* anim = glow->GetComponent<Animator>()) {
        anim->SetEnabled(true);
        anim->Play("Flash");
    }
}
