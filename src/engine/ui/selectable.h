// Widgets that take taps: buttons, toggles (with their groups) and, through the same base,
// text fields. A widget takes the pointer events of its object, tints its target graphic
// by state (normal, pressed, selected, disabled) and acts only when it is interactable and
// no CanvasGroup above it turns interaction off.
#pragma once

#include "engine/core/event.h"
#include "engine/render/graphic.h"

namespace engine {

struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f; // seconds of real time
};

class Selectable : public Component {
public:
    enum class Transition { None, ColorTint };

    bool interactable = true;
    Ref<Graphic> targetGraphic; // a graphic of the same object unless set
    Transition transition = Transition::ColorTint;
    ColorBlock colors;

    // Its own flag and every CanvasGroup above it.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }

    bool WantsPointer() const override { return true; }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerExit(const PointerEvent& e) override;

protected:
    virtual bool IsSelected() const { return false; }
    // Pressed/released/left after a press this widget accepted.
    virtual void Pressed() {}
    virtual void Released() {}
    virtual void Exited() {}

private:
    Color StateColor() const;
    void ApplyTint(bool instant);
    bool pressed_ = false;
    bool pressAccepted_ = false;
    Color tintFrom_ = Color::White(), tintTo_ = Color::White();
    float fadeElapsed_ = 0;
    bool fading_ = false;
};

class Button : public Cloneable<Button, Selectable> {
public:
    const char* TypeName() const override { return "Button"; }
    void Describe(nlohmann::json& out) const override;

    // Released inside after a press, while interactable.
    Event<> onClick;
    // Pointer pressed on the button, released (anywhere), or moved off it while pressed.
    Event<> onPress;
    Event<> onRelease;
    Event<> onExit;

    void OnPointerClick(const PointerEvent& e) override;

protected:
    void Pressed() override { onPress.Invoke(); }
    void Released() override { onRelease.Invoke(); }
    void Exited() override { onExit.Invoke(); }
};

class ToggleGroup;

class Toggle : public Cloneable<Toggle, Selectable> {
public:
    const char* TypeName() const override { return "Toggle"; }
    void Describe(nlohmann::json& out) const override;

    Ref<Graphic> graphic; // the check mark: enabled while the toggle is on
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void OnEnable() override;
    void OnPointerClick(const PointerEvent& e) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

// At most one toggle of the group is on; with allowSwitchOff false, exactly one stays on
// once one has been turned on.
class ToggleGroup : public Cloneable<ToggleGroup> {
public:
    const char* TypeName() const override { return "ToggleGroup"; }
    bool allowSwitchOff = false;
    bool AnyTogglesOn() const;
    std::vector<Toggle*> Toggles() const;

private:
    friend class Toggle;
    void Add(Toggle* t);
    void Remove(Toggle* t);
    void TurnOthersOff(Toggle* on, bool notify);
    std::vector<Ref<Toggle>> toggles_;
};

} // namespace engine
