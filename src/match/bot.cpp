// A bot's turn: it rolls the same uniform die as everybody, then moves the pawn that serves it
// best: one that captures, else one that reaches home exactly, lands on a safe square, or is
// furthest along. The walk is the bot walk of the pawn; a six, a capture or a pawn home rolls
// again.
#include "match/rules/bot.h"
#include "engine/io/log.h"
#include "engine/io/random.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/path_point.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

#include <algorithm>

using namespace engine;

namespace {

// The pawns of the list as the rules number them, and back.
std::vector<int> PawnNumbers(const std::vector<PlayerPiece*>& pieces) {
    std::vector<int> out;
    for (const PlayerPiece* p : pieces)
        out.push_back(p->PawnIndex());
    return out;
}

PlayerPiece* PieceNumbered(const std::vector<PlayerPiece*>& pieces, int pawn) {
    for (PlayerPiece* p : pieces)
        if (p->PawnIndex() == pawn) return p;
    return nullptr;
}

} // namespace

int RollingDice::GetSmartBotDice(const std::vector<PlayerPiece*>& botPieces) {
    // Fair play: a bot rolls the same uniform die as everyone; its skill is in the pawn it moves.
    (void)botPieces;
    const int n = DrawNumber();
    Log::Info(match_log::Format("[BOT DICE] Bot rolled: {0}", n));
    return n;
}

PlayerPiece* RollingDice::GetSmartBotPawn(const std::vector<PlayerPiece*>& movablePieces, int diceNumber) {
    GameManager* gm = GameManager::gm.get();
    if (!gm || movablePieces.empty()) return nullptr;
    const int seat = movablePieces.front()->myTurnIndex;
    return PieceNumbered(movablePieces,
                         match_rules::BotPawnChoice(gm->state, seat, diceNumber, PawnNumbers(movablePieces)));
}

Routine RollingDice::rollDiceForBot(std::vector<PlayerPiece*> playerPiecesBot, int colorPath) {
    const bool online = GameManager::onlineMultiPlay;
    // The die shows that the bot is on turn. It takes no taps: the bot rolls it. Our bots
    //    are marked as computer players, so they never miss a turn on purpose to look human.
    if (online) {
        if (SceneObject* marker = Child(1)) marker->SetActive(true);
        if (auto* img = gameObject().GetComponent<Image>(); img && OriginalSprite)
            img->sprite = OriginalSprite;
        if (SceneObject* holder = Child(0)) holder->SetActive(true);
    }
    SetButtonsInteractable(false);
    std::vector<Ref<PlayerPiece>> pieces(playerPiecesBot.begin(), playerPiecesBot.end());
    auto present = [&pieces] {
        std::vector<PlayerPiece*> out;
        for (auto& p : pieces)
            if (p) out.push_back(p.get());
        return out;
    };

    // A moment to think, then the roll.
    co_await Wait(Random::Global().UniformReal(0.5, 1.0));
    if (online)
        if (SceneObject* marker = Child(1)) marker->SetActive(false);
    SetRollingAnimation(true);
    co_await Wait(0.9);
    // A pawn of the bot's that is still being sent home gets there before the number counts.
    co_await WaitUntil([this, colorPath] { return SeatPawnsStill(colorPath); });
    SetRollingAnimation(false);
    if (!GameManager::gm || GameManager::gameEnd) co_return;

    // The same uniform die as the players'.
    const int n = GetSmartBotDice(present());
    ShowFace(n);
    co_await Wait(1.0);
    GameManager* gm = GameManager::gm.get();
    if (!gm || GameManager::gameEnd) co_return;

    // Which pawns may move.
    gm->numOfStepsToMove = n;
    std::vector<PlayerPiece*> movable = OfferMovablePieces(present(), n, false);

    // Nothing to move: offline the turn passes; online the server or the turn timer passes it.
    if (movable.empty()) {
        co_await Wait(0.3);
        gm = GameManager::gm.get();
        if (!gm) co_return;
        IMatchLink* link = IMatchLink::Current();
        if (online && link) {
            SetDefaultImageDice();
            if (!GameManager::isMania) link->EmitEvent("skip-turn");
        } else {
            gm->changeTurn();
        }
        co_return;
    }

    // A pawn that captures with this number moves at once.
    if (PlayerPiece* capturing = PieceNumbered(
            movable, match_rules::BotCapturingPawn(gm->state, colorPath, n, PawnNumbers(movable)))) {
        capturing->MakeMoveBot(colorPath);
        co_return;
    }

    // Otherwise the bot's choice, after a moment.
    co_await Wait(Random::Global().UniformReal(0.1, 0.5));
    if (!GameManager::gm || GameManager::gameEnd) co_return;
    std::vector<PlayerPiece*> stillThere;
    for (PlayerPiece* p : present())
        if (std::find(movable.begin(), movable.end(), p) != movable.end()) stillThere.push_back(p);
    if (PlayerPiece* chosen = GetSmartBotPawn(stillThere, n)) chosen->MakeMoveBot(colorPath);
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
