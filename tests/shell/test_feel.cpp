/*
 * Checks button press feedback and panel show and hide animations in a scene built in code, with a
 * recorder in place of sound output. The Feel fixture holds the canvas, the recorder and the
 * pointer helpers, and the panel tests build on it. Each animation test triggers a change, steps
 * the game clock and then compares scale, position, alpha or played clips.
 */
#include "shell/feel.h"

#include <gtest/gtest.h>

#include "engine/core/audio.h"
#include "engine_fixture.h"
#include "match_screen/sound_manager.h"

using engine::SceneObject;
using namespace Ruvi::UI;

namespace {

class Feel : public ruvi_test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        audio = &engine::SilentAudio::InstallNew();
        SceneObject* canvas = eng->CreateObject("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        root = canvas;
        eng->CreateObject("Sound")->AddComponent<::SoundManager>();
    }
    engine::Button* MakeButton(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = eng->CreateObject(name, parent ? parent : root);
        o->AddComponent<engine::RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, {200, 100});
        o->AddComponent<engine::Image>();
        return o->AddComponent<engine::Button>();
    }
    void Press() {
        eng->QueuePointer({engine::PointerAction::Down, 0, {540, 960}});
        eng->Tick();
    }
    void Release() {
        eng->QueuePointer({engine::PointerAction::Up, 0, {540, 960}});
        eng->Tick();
    }
    // Counts recorded paths containing "click" since set-up, so a test that presses twice has to
    // compare with an earlier count.
    size_t Clicks() const {
        size_t n = 0;
        for (const auto& p : audio->PlayedPaths())
            n += p.find("click") != std::string::npos;
        return n;
    }

    engine::SilentAudio* audio = nullptr;
    SceneObject* root = nullptr;
};

TEST_F(Feel, APressShrinksAndClicksAndAReleaseGrowsBackExactly) {
    engine::Button* b = MakeButton("Play");
    b->gameObject().AddComponent<ButtonFeedback>();
    eng->Tick();
    Press();
    EXPECT_EQ(Clicks(), 1u);
    eng->Step(0.2);
    EXPECT_FLOAT_EQ(b->gameObject().LocalScale().x, 0.95f);
    Release();
    // 0.03 seconds is too short for the growth to finish, so the scale must lie strictly between
    // 0.95 and 1; a further 0.2 must bring it to exactly 1.
    eng->Step(0.03);
    EXPECT_GT(b->gameObject().LocalScale().x, 0.95f);
    EXPECT_LT(b->gameObject().LocalScale().x, 1.0f);
    eng->Step(0.2);
    EXPECT_EQ(b->gameObject().LocalScale().x, 1.0f);
}

TEST_F(Feel, AQuickTapEndsAtTheRestingScaleAndADisabledButtonNeitherShrinksNorClicks) {
    engine::Button* b = MakeButton("Play");
    // Set before the feedback is added, so the resting scale is 2: a release that returned to a
    // fixed 1 would fail here.
    b->gameObject().SetLocalScale(2.0f);
    b->gameObject().AddComponent<ButtonFeedback>();
    eng->Tick();
    Press();
    eng->Step(0.03);
    Release();
    eng->Step(0.3);
    EXPECT_EQ(b->gameObject().LocalScale().x, 2.0f);
    b->interactable = false;
    const size_t clicks = Clicks();
    Press();
    eng->Step(0.2);
    EXPECT_EQ(b->gameObject().LocalScale().x, 2.0f);
    EXPECT_EQ(Clicks(), clicks);
}

// B0 and B1 already have feedback, so B2, B3 and the inactive B4 are the three enhanced; a second
// run finds none left.
TEST_F(Feel, EnhancingAPanelAddsFeedbackOnlyWhereThereIsNone) {
    SceneObject* panel = eng->CreateObject("ShopPanel", root);
    panel->AddComponent<engine::RectTransform>();
    for (int i = 0; i < 5; ++i) {
        engine::Button* b = MakeButton("B" + std::to_string(i), panel);
        if (i < 2) b->gameObject().AddComponent<ButtonFeedback>();
        if (i == 4) b->gameObject().SetActive(false);
    }
    EXPECT_EQ(UIFeelEnhancer::EnhanceAllButtons(panel), 3);
    EXPECT_TRUE(Logged("[UIFeelEnhancer] Automatically enhanced 3 buttons in ShopPanel"));
    EXPECT_EQ(UIFeelEnhancer::EnhanceAllButtons(panel), 0);
    EXPECT_EQ(panel->GetComponentsInChildren<ButtonFeedback>(true).size(), 5u);
}

class PanelAnimation : public Feel {
public:
    PanelAnimator* MakePanel() {
        SceneObject* p = eng->CreateObject("Panel", root);
        p->AddComponent<engine::RectTransform>()->SetAnchor({0.5f, 0.5f}, {10, 20}, {400, 400});
        PanelAnimator* a = p->AddComponent<PanelAnimator>();
        p->SetActive(false);
        return a;
    }
};

TEST_F(PanelAnimation, AFadeSlideComesInFromTheRightAndIgnoresASecondShow) {
    PanelAnimator* a = MakePanel();
    a->ShowPanel();
    EXPECT_TRUE(a->isAnimating);
    // The slide starts about 300 to the right of the resting x of 10, hence 310; the tolerance
    // allows for some first movement.
    EXPECT_NEAR(a->rectTransform->anchoredPosition.x, 310, 10);
    EXPECT_LT(a->canvasGroup->alpha, 0.05f);
    eng->Step(0.1);
    a->HidePanel(); // ignored while it runs
    eng->Step(0.25);
    EXPECT_FALSE(a->isAnimating);
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_EQ(a->rectTransform->anchoredPosition.x, 10);
    EXPECT_EQ(a->canvasGroup->alpha, 1.0f);
}

TEST_F(PanelAnimation, APanelHiddenMidAnimationRestsAndAnimatesAgainLater) {
    PanelAnimator* a = MakePanel();
    a->ShowPanel();
    eng->Step(0.1);
    // Deactivating in mid-slide must restore x 10 and alpha 1 at once, without a further step, so
    // that the next show starts from the true resting place.
    a->gameObject().SetActive(false);
    EXPECT_FALSE(a->isAnimating);
    EXPECT_EQ(a->rectTransform->anchoredPosition.x, 10);
    EXPECT_EQ(a->canvasGroup->alpha, 1.0f);
    bool shown = false;
    a->ShowPanel([&] { shown = true; });
    eng->Step(0.4);
    EXPECT_TRUE(shown);
    bool hidden = false;
    a->HidePanel([&] { hidden = true; });
    eng->Step(0.4);
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(a->gameObject().activeSelf());
}

} // namespace
