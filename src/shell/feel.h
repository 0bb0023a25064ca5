// The lobby's feel: buttons that shrink while pressed and click, the helper that gives every
// button of a panel that feedback, and panels that fade, slide or scale in and out.
#pragma once

#include <functional>

#include "engine/core/audio.h"
#include "engine/core/canvas_group.h"
#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/ui.h"

namespace Ruvi::UI {

// Copied with its button when a row is made from a template, so every row feels the same.
class ButtonFeedback : public engine::Cloneable<ButtonFeedback> {
public:
    const char* TypeName() const override { return "ButtonFeedback"; }

    float pressedScale = 0.95f;
    float scaleDuration = 0.1f;
    bool useSound = true;
    engine::ClipRef customClickSound;
    engine::Vec2 originalScale{1, 1};
    engine::RoutineHandle scaleRoutine;
    engine::Ref<engine::Button> attachedButton;

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    void OnPress();
    void OnRelease();

private:
    void ScaleTo(engine::Vec2 target);
    engine::Routine ScaleRoutine(engine::Vec2 target, float duration);
    bool started = false;
    int pressId = 0, releaseId = 0, exitId = 0;
};

class UIFeelEnhancer : public engine::Component {
public:
    const char* TypeName() const override { return "UIFeelEnhancer"; }
    void Start() override { EnhanceAllButtons(&gameObject()); }

    // Gives every button below root (inactive ones too) a ButtonFeedback; returns how many.
    static int EnhanceAllButtons(engine::SceneObject* root);
    static void AddEntranceAnimation(engine::SceneObject* panel);
};

enum class AnimationType { Fade = 0, Slide = 1, FadeSlide = 2, Scale = 3, FadeScale = 4 };
enum class SlideDirection { Left = 0, Right = 1, Up = 2, Down = 3 };

class PanelAnimator : public engine::Component {
public:
    const char* TypeName() const override { return "PanelAnimator"; }

    float animationDuration = 0.3f;
    AnimationType animationType = AnimationType::FadeSlide;
    SlideDirection slideDirection = SlideDirection::Right;
    // Time fraction to progress: 3t² − 2t³, held at 1 past the end.
    std::function<float(float)> easeCurve = DefaultEase;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::RectTransform> rectTransform;
    engine::Vec2 originalPosition;
    bool isAnimating = false;

    static float DefaultEase(float t);

    void Awake() override { Init(); }
    // A panel hidden mid-animation would keep isAnimating for good and ignore every later
    // show and hide: it goes back to its resting look instead.
    void OnDisable() override;

    void ShowPanel(std::function<void()> onComplete = {});
    void HidePanel(std::function<void()> onComplete = {});
    void ShowInstant();
    void HideInstant();

    engine::Vec2 SlideOffset() const;
    void Apply(float progress);

private:
    // Takes the rectangle, the opacity control (added when missing) and the resting position
    // once, on the first of Awake or a call made while the panel was never shown.
    void Init();
    bool inited = false;
    engine::Routine AnimateIn(std::function<void()> onComplete);
    engine::Routine AnimateOut(std::function<void()> onComplete);
    void RestoreRestingState();
};

} // namespace Ruvi::UI
