/*
 * Checks that an Animator moves its object's position, scale, alpha and rotation along named
 * states as the engine is stepped. The fixture registers a one-shot eased state and a repeating
 * one; the tests start a state, step by chosen amounts and read the values back from the object.
 * Progress follows scaled game time, so the time scale is shared state that a test must put back.
 */
#include "engine/ui/animator.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/render/graphic.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class AnimatorTest : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the next line already uses eng.
        EngineTest::SetUp();
        obj = eng->CreateObject("Panel");
        anim = obj->AddComponent<Animator>();
        AnimatorState show;
        show.name = "Show";
        show.duration = 0.5f;
        show.ease = Ease::OutQuad;
        show.fromPosition = Vec2{0, -300};
        show.toPosition = Vec2{0, 0};
        show.fromScale = Vec2{0.5f, 0.5f};
        show.toScale = Vec2{1, 1};
        show.fromAlpha = 0;
        show.toAlpha = 1;
        anim->AddState(show);
        AnimatorState spin;
        spin.name = "Spin";
        spin.duration = 1;
        // Only the end rotation is set; the start keeps its default, and a quarter turn reading 90
        // degrees shows that it is 0.
        spin.loop = AnimatorState::Loop::Repeat;
        spin.toRotation = 360;
        anim->AddState(spin);
    }
    SceneObject* obj = nullptr;
    Animator* anim = nullptr;
};

} // namespace

TEST_F(AnimatorTest, AStateTweensToItsEndValuesOnGameTime) {
    std::vector<std::string> ended;
    anim->onStateEnd.AddListener([&](const std::string& s) { ended.push_back(s); });
    anim->Play("Show");
    // Play applies the start values at once, before a step has run.
    EXPECT_EQ(obj->LocalPosition(), (Vec2{0, -300}));
    eng->Step(0.25);
    const float half = Evaluate(Ease::OutQuad, 0.5f); // 0.75
    // A step of 0.25 is half of the 0.5 duration, and the easing turns 0.5 into 0.75, so y is -300
    // + 225 = -75.
    EXPECT_NEAR(obj->LocalPosition().y, -300 + 300 * half, 1e-3f);
    EXPECT_NEAR(obj->GetComponent<CanvasGroup>()->alpha, half, 1e-3f);
    EXPECT_TRUE(ended.empty());

    // The total of 0.75 overshoots the duration. The values must stop exactly at the end, hence
    // the exact comparisons, and the listener must have fired once.
    eng->Step(0.5);
    EXPECT_EQ(obj->LocalPosition(), (Vec2{0, 0}));
    EXPECT_EQ(obj->LocalScale(), (Vec2{1, 1}));
    EXPECT_EQ(obj->GetComponent<CanvasGroup>()->alpha, 1);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(ended, (std::vector<std::string>{"Show"}));

    // Game time: a paused game does not move its animations.
    anim->Play("Show");
    Time::SetTimeScale(0);
    eng->Step(1);
    EXPECT_EQ(obj->LocalPosition(), (Vec2{0, -300}));
    // The time scale is set through a static call, so it is put back and not left at 0.
    Time::SetTimeScale(1);
}

TEST_F(AnimatorTest, ALoopRepeatsAndDisablingFreezesIt) {
    anim->defaultState = "Spin";
    // The component was added before defaultState was set, so it is switched off and on again to
    // make the default play.
    anim->SetEnabled(false);
    anim->SetEnabled(true); // enabling plays the default state from its start
    EXPECT_EQ(anim->CurrentState(), "Spin");
    eng->Step(1.25);
    // 1.25 turns into a loop of length 1 leave a quarter turn: 0.25 * 360 = 90.
    EXPECT_NEAR(obj->LocalRotation(), 90, 0.01f);
    anim->SetEnabled(false);
    eng->Step(0.5);
    EXPECT_NEAR(obj->LocalRotation(), 90, 0.01f);
    // Disabling pauses a state and does not end it, so it still counts as playing.
    EXPECT_TRUE(anim->IsPlaying());

    anim->Play("Missing");
    EXPECT_TRUE(Logged("no state named 'Missing'"));
    // An unknown name is logged and leaves the current state in place.
    EXPECT_EQ(anim->CurrentState(), "Spin");
}
