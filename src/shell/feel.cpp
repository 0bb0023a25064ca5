/*
 * Animates buttons and panels with routines that advance by the frame time. A button's press,
 * release and exit events each lead to ScaleTo, which replaces the running scale routine with a
 * new one. A panel's show and hide run a routine that feeds eased progress to Apply, upwards to
 * appear and downwards to vanish, while isAnimating turns away further requests. Both work from a
 * resting scale or position recorded before they first move anything.
 */
#include "shell/feel.h"

#include <algorithm>

#include "engine/io/log.h"
#include "match_screen/sound_manager.h"

using engine::Vec2;

namespace Ruvi::UI {

// ---- ButtonFeedback

void ButtonFeedback::Start() {
    // Read before the listeners are attached, so a press cannot have shrunk the button yet.
    originalScale = gameObject().LocalScale();
    attachedButton = gameObject().GetComponent<engine::Button>();
    if (engine::Button* b = attachedButton.get()) {
        pressId = b->onPress.AddListener([this] { OnPress(); });
        releaseId = b->onRelease.AddListener([this] { OnRelease(); });
        // Leaving the button while it is held counts as a release; otherwise it could stay shrunk.
        exitId = b->onExit.AddListener([this] { OnRelease(); });
    }
    started = true;
}

void ButtonFeedback::OnDestroy() {
    // The listeners capture this, so they must go before the component does. If the button is
    // already gone there is nothing left to detach.
    if (engine::Button* b = attachedButton.get()) {
        b->onPress.RemoveListener(pressId);
        b->onRelease.RemoveListener(releaseId);
        b->onExit.RemoveListener(exitId);
    }
}

void ButtonFeedback::OnDisable() {
    // A button hidden while pressed comes back at its resting size.
    if (started) gameObject().SetLocalScale(originalScale);
}

void ButtonFeedback::OnPress() {
    // A button that is not interactable neither moves nor clicks. An object without a Button
    // passes this check.
    if (attachedButton && !attachedButton->IsInteractable()) return;
    // Measured from the resting scale, not the current one, so quick repeated presses do not
    // shrink the button further each time.
    ScaleTo(originalScale * pressedScale);
    if (!useSound) return;
    if (::SoundManager* sound = ::SoundManager::instance.get())
        sound->PlaySound(customClickSound ? customClickSound : sound->clickSound);
}

void ButtonFeedback::OnRelease() {
    // There is no interactable check here, so a button disabled while held still returns to its
    // size.
    ScaleTo(originalScale);
}

void ButtonFeedback::ScaleTo(Vec2 target) {
    // Two routines would overwrite each other's scale every frame, so the old one stops first. An
    // inactive object starts none, as OnDisable has already put its size back.
    StopRoutine(scaleRoutine);
    if (!gameObject().activeInHierarchy()) return;
    scaleRoutine = StartRoutine(ScaleRoutine(target, scaleDuration));
}

engine::Routine ButtonFeedback::ScaleRoutine(Vec2 target, float duration) {
    // Starting from the current scale lets a release halfway through a press grow back without a
    // jump.
    const Vec2 start = gameObject().LocalScale();
    float elapsed = 0;
    while (true) {
        // A duration of 0 sets the target on the first pass and never reaches the division below.
        if (!(elapsed < duration)) {
            gameObject().SetLocalScale(target);
            co_return;
        }
        elapsed += static_cast<float>(engine::Time::deltaTime());
        // With a duration of 0.1 and frames of 0.04 the fractions are 0.4, 0.8 and a capped 1, and
        // the next pass sets the exact target.
        gameObject().SetLocalScale(start + (target - start) * std::min(elapsed / duration, 1.0f));
        co_await engine::NextFrame();
    }
}

// ---- UIFeelEnhancer

int UIFeelEnhancer::EnhanceAllButtons(engine::SceneObject* root) {
    if (!root) return 0;
    int added = 0;
    for (engine::Button* b : root->GetComponentsInChildren<engine::Button>(true)) {
        // Buttons that already have the feedback keep their settings, so a second call on the same
        // root adds nothing and returns 0.
        if (b->gameObject().GetComponent<ButtonFeedback>()) continue;
        b->gameObject().AddComponent<ButtonFeedback>();
        ++added;
    }
    if (added > 0)
        engine::Log::Info("[UIFeelEnhancer] Automatically enhanced " + std::to_string(added) +
                          " buttons in " + root->name);
    return added;
}

void UIFeelEnhancer::AddEntranceAnimation(engine::SceneObject* panel) {
    if (!panel || panel->GetComponent<PanelAnimator>()) return;
    auto* a = panel->AddComponent<PanelAnimator>();
    a->animationDuration = 0.25f;
    a->animationType = AnimationType::FadeScale;
}

// ---- PanelAnimator

float PanelAnimator::DefaultEase(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Slow at both ends: 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 gives 0.5. The clamp matters
    // because the last frame usually overshoots the duration.
    return t * t * (3 - 2 * t);
}

void PanelAnimator::Init() {
    // A second pass could record a position in the middle of a slide as the resting one.
    if (inited) return;
    inited = true;
    rectTransform = gameObject().rectTransform();
    canvasGroup = gameObject().GetComponent<engine::CanvasGroup>();
    if (!canvasGroup) canvasGroup = gameObject().AddComponent<engine::CanvasGroup>();
    if (rectTransform) originalPosition = rectTransform->anchoredPosition;
}

void PanelAnimator::OnDisable() {
    // AnimateOut clears isAnimating before it deactivates the panel, so a completed hide returns
    // here and only an interrupted animation is reset.
    if (!isAnimating) return;
    isAnimating = false;
    RestoreRestingState();
}

void PanelAnimator::RestoreRestingState() {
    if (canvasGroup) canvasGroup->alpha = 1;
    if (rectTransform) rectTransform->anchoredPosition = originalPosition;
    gameObject().SetLocalScale(1.0f);
}

// Returns the position where a slide in starts, not a difference: with Right and a resting x of 0
// it is x 300, and the panel moves left from there.
Vec2 PanelAnimator::SlideOffset() const {
    switch (slideDirection) {
    case SlideDirection::Left:
        return originalPosition + Vec2{-300, 0};
    case SlideDirection::Right:
        return originalPosition + Vec2{300, 0};
    case SlideDirection::Up:
        return originalPosition + Vec2{0, 300};
    case SlideDirection::Down:
        return originalPosition + Vec2{0, -300};
    }
    return originalPosition;
}

// Sets the look for one moment, 0 being hidden and 1 at rest, and touches only what the animation
// type uses. Sliding in from x 300 to 0, a progress of 0.25 gives 300 - 300 * 0.25 = 225.
void PanelAnimator::Apply(float progress) {
    Init();
    const float p = std::clamp(progress, 0.0f, 1.0f);
    const bool fades = animationType == AnimationType::Fade || animationType == AnimationType::FadeSlide ||
                       animationType == AnimationType::FadeScale;
    const bool slides = animationType == AnimationType::Slide || animationType == AnimationType::FadeSlide;
    const bool scales = animationType == AnimationType::Scale || animationType == AnimationType::FadeScale;
    if (fades && canvasGroup) canvasGroup->alpha = progress;
    if (slides && rectTransform) {
        const Vec2 from = SlideOffset();
        rectTransform->anchoredPosition = from + (originalPosition - from) * p;
    }
    if (scales) gameObject().SetLocalScale(p);
}

void PanelAnimator::ShowPanel(std::function<void()> onComplete) {
    Init();
    // A request during a running animation is dropped, and its onComplete is not called.
    if (isAnimating) return;
    gameObject().SetActive(true);
    if (gameObject().activeInHierarchy()) {
        StartRoutine(AnimateIn(std::move(onComplete)));
        return;
    }
    // Still inactive here means that a parent is inactive. The panel then takes its resting look
    // without an animation, and the callback runs at once.
    ShowInstant();
    if (onComplete) onComplete();
}

void PanelAnimator::HidePanel(std::function<void()> onComplete) {
    Init();
    if (isAnimating) return;
    if (gameObject().activeInHierarchy()) {
        StartRoutine(AnimateOut(std::move(onComplete)));
        return;
    }
    gameObject().SetActive(false);
    if (onComplete) onComplete();
}

engine::Routine PanelAnimator::AnimateIn(std::function<void()> onComplete) {
    isAnimating = true;
    if (canvasGroup) canvasGroup->alpha = 0;
    if (animationType == AnimationType::Slide || animationType == AnimationType::FadeSlide) {
        if (rectTransform) rectTransform->anchoredPosition = SlideOffset();
    }
    if (animationType == AnimationType::Scale || animationType == AnimationType::FadeScale)
        gameObject().SetLocalScale(0.0f);
    float elapsed = 0;
    // A duration of 0 skips the loop, so nothing is divided by it.
    while (elapsed < animationDuration) {
        elapsed += static_cast<float>(engine::Time::deltaTime());
        Apply(easeCurve(elapsed / animationDuration));
        co_await engine::NextFrame();
    }
    // Ends exactly at rest, whatever value a custom easeCurve gave last.
    Apply(1);
    // Cleared before the callback, so that onComplete may itself call HidePanel.
    isAnimating = false;
    if (onComplete) onComplete();
}

engine::Routine PanelAnimator::AnimateOut(std::function<void()> onComplete) {
    isAnimating = true;
    float elapsed = 0;
    while (elapsed < animationDuration) {
        elapsed += static_cast<float>(engine::Time::deltaTime());
        Apply(1 - easeCurve(elapsed / animationDuration));
        co_await engine::NextFrame();
    }
    Apply(0);
    isAnimating = false;
    gameObject().SetActive(false);
    if (onComplete) onComplete();
}

void PanelAnimator::ShowInstant() {
    Init();
    gameObject().SetActive(true);
    // All three are reset whatever the animation type, since an earlier hide leaves the panel
    // transparent, shifted or at scale 0.
    if (canvasGroup) canvasGroup->alpha = 1;
    if (rectTransform) rectTransform->anchoredPosition = originalPosition;
    gameObject().SetLocalScale(1.0f);
}

void PanelAnimator::HideInstant() {
    gameObject().SetActive(false);
}

} // namespace Ruvi::UI
