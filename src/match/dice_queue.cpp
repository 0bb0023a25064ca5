// The Mania queue on the board. In Mania the numbers of the match are drawn in advance and taken
// one by one with NEXT; 22 moves count, sixes and the roll after a capture or a pawn home are
// free, and the last counted move ends the match by score. The rules keep the queue and count
// the moves; the die shows the queue on the shared panel and plays the numbers out.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/match_screen_link.h"
#include "match/match_sounds.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/mania.h"

#include <algorithm>

using namespace engine;

// ---------------------------------------------------------------- the queue

int RollingDice::QueueSeat() const {
    return std::max(0, SeatOfDie());
}

void RollingDice::MirrorManiaQueue() {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    const match_rules::ManiaQueue& q = gm->state.maniaQueue[static_cast<size_t>(QueueSeat())];
    isManiaQueueMode = q.Started();
    diceQueue = q.numbers;
    currentQueueIndex = q.next;
    movesRemaining = q.movesRemaining;
    isNextTurnBonus = q.nextIsBonus;
    usedDiceHistory = q.used;
}

void RollingDice::InitializeManiaQueue() {
    Log::Info(match_log::Format("[MANIA] InitializeManiaQueue called. isMania: {0}, isAdvancedDice: {1}",
                                GameManager::isMania, GameManager::isAdvancedDice));
    GameManager* gm = GameManager::gm.get();
    if (!GameManager::isMania || !gm) return;
    // Twice the move budget, so that bonus sixes never run the queue dry.
    match_rules::StartManiaQueue(gm->state, QueueSeat(), GameManager::DiceSource());
    MirrorManiaQueue();
    isManiaQueueMode = true;
    std::string numbers;
    for (size_t i = 0; i < diceQueue.size(); ++i)
        numbers += (i ? ", " : "") + std::to_string(diceQueue[i]);
    Log::Info(match_log::Format("[MANIA] Queue initialized with {0} dice (22 moves + bonus 6s): {1}",
                                diceQueue.size(), numbers));
    ShowManiaQueue();
    isManiaQueueMode = true;
}

void RollingDice::ShowManiaQueue() {
    MirrorManiaQueue();
    if (diceQueueContainer)
        diceQueueContainer->SetActive(true);
    else
        Log::Warning("[MANIA] diceQueueContainer is NULL!");
    UpdateQueueUI();
    UpdateMovesRemainingText();
}

int RollingDice::PeekNextDice() const {
    GameManager* gm = GameManager::gm.get();
    return gm ? match_rules::PeekManiaNumber(gm->state, QueueSeat()) : -1;
}

int RollingDice::ConsumeNextDice() {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return -1;
    const bool wasBonus = gm->state.maniaQueue[static_cast<size_t>(QueueSeat())].nextIsBonus;
    const match_rules::ManiaTake take = match_rules::TakeManiaNumber(gm->state, QueueSeat());
    MirrorManiaQueue();
    if (take.noMovesLeft) {
        Log::Info("[MANIA] All moves exhausted! Cannot consume more dice.");
        canDiceRoll = false;
        return -1;
    }
    if (take.queueDry) {
        Log::Info("Queue exhausted! Game should end.");
        return -1;
    }
    if (!take.counted)
        Log::Info(match_log::Format(
            "Consumed dice: {0} (BONUS \u2014 move NOT counted, isNextTurnBonus={1}), Moves remaining: {2}",
            take.number, wasBonus, movesRemaining));
    else
        Log::Info(match_log::Format("Consumed dice: {0}, Moves remaining: {1}", take.number, movesRemaining));
    UpdateQueueUI();
    UpdateMovesRemainingText();
    if (take.lastMove) {
        Log::Info("All moves used! Triggering game end by score.");
        StartRoutine(EndManiaGameByScore());
    }
    return take.number;
}

bool RollingDice::CountManiaChosenNumber(int n) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return false;
    const bool wasBonus = gm->state.maniaQueue[static_cast<size_t>(QueueSeat())].nextIsBonus;
    const match_rules::ManiaTake take = match_rules::CountChosenNumber(gm->state, QueueSeat(), n);
    MirrorManiaQueue();
    if (take.noMovesLeft || take.number < 0) return false;
    if (!take.counted)
        Log::Info(match_log::Format(
            "\U0001F3AF [MANIA+ADV] BONUS \u2014 move NOT counted (dice={0}, isNextTurnBonus={1}). Moves "
            "remaining: {2}",
            n, wasBonus, movesRemaining));
    else
        Log::Info(match_log::Format(
            "\U0001F3AF [MANIA+ADV] Move consumed via Advanced Dice. Moves remaining: {0}", movesRemaining));
    UpdateQueueUI();
    UpdateMovesRemainingText();
    if (!take.lastMove) return true;
    Log::Info("\U0001F3AF [MANIA+ADV] All moves used! Triggering game end by score.");
    StartRoutine(EndManiaGameByScore());
    return false;
}

