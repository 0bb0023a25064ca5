/*
 * Plays one named state at a time on an object, blending position, scale, rotation and opacity and
 * choosing sprite frames. Play records the object's current values as the starting points and
 * rewinds the clock; Update then advances the clock and hands a 0 to 1 progress to Apply, which
 * eases it and writes the results. A state that runs once stops, tells its listeners and may then
 * lead to the next state.
 */
#include "engine/ui/animator.h"

#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/render/graphic.h"
#include "engine/ui/ui_image.h"

#include <cmath>

namespace engine {

float Evaluate(Ease ease, float t) {
    t = Clamp01(t);
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::OutCubic:
        return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::OutBack: {
        constexpr float C1 = 1.70158f, C3 = C1 + 1;
        // Rises past 1 before settling there, for example about 1.09 at t = 0.5, so an eased value
        // can briefly exceed its target.
        return 1 + C3 * std::pow(t - 1, 3.0f) + C1 * std::pow(t - 1, 2.0f);
    }
    case Ease::InOutSine:
        return -(std::cos(3.14159265358979f * t) - 1) / 2;
    }
    return t;
}

AnimatorState& Animator::AddState(AnimatorState state) {
    // A state with the same name is replaced in place, so names stay unique among states added
    // here. The returned reference points into the vector and is lost when a later addition
    // reallocates it.
    for (auto& s : states)
        if (s.name == state.name) return s = std::move(state);
    states.push_back(std::move(state));
    return states.back();
}

const AnimatorState* Animator::Find(const std::string& name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animator::HasState(const std::string& name) const {
    return Find(name) != nullptr;
}

void Animator::Play(const std::string& name) {
    const AnimatorState* s = Find(name);
    if (!s) {
        Log::Warning("Animator on '" + gameObject().name + "': no state named '" + name + "'");
        return;
    }
    SceneObject& o = gameObject();
    current_ = name;
    playing_ = true;
    elapsed_ = 0;
    startPosition_ = o.LocalPosition();
    startScale_ = o.LocalScale();
    startRotation_ = o.LocalRotation();
    if (s->toAlpha || s->fromAlpha) {
        // The group must exist before the first Apply, which skips opacity when it finds none.
        auto* group = o.GetComponent<CanvasGroup>();
        if (!group) group = o.AddComponent<CanvasGroup>();
        startAlpha_ = group->alpha;
    }
    // Shows the start of the state at once instead of at the next Update.
    Apply(*s, 0);
}

void Animator::Stop() {
    playing_ = false;
}

float Animator::NormalizedTime() const {
    const AnimatorState* s = Find(current_);
    if (!s || s->duration <= 0) return playing_ ? 0 : 1;
    const double passes = elapsed_ / s->duration;
    if (s->loop == AnimatorState::Loop::Once) return static_cast<float>(std::min(1.0, passes));
    // Only the fraction of the current pass counts, in both looping modes: 1.25 passes report 0.25
    // even while a ping-pong is on its way back.
    return static_cast<float>(passes - std::floor(passes));
}

void Animator::Apply(const AnimatorState& s, float t) {
    SceneObject& o = gameObject();
    const float e = Evaluate(s.ease, t);
    // Not clamped, so an overshooting ease carries through; opacity is clamped separately below.
    const auto mix = [e](float a, float b) { return a + (b - a) * e; };
    if (s.toPosition)
        o.SetLocalPosition(Vec2::Lerp(s.fromPosition.value_or(startPosition_), *s.toPosition, e));
    if (s.toScale) o.SetLocalScale(Vec2::Lerp(s.fromScale.value_or(startScale_), *s.toScale, e));
    if (s.toRotation) o.SetLocalRotation(mix(s.fromRotation.value_or(startRotation_), *s.toRotation));
    if (s.toAlpha)
        if (auto* group = o.GetComponent<CanvasGroup>())
            group->alpha = Clamp01(mix(s.fromAlpha.value_or(startAlpha_), *s.toAlpha));
    if (!s.frames.empty())
        if (auto* image = o.GetComponent<Image>()) {
            // Frames follow time, not the easing: a flip-book runs at an even pace.
            const size_t n = s.frames.size();
            // Progress picks the frame: with 4 frames, t = 0.5 gives index 2, and t = 1 would give
            // 4, which the minimum holds at 3.
            image->sprite = s.frames[std::min(n - 1, static_cast<size_t>(t * static_cast<float>(n)))];
        }
}

void Animator::OnEnable() {
    if (!defaultState.empty() && HasState(defaultState)) Play(defaultState);
}

void Animator::Update() {
    if (!playing_) return;
    const AnimatorState* s = Find(current_);
    if (!s) {
        playing_ = false;
        return;
    }
    elapsed_ += static_cast<double>(gameObject().engine().time().deltaTime) * speed;
    // A state without length sits at its end values.
    const double passes = s->duration > 0 ? elapsed_ / s->duration : 1;
    // A looping state without length keeps playing and holds its end values; it never reports an
    // end.
    if (s->duration <= 0 && s->loop != AnimatorState::Loop::Once) {
        Apply(*s, 1);
        return;
    }
    switch (s->loop) {
    case AnimatorState::Loop::Once: {
        if (passes < 1) {
            Apply(*s, static_cast<float>(passes));
            return;
        }
        Apply(*s, 1);
        // Cleared before the listeners run, so that a Play called by one of them shows up as
        // playing_ and the automatic next state does not override it. The names are copied because
        // such a call can change current_, and the reference tells whether the animator survived
        // its listeners.
        playing_ = false;
        const std::string ended = current_;
        const std::string next = s->next; // a listener may change the states
        Ref<Animator> self(this);
        onStateEnd.Invoke(ended);
        if (self && !playing_ && !next.empty()) Play(next);
        return;
    }
    case AnimatorState::Loop::Repeat: {
        const double f = passes - std::floor(passes);
        Apply(*s, static_cast<float>(f));
        return;
    }
    case AnimatorState::Loop::PingPong: {
        // One cycle is two passes, out and back: 1.25 passes give f = 1.25, applied as 0.75.
        const double f = std::fmod(passes, 2.0);
        Apply(*s, static_cast<float>(f <= 1 ? f : 2 - f));
        return;
    }
    }
}

} // namespace engine
