// The turn timer and the match clock. Rolls, moves and turn changes already call these at the
// points where the timer stops, continues or restarts; the timer itself does not run yet, so a
// turn never runs out and the clock label shows the match length.
#include "match/game_manager.h"

#include <cmath>
#include <cstdio>

using namespace engine;

Routine GameManager::StartCountdown() {
    co_return;
}

void GameManager::ResetCountDown(bool shouldReset) {
    StopRoutine(timerCountdown);
    if (shouldReset) {
        continueCountdown = false;
        remainingCountdownTime = 0;
    } else {
        continueCountdown = true;
    }
}

void GameManager::stopCountdown() {
    StopRoutine(timerCountdown);
}

void GameManager::UpdateTimerText() {
    if (!timerTxt) return;
    const float t = std::max(0.0f, gameTimer);
    const int minutes = static_cast<int>(std::floor(t / 60));
    const int seconds = static_cast<int>(std::floor(t - minutes * 60.0f));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
    timerTxt->text = buf;
}
