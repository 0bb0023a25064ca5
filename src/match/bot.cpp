// A bot's turn: it rolls the same uniform die as everybody, then moves the pawn that serves it
// best by a short list of preferences (home exactly, leave home, the pawn furthest along). The
// walk is the bot walk of the pawn; a six, a capture or a pawn home rolls again.
#include "engine/log.h"
#include "engine/random.h"
#include "match/board_layout.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

using namespace engine;

namespace {

PlayerPiece* ChooseBotPawn(const std::vector<PlayerPiece*>& movable, int n) {
    if (movable.empty()) return nullptr;
    for (PlayerPiece* p : movable)
        if (!p->inHome && p->numberOfStepsAlreadyMoved + n == BoardLayout::ROUTE_LENGTH) return p;
    if (n == 6)
        for (PlayerPiece* p : movable)
            if (p->inHome) return p;
    PlayerPiece* best = nullptr;
    for (PlayerPiece* p : movable)
        if (!p->inHome && (!best || p->numberOfStepsAlreadyMoved > best->numberOfStepsAlreadyMoved)) best = p;
    return best ? best : movable.front();
}

} // namespace

Routine RollingDice::rollDiceForBot(std::vector<PlayerPiece*> playerPiecesBot, int colorPath) {
    // 1. The die shows that the bot is on turn.
    if (GameManager::onlineMultiPlay) {
        if (SceneObject* marker = Child(1)) marker->SetActive(true);
        if (auto* img = gameObject().GetComponent<Image>(); img && OriginalSprite)
            img->sprite = OriginalSprite;
        if (SceneObject* holder = Child(0)) holder->SetActive(true);
    }
    std::vector<Ref<PlayerPiece>> pieces(playerPiecesBot.begin(), playerPiecesBot.end());

    // 2.-3. A moment to think, then the roll.
    co_await Wait(Random::Global().UniformReal(0.5, 1.0));
    if (GameManager::onlineMultiPlay)
        if (SceneObject* marker = Child(1)) marker->SetActive(false);
    SetRollingAnimation(true);
    co_await Wait(0.6);
    SetRollingAnimation(false);
    GameManager* gm = GameManager::gm.get();
    if (!gm || GameManager::gameEnd) co_return;

    // 4. The same uniform die as the players'.
    const int n = Random::Global().UniformInt(1, 6);
    ShowFace(n);
    Log::Info(match_log::Format("[BOT DICE] Bot rolled: {0}", n));
    co_await Wait(0.5);
    gm = GameManager::gm.get();
    if (!gm) co_return;

    // 5. Which pawns may move.
    gm->numOfStepsToMove = n;
    std::vector<PlayerPiece*> present;
    for (auto& p : pieces)
        if (p) present.push_back(p.get());
    std::vector<PlayerPiece*> movable = OfferMovablePieces(present, n, false);

    // 6. Nothing to move: the turn passes.
    if (movable.empty()) {
        co_await Wait(0.3);
        if (GameManager* g = GameManager::gm.get()) {
            if (GameManager::onlineMultiPlay) SetDefaultImageDice();
            g->changeTurn();
        }
        co_return;
    }

    // 7. The chosen pawn walks.
    co_await Wait(Random::Global().UniformReal(0.1, 0.5));
    std::vector<PlayerPiece*> stillThere;
    for (PlayerPiece* p : movable)
        for (auto& r : pieces)
            if (r.get() == p) stillThere.push_back(p);
    if (PlayerPiece* chosen = ChooseBotPawn(stillThere, n)) chosen->MakeMoveBot(colorPath);
}

void PlayerPiece::MakeMoveBot(int colorPath) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    (void)colorPath; // the pawn's seat gives its route
    if (GameManager::onlineMultiPlay) gm->stopCountdown();
    numOfStepsToMove = gm->numOfStepsToMove;
    rolledNumber_ = numOfStepsToMove;
    if (myTurnIndex == gm->currentTurnIndex && moveNow) StartRoutine(MoveSteps(true));
}
