/*
 * Runs the board screen from its installation to the start of the match, along with its labels,
 * toasts and switches. Awake registers the screen and the back key, and OnDestroy undoes both.
 * Start sets up the online labels and launches the loading fill, whose end calls startGame on the
 * board. Offline the loading panel closes right there; online it stays until HideLoadingPanel is
 * called. The switches keep their state in Prefs, so it is read back from there on each use.
 */
#include "match_screen/ui_manager.h"

#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/text_format.h"
#include "match/rolling_dice.h"
#include "match_screen/sound_manager.h"

#include <algorithm>

using namespace engine;

namespace {

std::string Rupees(float amount) {
    return std::string(RUPEE_SIGN) + ShortestDecimal(amount);
}

} // namespace

void UIManager::Awake() {
    uiManager = this;
    // The sprite the banner carries at load becomes the win sprite; without a banner, winBanner
    // keeps its value.
    if (banner) winBanner = banner->sprite;
    Application::SetTargetFrameRate(60);
    IMatchScreen::Install(this);
    // The listener holds a Ref and tests it at each press, so it does not depend on a raw pointer
    // to this screen.
    Ref<UIManager> self(this);
    backKeyListener_ = gameObject().engine().onBackKey.AddListener([self] {
        if (self) self->OnBackKey();
    });
}

void UIManager::OnDestroy() {
    gameObject().engine().onBackKey.RemoveListener(backKeyListener_);
    IMatchScreen::Uninstall(this);
    // Cleared only while it still points here, so a screen whose Awake has already taken the slot
    // keeps it.
    if (uiManager.get() == this) uiManager.reset();
}

void UIManager::Start() {
    Log::Info("UIManager.Start called");
    if (GameManager::onlineMultiPlay) {
        if (prizePool) prizePool->text = Rupees(GameManager::PoolValue);
        // Practice against the device's bots plays for nothing: no pool shows.
        if (prizePool && Practice()) {
            prizePool->gameObject().SetActive(false);
            if (SceneObject* parent = prizePool->gameObject().Parent())
                if (SceneObject* caption = parent->Find("PrizePoolCaption")) caption->SetActive(false);
        }
        ShowIndicators(soundOnOff, Prefs::GetInt("sound", 0));
        ShowIndicators(vibrationOnOff, Prefs::GetInt("vibration", 0));
        // With the timer mode on, both objects stay as the scene set them.
        if (!GameManager::onlineMultiPlayTimer) {
            if (timerObject) timerObject->SetActive(false);
            if (GameManager::isMania && countsObject) {
                countsObject->SetActive(true);
                UpdateTurnsCount();
            }
        }
    }
    StartRoutine(FillImage());
}

// Runs across many frames, so the references used inside the loop are tested again on each pass. A
// duration of 0 skips the loop and starts the match at once.
Routine UIManager::FillImage() {
    // "Please Wait..." on the loading panel.
    Ref<Text> wait;
    if (_loadingPanel) {
        SceneObject* o = gameObject().engine().CreateObject("PleaseWaitText", _loadingPanel.get());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchor({0.5f, 0.3f}, {0, 0}, {400, 60});
        auto* t = o->AddComponent<Text>();
        t->text = "Please Wait...";
        t->fontSize = 28;
        t->alignment = TextAnchor::MiddleCenter;
        t->color = Color::White();
        t->bold = true;
        wait = t;
        Log::Info("[UIManager] 'Please Wait...' text displayed on loading panel.");
    }

    // The bar fills over the fill's length while the dots count.
    static const char* DOTS[3] = {"Please Wait.", "Please Wait..", "Please Wait..."};
    float elapsed = 0, dotTimer = 0;
    int dot = 0;
    while (elapsed < _fillDuration) {
        const float dt = Time::deltaTime();
        elapsed += dt;
        // With a duration of 5, 2.5 seconds give 0.5; the clamp holds the last frame's overshoot
        // at 1.
        if (_fillImage) _fillImage->fillAmount = Clamp01(_fillDuration > 0 ? elapsed / _fillDuration : 1.0f);
        dotTimer += dt;
        if (dotTimer >= 0.5f) {
            // Back to zero rather than less 0.5, so one long frame moves the dots a single step.
            dotTimer = 0;
            dot = (dot + 1) % 3;
            if (wait) wait->text = DOTS[dot];
        }
        // Leaves before yielding, so the match starts in the same frame that fills the bar.
        if (elapsed >= _fillDuration) break;
        co_await NextFrame();
    }

    // The match starts; offline the panel goes, online it waits for the board to be ready.
    if (wait) gameObject().engine().Destroy(&wait->gameObject());
    // Without a board the error is logged and the routine still goes on to close the offline
    // panel.
    if (GameManager* gm = GameManager::gm.get())
        gm->startGame();
    else
        Log::Error("UIManager.FillImage: GameManager.gm is NULL!");
    if (!GameManager::onlineMultiPlay && _loadingPanel) _loadingPanel->SetActive(false);
}

