// Rolls the game server reports. The local player's own roll spins for half a second and then
// offers its pawns, unless the turn changed meanwhile; an opponent's roll is shown on the
// opponent's die and stays there until the next roll reported on it.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

using namespace engine;

Routine RollingDice::HandleDiceRollFromBridge(std::string playerId, int diceNumber) {
    isShowingOpponentResult = false;
    GameManager* gm = GameManager::gm.get();
    if (!gm) co_return;
    IMatchLink* link = IMatchLink::Current();
    const std::string own = link ? link->MySocketId() : std::string();
    const int n = diceNumber;

    if (!own.empty() && playerId == own) {
        // The own roll: it spins, and lands only if the turn is still the one it was rolled in.
        const int generation = gm->turnGeneration;
        gm->handyAnimationTurnOnOff(false);
        canDiceRoll = false;
        SetButtonsInteractable(false);
        if (SceneObject* marker = Child(1)) marker->SetActive(false);
        SetRollingAnimation(true);
        PlayMatchSound(MatchSound::Dice, true);
        co_await Wait(0.5);
        gm = GameManager::gm.get();
        if (!gm) co_return;
        gm->ResetCountDown(false);
        SetRollingAnimation(false);
        if (gm->turnGeneration != generation) {
            Log::Info(match_log::Format(
                "[HandleDiceRollFromBridge] Stale roll display aborted: turn generation {0} is now {1}.",
                generation, gm->turnGeneration));
            co_return;
        }
        ShowFace(n);
        gm->numOfStepsToMove = n;
        const int seat = gm->currentTurnIndex;
        const std::vector<PlayerPiece*> pieces = PresentPieces(gm->GetPiecesForTurn(seat));
        Log::Info(
            match_log::Format("[HandleDiceRollFromBridge] Checking {0} pieces for TurnIndex {1}, Number: {2}",
                              pieces.size(), seat, n));
        for (const PlayerPiece* p : pieces)
            if (!p->inHome && p->numberOfStepsAlreadyMoved + n > match_rules::WIN_STEPS)
                Log::Info(
                    match_log::Format("[HandleDiceRollFromBridge] Piece {0}: canRun={1} > 57, cannot move.",
                                      p->gameObject().name, p->numberOfStepsAlreadyMoved + n));
        const std::vector<PlayerPiece*> movable = OfferMovablePieces(pieces, n);
        if (!movable.empty()) {
            Log::Info(match_log::Format(
                "[HandleDiceRollFromBridge] {0} pieces movable. Waiting for user choice.", movable.size()));
            co_return;
        }
        Log::Info("[HandleDiceRollFromBridge] No movable pieces. Skipping turn in 0.8s...");
        co_await Wait(0.8);
        SetDefaultImageDice();
        if (!GameManager::isMania)
            if (IMatchLink* l = IMatchLink::Current()) l->EmitEvent("skip-turn");
        co_return;
    }

    // An opponent's roll: shown on its die, and kept there. Its number is the one the walk the
    // server orders next is made with, so the rules count that walk's sixes by it.
    Log::Info(match_log::Format("[DICE-OPP] Opponent {0} rolling {1} on dice: {2}", playerId, n,
                                gameObject().name));
    gm->numOfStepsToMove = n;
    canDiceRoll = false;
    isShowingOpponentResult = true;
    gameObject().SetActive(true);
    gameObject().SetLocalScale(Vec2(originalScale.x, originalScale.y));
    if (gameObject().ChildCount() == 0) {
        Log::Error("[DICE-OPP] Dice " + gameObject().name + " has no children!");
        numberGot = n;
        co_return;
    }
    if (Button* b = DieButton()) b->interactable = false;
    if (auto* img = gameObject().GetComponent<Image>(); img && OriginalSprite) img->sprite = OriginalSprite;
    if (SceneObject* holder = Child(0)) holder->SetActive(false);
    if (SceneObject* marker = Child(1)) marker->SetActive(false);
    SetRollingAnimation(true);
    PlayMatchSound(MatchSound::Dice, true);
    co_await Wait(0.5);
    SetRollingAnimation(false);
    co_await NextFrame();
    gameObject().SetLocalScale(Vec2(originalScale.x, originalScale.y));
    numberGot = n;
    if (numberedSpriteHolder && n >= 1 && n <= 6 && numberedSprites[static_cast<size_t>(n - 1)]) {
        numberedSpriteHolder->sprite = numberedSprites[static_cast<size_t>(n - 1)];
        numberedSpriteHolder->gameObject().SetActive(true);
        numberedSpriteHolder->color = Color::White();
        Log::Info(match_log::Format("[DICE-OPP] \u2705 Child sprite set to face {0}. Sprite: {1}", n,
                                    numberedSpriteHolder->sprite->name()));
    } else if (auto* img = gameObject().GetComponent<Image>(); img && n >= 1 && n <= 6) {
        img->sprite = numberedSprites[static_cast<size_t>(n - 1)];
    }
    if (SceneObject* holder = Child(0)) holder->SetActive(true);
    Log::Info(match_log::Format("[DICE-OPP] \u2705 DONE! Dice={0}, Number={1}, Scale={2}, OriginalScale={3}",
                                gameObject().name, n, gameObject().LocalScale(), originalScale));
}
