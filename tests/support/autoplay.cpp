/*
 * Drives a match with one decision per frame: read the live game state, choose at most one object
 * to tap, tap it once the reaction time has run, then step the engine. Offered pawns go before the
 * die, and outside a started match or on a seat no local person holds there is no target and time
 * just runs. The game state is fetched anew on each pass; what carries over is the result so far
 * and the moment the current wait began.
 */
#include "autoplay.h"

#include "engine/core/rect_transform.h"
#include "engine/ui/ui.h"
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

AutoPlayResult PlayLocalSeatUntilTheEnd(engine::Engine& eng, double maxSeconds, double frame,
                                        double reaction) {
    AutoPlayResult r;
    double readySince = -1; // when the tap below first became possible
    while (r.seconds < maxSeconds) {
        if (EndShowing()) {
            r.ended = true;
            break;
        }
        GameManager* gm = GameManager::gm.get();
        const int seat = gm ? gm->currentTurnIndex : -1;
        const engine::SceneObject* target = nullptr;
        if (gm && gm->hasStarted && !GameManager::gameEnd && GameManager::IsLocalHumanSeat(seat)) {
            std::vector<PlayerPiece*> offered;
            if (const PieceArray* pieces = gm->GetPiecesForTurn(seat))
                for (auto& p : *pieces)
                    if (p && p->moveNow && p->gameObject().activeInHierarchy()) offered.push_back(p.get());
            RollingDice* die = gm->DiceOfSeat(seat);
            if (!offered.empty()) {
                if (PlayerPiece* p = RollingDice::GetSmartBotPawn(offered, gm->numOfStepsToMove))
                    target = &p->gameObject();
            } else if (die && die->canDiceRoll && !die->IsRolling() && die->DieButton() &&
                       die->DieButton()->interactable && die->gameObject().activeInHierarchy()) {
                // Mania takes its numbers with NEXT; every other match taps the die.
                engine::SceneObject* next =
                    GameManager::isMania ? eng.Find("Canvas/ManiaUI/NextButton") : nullptr;
                target = next && next->activeInHierarchy() ? next : &die->gameObject();
            }
        }
        if (!target) {
            // A frame with nothing to tap cancels the wait, so the reaction time counts from the
            // latest unbroken stretch.
            readySince = -1;
        } else if (readySince < 0) {
            readySince = r.seconds;
        }
        // Added-up frames carry rounding error. With frames of 1/30 and a reaction of 0.1, three
        // frames may sum to slightly under 0.1, and without the slack the tap would come a frame
        // late. A reaction of 0 taps in the frame the target appears.
        if (target && r.seconds - readySince >= reaction - 1e-9) {
            Tap(eng, *target);
            ++r.taps;
            readySince = -1;
        }
        eng.Step(frame);
        r.seconds += frame;
    }
    return r;
}

} // namespace ruvi_test
