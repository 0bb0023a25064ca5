// Animation components that play named states: each state tweens the object's local
// position, scale, rotation and opacity (through its CanvasGroup) over a duration with an
// easing, optionally flips through sprite frames on its Image, and runs once, repeats or
// goes back and forth. Driven by Update on game time, so the time scale applies.
#pragma once

#include "engine/core/event.h"
#include "engine/render/shapes.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, InOutCubic, OutBack, InOutSine };
float Evaluate(Ease ease, float t);

struct AnimatorState {
    enum class Loop { Once, Repeat, PingPong };

    std::string name;
    float duration = 1; // seconds of game time
    Ease ease = Ease::Linear;
    Loop loop = Loop::Once;
    // A missing "from" starts at the value the object has when the state is played; a
    // missing "to" leaves that property alone.
    std::optional<Vec2> fromPosition, toPosition; // local
    std::optional<Vec2> fromScale, toScale;
    std::optional<float> fromRotation, toRotation; // degrees
    std::optional<float> fromAlpha, toAlpha;       // CanvasGroup alpha (added when missing)
    std::vector<SpritePtr> frames;                 // shown in turn on the object's Image over the duration
    std::string next;                              // a state that plays when this one (Once) ends
};

class Animator : public Cloneable<Animator> {
public:
    const char* TypeName() const override { return "Animator"; }

    std::vector<AnimatorState> states;
    std::string defaultState; // played each time the animator is enabled
    float speed = 1;
    Event<const std::string&> onStateEnd; // a Once state reached its end

    AnimatorState& AddState(AnimatorState state);
    bool HasState(const std::string& name) const;
    // Starts the state from its beginning; an unknown name logs and changes nothing.
    void Play(const std::string& name);
    void Stop();
    bool IsPlaying() const { return playing_; }
    const std::string& CurrentState() const { return current_; }
    float NormalizedTime() const; // 0 to 1 through the current pass

    void OnEnable() override;
    void Update() override;

private:
    const AnimatorState* Find(const std::string& name) const;
    void Apply(const AnimatorState& s, float t);
    std::string current_;
    bool playing_ = false;
    double elapsed_ = 0;
    Vec2 startPosition_, startScale_{1, 1};
    float startRotation_ = 0, startAlpha_ = 1;
};

} // namespace engine
