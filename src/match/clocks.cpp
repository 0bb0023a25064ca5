// The turn timer and the match clock. On the online board the turn timer gives the seat on turn
// 10 seconds on its ring; against bots a turn that runs out costs a heart and passes the turn,
// and a seat without hearts leaves the match. One run at a time, for the seat on turn only: a
// roll stops it, the offer continues it, a walk stops it and the next turn starts it afresh.
// Offline nobody is timed. The match clock of a timer match ends it at zero, and time spent in
// the background counts against it.
#include "match/rules/clocks.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/match_screen_link.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/turns.h"

#include <cmath>
#include <cstdio>

using namespace engine;

Routine GameManager::StartCountdown() {
    // The seat on turn needs a ring.
    const int s = currentTurnIndex;
    if (s < 0 || s >= static_cast<int>(timerImage.size()) || !timerImage[static_cast<size_t>(s)]) {
        Log::Warning(
            match_log::Format("[CRASH_PREVENTION] StartCountdown skipped: currentTurnIndex({0}) is out "
                              "of bounds (timerImage.Length={1})",
                              s, timerImage.size()));
        co_return;
    }
    Ref<Image> ring = timerImage[static_cast<size_t>(s)];

    // The rules' turn timer runs for the seat, from ten seconds or from what a stopped run had
    // left; the ring shows what is left.
    ring->gameObject().SetActive(true);
    countdownTime = static_cast<float>(match_rules::TURN_SECONDS);
    match_rules::StartTurnTimer(state, !continueCountdown);
    continueCountdown = false;
    match_rules::TurnTimerEvents run;
    while (!run.ranOut) {
        remainingCountdownTime = static_cast<float>(state.turnTimeLeft);
        if (ring) ring->fillAmount = remainingCountdownTime / countdownTime;
        // Waits end on frame boundaries; the time that really passed is what the turn loses.
        const double before = Time::time();
        co_await Wait(0.06);
        // A match that has ended times nobody.
        if (gameEnd) {
            match_rules::StopTurnTimer(state);
            co_return;
        }
        run = match_rules::RunTurnTimer(state, Time::time() - before);
    }
    remainingCountdownTime = 0;

    // Time is up, for the seat this run was started for. A run whose turn has already passed
    // takes no life from whoever is on turn now.
    if (ring) ring->gameObject().SetLocalScale(1.0f);
    if (currentTurnIndex != s) co_return;
    if (AgainstRealPlayers()) {
        Log::Info(match_log::Format(
            "[StartCountdown] Visual timer expired for turn {0} \u2014 online mode, visual only (no "
            "SetDefaultImageDice).",
            s));
        co_return;
    }
    if (RollingDice* die = s < 4 ? rollingDiceMultiPlay[static_cast<size_t>(s)].get() : nullptr) {
        die->TurnMiss();
        die->SetDefaultImageDice();
    }
    // The rules counted the missed turn; the panel's hearts show the lives left.
    if (run.lifeLost) {
        if (s == 0) {
            Log::Info(match_log::Format("Current Turn Miss {0}", s));
            if (PlayerPiece* p = YellowPlayerPieces[0].get()) p->MakeMoveStop();
        }
        ShowLives(s);
        co_await Wait(0.1);
        if (!gameEnd)
            if (IMatchScreen* screen = IMatchScreen::Current())
                screen->DialogueMaker(SeatName(s) + " missed " + std::to_string(run.missed) + "/3 turns",
                                      1.0f);
        if (run.exited) {
            SetSeatExited(s);
            if (s == 0)
                if (IMatchScreen* screen = IMatchScreen::Current()) screen->SkipGameOver();
        }
    }
    if (run.passTurn) changeTurn();
}

void GameManager::ShowLives(int seat) {
    SceneObject* hearts = HeartsOf(seat);
    if (!hearts || !state.InPlay(seat)) return;
    // One heart per life left: the first ones go, as a life is lost. A heart is taken off the
    // panel at once and destroyed at the end of the frame.
    const size_t lives = static_cast<size_t>(state.lives[static_cast<size_t>(seat)]);
    Engine& e = gameObject().engine();
    while (hearts->ChildCount() > lives) {
        SceneObject* heart = hearts->GetChild(0);
        heart->SetActive(false);
        heart->SetParent(nullptr);
        e.Destroy(heart);
    }
}

SceneObject* GameManager::HeartsOf(int seat) const {
    if (seat < 0 || seat >= static_cast<int>(allPlayers.size()) || !allPlayers[seat]) return nullptr;
    SceneObject* info = allPlayers[seat]->GetChild(0);
    return info ? info->Find("Hearts") : nullptr;
}

void GameManager::ResetCountDown(bool shouldReset) {
    StopRoutine(timerCountdown);
    match_rules::StopTurnTimer(state);
    // Offline nobody is timed: no ring, no lost life.
    if (!TurnTimerRuns()) return;
    if (shouldReset) {
        continueCountdown = false;
        remainingCountdownTime = 0;
        for (auto& ring : timerImage) {
            if (!ring) continue;
            ring->fillAmount = 1;
            ring->gameObject().SetActive(false);
        }
    } else {
        continueCountdown = true;
    }
    if (gameEnd) return;
    timerCountdown = StartRoutine(StartCountdown());
}

void GameManager::stopCountdown() {
    if (currentTurnIndex >= 0 && currentTurnIndex < 4)
        if (auto& ring = timerImage[static_cast<size_t>(currentTurnIndex)])
            ring->gameObject().SetLocalScale(1.0f);
    StopRoutine(timerCountdown);
    match_rules::StopTurnTimer(state);
}

void GameManager::Update() {
    // The match clock runs online, from the start of the match to its end.
    // Away in the background the phone runs no frames; the time away is counted on the way back.
    if (!onlineMultiPlay || gameEnd || !isCountingDown || isPaused) return;
    const match_rules::MatchClockEvents clock = match_rules::RunMatchClock(state, Time::deltaTime());
    gameTimer = static_cast<float>(state.matchClock);
    isCountingDown = state.clockRunning;
    if (clock.ended)
        if (IMatchScreen* screen = IMatchScreen::Current()) screen->GameOver("");
    UpdateTimerText();
}

void GameManager::OnApplicationPause(bool paused) {
    if (!onlineMultiPlay) return;
    if (paused) {
        isPaused = true;
        pauseStartTime = static_cast<float>(Time::realtimeSinceStartup());
        return;
    }
    if (!isPaused) return;
    // Back: in a timer match the time away counts, and a long absence ends the match.
    if (!gameEnd && onlineMultiPlayTimer) {
        const float away = static_cast<float>(Time::realtimeSinceStartup()) - pauseStartTime;
        const match_rules::AwayEvents back = match_rules::ReturnFromBackground(state, away);
        gameTimer = static_cast<float>(state.matchClock);
        isCountingDown = state.clockRunning;
        IMatchScreen* screen = IMatchScreen::Current();
        if (back.endedAway) {
            if (screen) screen->ComeBackTimeGameOver();
        } else if (back.warned) {
            if (screen) screen->BackgroundGameWarning();
            if (back.endedByClock && screen) screen->GameOver("");
        }
        UpdateTimerText();
    }
    isPaused = false;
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