void RollingDice::MarkNextMoveBonus() {
    GameManager* gm = GameManager::gm.get();
    isNextTurnBonus = true;
    if (!gm) return;
    match_rules::MarkManiaBonus(gm->state, QueueSeat());
}

bool RollingDice::DrawsTheQueuePanel() const {
    // Every die shares the one queue panel; it shows the local player's numbers.
    GameManager* gm = GameManager::gm.get();
    if (!gm) return true;
    const int own = GameManager::LocalSeat();
    return gm->DiceOfSeat(own >= 0 ? own : 0) == this;
}

void RollingDice::UpdateQueueUI() {
    if (!DrawsTheQueuePanel()) return;
    if (nextDicePreviewImages.empty()) {
        Log::Warning("[MANIA] nextDicePreviewImages is null or empty!");
        return;
    }
    Log::Info(match_log::Format("[MANIA] Updating Queue UI. Index: {0}, Sprites count: {1}",
                                currentQueueIndex, numberedSprites.size()));
    for (size_t i = 0; i < nextDicePreviewImages.size() && i < 6; ++i) {
        Image* img = nextDicePreviewImages[i].get();
        if (!img) continue;
        const size_t at = static_cast<size_t>(currentQueueIndex) + i;
        if (at >= diceQueue.size()) {
            img->gameObject().SetActive(false);
            continue;
        }
        const int n = diceQueue[at];
        if (n < 1 || n > 6) continue;
        img->sprite = numberedSprites[static_cast<size_t>(n - 1)];
        img->gameObject().SetActive(true);
    }
    const size_t c = usedDiceImages.size();
    for (size_t i = 0; i < c; ++i) {
        Image* img = usedDiceImages[i].get();
        if (!img) continue;
        const long at =
            static_cast<long>(usedDiceHistory.size()) - static_cast<long>(c) + static_cast<long>(i);
        if (at < 0) {
            img->gameObject().SetActive(false);
            continue;
        }
        const int n = usedDiceHistory[static_cast<size_t>(at)];
        if (n >= 1 && n <= 6) img->sprite = numberedSprites[static_cast<size_t>(n - 1)];
        img->gameObject().SetActive(true);
    }
}

void RollingDice::UpdateMovesRemainingText() {
    if (!DrawsTheQueuePanel()) return;
    if (movesRemainingText) movesRemainingText->text = std::to_string(movesRemaining);
    // The top bar counts the same moves.
    if (IMatchScreen* screen = IMatchScreen::Current()) screen->UpdateTurnsCount();
}

// ---------------------------------------------------------------- NEXT

int RollingDice::SeatOfDie() const {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return -1;
    for (int s = 0; s < 4; ++s)
        if (gm->rollingDiceMultiPlay[static_cast<size_t>(s)].get() == this) return s;
    return gm->rollingDice.get() == this ? 0 : -1;
}