void UIManager::HideLoadingPanel() {
    Log::Info("UIManager: Manually hiding loading panel");
    if (_loadingPanel) _loadingPanel->SetActive(false);
}

void UIManager::UpdatePrizePoolUI() {
    if (!prizePool) return;
    prizePool->text = Rupees(GameManager::PoolValue);
    Log::Info("[UI] Prize Pool updated to: " + prizePool->text);
}

// Turns take precedence over moves: a Mania match with turnCounts at 5 reads "Turns Left: 5". A
// tournament at 0 still shows its 0.
void UIManager::UpdateTurnsCount() {
    if (!countsObject) return;
    Text* label = countsObject->GetComponentInChildren<Text>(true);
    if (!label) return;
    // A tournament counts turns; Mania without one counts the local die's moves; with neither
    // there is nothing to count, and a label saying 0 all match would only mislead.
    if (GameManager::isTournament || GameManager::turnCounts > 0) {
        label->text = "Turns Left: " + std::to_string(GameManager::turnCounts);
    } else if (GameManager::isMania) {
        // A count below zero is shown as 0.
        label->text = "Moves Left: " + std::to_string(std::max(MovesLeftShown(), 0));
    } else {
        countsObject->SetActive(false);
    }
}

// Reads the die of seat 0. Until there is a board with that die, the full allowance is shown.
int UIManager::MovesLeftShown() const {
    GameManager* gm = GameManager::gm.get();
    RollingDice* die = gm ? gm->DiceOfSeat(0) : nullptr;
    return die ? die->movesRemaining : RollingDice::TOTAL_MANIA_MOVES;
}

void UIManager::DialogueMaker(const std::string& text, float seconds) {
    // A newer message replaces the one on screen and keeps its own time.
    StopRoutine(toast_);
    // The handle is kept for the next call to stop. Otherwise a 3-second toast followed by another
    // 2 seconds later would hide the second one after just 1 second.
    toast_ = StartRoutine(DialogueMakerRoutine(text, seconds));
}

// The text is taken by value because the routine outlives the call that started it, and the
// caller's string may be gone by then. Offline it ends without showing anything.
Routine UIManager::DialogueMakerRoutine(std::string txt, float seconds) {
    if (!GameManager::onlineMultiPlay || !dialogueMaker) co_return;
    dialogueMaker->text = txt;
    dialogueMaker->gameObject().SetActive(true);
    co_await Wait(seconds);
    // Tested again because the label may have been destroyed during the wait.
    if (dialogueMaker) dialogueMaker->gameObject().SetActive(false);
}

// ---------------------------------------------------------------- switches

void UIManager::ShowIndicators(const std::array<Ref<SceneObject>, 2>& pair, int value) {
    // The first object stands for value 0 and the second for any other value. With either one
    // missing, neither is touched.
    if (!pair[0] || !pair[1]) return;
    pair[0]->SetActive(value == 0);
    pair[1]->SetActive(value != 0);
}

void UIManager::PlayClick() {
    if (SoundManager* s = SoundManager::Instance()) s->PlaySound(s->clickSound);
}

// The click is requested before the stored value flips. Subtracting from 1 toggles only between 0
// and 1, so nothing else may be stored under this key.
void UIManager::soundTurnOnOff() {
    PlayClick();
    const int s = Prefs::GetInt("sound", 0);
    Prefs::SetInt("sound", 1 - s);
    ShowIndicators(soundOnOff, 1 - s);
}

void UIManager::vibrationTurnOnOff() {
    PlayClick();
    const int v = Prefs::GetInt("vibration", 0);
    // The same 0 and 1 rule holds here, and the indicators get the value just stored.
    Prefs::SetInt("vibration", 1 - v);
    ShowIndicators(vibrationOnOff, 1 - v);
}
