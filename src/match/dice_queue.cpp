// The Mania queue and the dice picker as the board has them so far: the NEXT button and a Mania
// roll take an ordinary uniform roll, and the picker panel stays hidden. Where the queue, the
// move budget and the picker come in, these are the entry points the board already calls.
#include "engine/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/rolling_dice.h"

using namespace engine;

void RollingDice::InitializeManiaQueue() {
    Log::Info(match_log::Format("[MANIA] InitializeManiaQueue called. isMania: {0}, isAdvancedDice: {1}",
                                GameManager::isMania, GameManager::isAdvancedDice));
}

int RollingDice::ConsumeNextDice() {
    return -1;
}

void RollingDice::HandleNextButtonClick() {
    if (!canDiceRoll || GameManager::gameEnd) return;
    // Every die listens to the one NEXT button; only the die of the seat on turn answers.
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    int seat = gm->currentTurnIndex;
    for (int s = 0; s < 4; ++s)
        if (gm->rollingDiceMultiPlay[static_cast<size_t>(s)].get() == this) seat = s;
    if (seat != gm->currentTurnIndex) return;
    canDiceRoll = false;
    PlayMatchSound(MatchSound::Dice, true);
    StartRoutine(rollDiceAnim());
}

void RollingDice::SetupDicePickerUI() {
    if (!dicePickerPanel) {
        Log::Info("[DICE CONTROL] DicePickerPanel not assigned, skipping setup.");
        return;
    }
    dicePickerPanel->SetActive(false);
}

void GameManager::RefreshDiceControlUI() {
    if (rollingDice) rollingDice->SetupDicePickerUI();
    for (auto& d : rollingDiceMultiPlay)
        if (d) d->SetupDicePickerUI();
}
