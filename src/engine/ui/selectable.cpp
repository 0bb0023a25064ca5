/*
 * Turns pointer events into pressed, tinted and toggled widgets. Selectable keeps the press state
 * and moves its graphic's tint toward the colour of the current state; Update checks that colour
 * each frame, so changes made elsewhere, such as disabling the widget, also show. Toggle adds an
 * on/off value that its ToggleGroup can restrict, and the two call each other: switching one on
 * makes the group switch the others off. Calls that can run outside code are followed by a check
 * that the widget still exists.
 */
#include "engine/ui/selectable.h"

#include "engine/core/engine.h"
#include "engine/ui/input_field.h"

#include <algorithm>

namespace engine {

// ---------------------------------------------------------------- Selectable

bool Selectable::IsInteractable() const {
    // The engine:: prefix is needed, because the plain name would find this member function. Both
    // the widget's own flag and the object's check must agree.
    return interactable && owner() && engine::IsInteractable(gameObject());
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    ApplyTint(true);
}

void Selectable::OnDisable() {
    // Forgets a press in progress, so the widget does not come back looking held down and a late
    // pointer-up does not call Released.
    pressed_ = false;
    pressAccepted_ = false;
    if (targetGraphic) targetGraphic->tint = Color::White();
}

Color Selectable::StateColor() const {
    Color c = colors.normalColor;
    // The order sets the priority: disabled beats pressed, and pressed beats selected.
    if (!IsInteractable())
        c = colors.disabledColor;
    else if (pressed_)
        c = colors.pressedColor;
    else if (IsSelected())
        c = colors.selectedColor;
    const float m = colors.colorMultiplier;
    // Each channel is capped at 1: 0.8 with a multiplier of 1.5 gives 1, not 1.2.
    return {std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m),
            std::min(1.0f, c.a * m)};
}

void Selectable::ApplyTint(bool instant) {
    if (transition != Transition::ColorTint || !targetGraphic) return;
    const Color want = StateColor();
    if (instant || colors.fadeDuration <= 0) {
        tintFrom_ = tintTo_ = want;
        fading_ = false;
        targetGraphic->tint = want;
        return;
    }
    // Update calls this every frame, so a fade already heading for the same colour must go on
    // instead of restarting.
    if (want == tintTo_) return;
    // Starting from the tint now on screen avoids a jump when one fade interrupts another.
    tintFrom_ = targetGraphic->tint;
    tintTo_ = want;
    fadeElapsed_ = 0;
    fading_ = true;
}

void Selectable::Update() {
    ApplyTint(false);
    if (!fading_ || !targetGraphic) return;
    // Unscaled time: a paused game (time scale 0) still shows its buttons react.
    fadeElapsed_ += gameObject().engine().time().unscaledDeltaTime;
    // With a fade of 0.1 seconds, 0.025 seconds elapsed gives t = 0.25, a quarter of the way.
    const float t = Clamp01(fadeElapsed_ / colors.fadeDuration);
    const Color& a = tintFrom_;
    const Color& b = tintTo_;
    targetGraphic->tint = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                           a.a + (b.a - a.a) * t};
    if (t >= 1) fading_ = false;
}

void Selectable::OnPointerDown(const PointerEvent&) {
    // Pressing another widget takes the keyboard away from the field being edited.
    if (InputField* editing = FocusedInputField(gameObject().engine()); editing && editing != this)
        editing->DeactivateInputField();
    if (!IsInteractable()) return;
    pressed_ = true;
    pressAccepted_ = true;
    Ref<Selectable> self(this);
    Pressed();
    if (self) ApplyTint(false);
}

void Selectable::OnPointerUp(const PointerEvent&) {
    pressed_ = false;
    // A press refused in OnPointerDown gets no Released either.
    if (!pressAccepted_) return;
    pressAccepted_ = false;
    Ref<Selectable> self(this);
    Released();
    if (self) ApplyTint(false);
}

void Selectable::OnPointerExit(const PointerEvent&) {
    if (!pressAccepted_) return;
    // Only the pressed look ends here; pressAccepted_ stays set, so a later pointer-up still calls
    // Released.
    pressed_ = false;
    Ref<Selectable> self(this);
    Exited();
    if (self) ApplyTint(false);
}

// ---------------------------------------------------------------- Button

void Button::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) onClick.Invoke();
}

// ---------------------------------------------------------------- Toggle

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* g = group_.get();
    // The group's rules apply only while both the group and this toggle are active.
    const bool grouped = g && g->isActiveAndEnabled() && isActiveAndEnabled();
    // The last toggle that is on in a group that must keep one stays on.
    if (grouped && !on && isOn_ && !g->allowSwitchOff) {
        bool otherOn = false;
        for (Toggle* t : g->Toggles())
            if (t != this && t->isOn_) otherOn = true;
        if (!otherOn) return;
    }
    const bool changed = on != isOn_;
    // Stored before the group is called, so that listeners of the other toggles already see this
    // one on. Its own event comes last, and only for a real change.
    isOn_ = on;
    if (graphic) graphic->SetEnabled(isOn_);
    Ref<Toggle> self(this);
    if (grouped && on) g->TurnOthersOff(this, notify);
    if (self && changed && notify) onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (group_.get() == g) return;
    // The old group must let go before group_ is overwritten, or its list would keep this toggle.
    if (auto* old = group_.get()) old->Remove(this);
    group_ = g;
    if (g) {
        g->Add(this);
        // A toggle that joins while on wins over the ones already on, and those notify their
        // listeners.
        if (isOn_) g->TurnOthersOff(this, true);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (graphic) graphic->SetEnabled(isOn_);
    // Add ignores a toggle it already has, so enabling repeatedly leaves one entry.
    if (auto* g = group_.get()) g->Add(this);
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

// ---------------------------------------------------------------- ToggleGroup

void ToggleGroup::Add(Toggle* t) {
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::Remove(Toggle* t) {
    // Also clears out references to toggles that no longer exist.
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [&](const Ref<Toggle>& r) { return !r || r.get() == t; }),
                   toggles_.end());
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    // The toggle's own group reference decides membership; a listed toggle that points to another
    // group is left out.
    for (auto& r : toggles_)
        if (r && r->group() == this) out.push_back(r.get());
    return out;
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : Toggles())
        if (t->isOn()) return true;
    return false;
}

void ToggleGroup::TurnOthersOff(Toggle* on, bool notify) {
    for (Toggle* t : Toggles()) {
        if (t == on || !t->isOn_) continue;
        Ref<Toggle> keep(t);
        // Written directly instead of through Set, so switching off the others neither checks
        // allowSwitchOff nor walks the group again.
        t->isOn_ = false;
        if (t->graphic) t->graphic->SetEnabled(false);
        if (notify && keep) t->onValueChanged.Invoke(false);
    }
}

} // namespace engine
