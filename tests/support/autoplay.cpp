#include "autoplay.h"

#include "engine/rect_transform.h"
#include "engine/ui.h"
#include "match/game_manager.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match_screen/ui_manager.h"

namespace ruvi_test {

namespace {

void Tap(engine::Engine& eng, const engine::SceneObject& o) {
    if (const engine::RectTransform* rt = o.rectTransform()) eng.Tap(rt->WorldRect().Center());
}

bool EndShowing() {
    UIManager* ui = UIManager::uiManager.get();
    if (!ui) return false;
    for (auto* panel : {ui->GameOverPanel.get(), ui->SkipGameOverPanel.get(), ui->ComeBackOverPanel.get()})
        if (panel && panel->activeSelf()) return true;
    return false;
}

} // namespace

AutoPlayResult PlayLocalSeatUntilTheEnd(engine::Engine& eng, double maxSeconds, double frame) {
    AutoPlayResult r;
    while (r.seconds < maxSeconds) {
        if (EndShowing()) {
            r.ended = true;
            break;
        }
        GameManager* gm = GameManager::gm.get();
        if (gm && gm->hasStarted && !GameManager::gameEnd && gm->currentTurnIndex == 0) {
            std::vector<PlayerPiece*> offered;
            if (const PieceArray* pieces = gm->GetPiecesForTurn(0))
                for (auto& p : *pieces)
                    if (p && p->moveNow && p->gameObject().activeInHierarchy()) offered.push_back(p.get());
            RollingDice* die = gm->DiceOfSeat(0);
            if (!offered.empty()) {
                if (PlayerPiece* p = RollingDice::GetSmartBotPawn(offered, gm->numOfStepsToMove)) {
                    Tap(eng, p->gameObject());
                    ++r.taps;
                }
            } else if (die && die->canDiceRoll && !die->IsRolling() && die->DieButton() &&
                       die->DieButton()->interactable && die->gameObject().activeInHierarchy()) {
                // Mania takes its numbers with NEXT; every other match taps the die.
                engine::SceneObject* next =
                    GameManager::isMania ? eng.Find("Canvas/ManiaUI/NextButton") : nullptr;
                Tap(eng, next && next->activeInHierarchy() ? *next : die->gameObject());
                ++r.taps;
            }
        }
        eng.Step(frame);
        r.seconds += frame;
    }
    return r;
}

} // namespace ruvi_test