void RollingDice::HandleNextButtonClick() {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    // Every die listens to the one NEXT button; only the die of the seat on turn answers.
    const int seat = GameManager::onlineMultiPlay ? SeatOfDie() : gm->currentTurnIndex;
    if (seat != gm->currentTurnIndex) return;
    // NEXT is a person's tap: a bot's turn takes no number from it.
    if (!GameManager::IsLocalHumanSeat(seat)) return;
    // Only when this die may roll, and while moves are left.
    if (!canDiceRoll || GameManager::gameEnd) return;
    if (isManiaQueueMode && movesRemaining <= 0) {
        Log::Info("[MANIA] Moves exhausted! NEXT button blocked.");
        canDiceRoll = false;
        return;
    }
    // The turn timer stops.
    gm->stopCountdown();
    // On the game server, only on the own turn.
    IMatchLink* link = IMatchLink::Current();
    if (GameManager::onlineMultiPlay && link) {
        const std::string own = link->MySocketId();
        const int myIdx = GameManager::LocalSeat();
        const bool mine = myIdx >= 0 && myIdx == gm->currentTurnIndex;
        Log::Info(
            match_log::Format("[MANIA] HandleNextButtonClick: mySocketId={0}, myIdx={1}, currentTurn={2}, "
                              "isMyTurn={3}",
                              own, myIdx, gm->currentTurnIndex, mine));
        if (!mine && !GameManager::playingWithBots) {
            Log::Warning("[DICE PANEL] Not your turn! Next button ignored.");
            return;
        }
    }
    // The next number. In a room of the game server the queue is the server's: the board draws
    // none, and waits for it.
    Log::Info("[DICE PANEL] Next button clicked. Consuming next dice move.");
    const bool serverQueue = GameManager::AgainstRealPlayers() && link && link->HandsOutManiaQueue();
    if (!isManiaQueueMode && serverQueue) {
        MirrorManiaQueue();
        if (!isManiaQueueMode) {
            Log::Warning("[MANIA] The game server has sent no queue yet; NEXT waits for it.");
            return;
        }
    }
    if (!isManiaQueueMode) InitializeManiaQueue();
    const int n = ConsumeNextDice();
    if (n == -1) return;
    PlayMatchSound(MatchSound::Dice, true);
    // The server reports it back; on the device it is used at once.
    if (GameManager::AgainstRealPlayers() && link && link->IsOpen()) {
        Log::Info(match_log::Format("[MANIA] Emitting mania move to server: {0}", n));
        link->EmitEvent("roll-dice-forced,diceNumber:" + std::to_string(n));
        return;
    }
    StartRoutine(ExecuteMoveFromQueue(n));
}

Routine RollingDice::ExecuteMoveFromQueue(int diceValue) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) co_return;
    // The number shows.
    gm->handyAnimationTurnOnOff(false);
    canDiceRoll = false;
    SetButtonsInteractable(false);
    ShowFace(diceValue);
    if (SceneObject* holder = Child(0)) holder->SetActive(true);
    gm->numOfStepsToMove = diceValue;
    Log::Info(match_log::Format("[DICE PANEL] Move pre-selected from queue: {0}", diceValue));
    co_await Wait(0.2);
    const int turn = gm->currentTurnIndex;
    co_await WaitUntil([this, turn] { return SeatPawnsStill(turn); });
    gm = GameManager::gm.get();
    if (!gm) co_return;

    // The seat's pawns are offered; the turn timer goes on while the player chooses.
    std::vector<PlayerPiece*> movable = OfferMovablePieces(PiecesOfSeat(gm->currentTurnIndex), diceValue);
    if (movable.size() == 1 && !GameManager::onlineMultiPlay)
        movable[0]->MakeMove("RollingDice.ExecuteMoveFromQueue");
    else if (!movable.empty())
        gm->ResetCountDown(false);

    // Nothing to move: the turn passes.
    if (movable.empty()) {
        co_await Wait(0.3);
        PassTurnAfterEmptyRoll();
    }
}

Routine RollingDice::EndManiaGameByScore() {
    GameManager::gameEnd = true;
    canDiceRoll = false;
    if (!GameManager::AgainstRealPlayers()) {
        Log::Info("[MANIA] Game ending \u2014 all interactions blocked immediately.");
        co_await Wait(1.0);
        Log::Info("Mania Game Over - Winner by Score!");
        if (IMatchScreen* screen = IMatchScreen::Current()) screen->ManiaGameOverByScore();
        co_return;
    }
    Log::Info("[MANIA] This player's moves exhausted \u2014 showing instant result.");
    const int own = GameManager::LocalSeat();
    GameManager* gm = GameManager::gm.get();
    if (gm && own >= 0) gm->maniaPlayerDone[static_cast<size_t>(own)] = true;
    co_await Wait(0.5);
    gm = GameManager::gm.get();
    // The one score rule: what the player's panel shows is what the server is told.
    const int score = gm && own >= 0 ? gm->SeatScore(own) : 0;
    Log::Info(match_log::Format(
        "[MANIA] LocalScore={0}. Emitting mania-moves-done and showing instant result.", score));
    if (IMatchLink* link = IMatchLink::Current(); link && link->IsOpen())
        link->EmitEvent("mania-moves-done,score:" + std::to_string(score));
    if (IMatchScreen* screen = IMatchScreen::Current()) screen->ManiaGameOverByScore();
}
