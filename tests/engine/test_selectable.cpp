/*
 * Builds small canvases of widgets, feeds them pointer input and checks which ones react and how
 * they look. The fixture supplies the canvas and a button factory whose listener adds the button's
 * name to a shared click list. Pointer calls only queue input; listeners run during the next
 * engine step, so a test queues, steps and then checks. The tests go from hit testing to edits of
 * the listener list, press and release sequences, state tints and toggle groups.
 */
#include "engine/ui/selectable.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class WidgetTest : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas = eng->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // A button with an image background, centred at `center` (canvas units) on the canvas.
    Button* MakeButton(const std::string& name, Vec2 center, Vec2 size = {400, 200},
                       SceneObject* parent = nullptr) {
        SceneObject* o = eng->CreateObject(name, parent ? parent : canvas);
        // Anchoring at {0, 0} puts the button in the same coordinates that taps use. A centre of
        // {300, 500} with the default width of 400 therefore covers x 100 to 500.
        o->AddComponent<RectTransform>()->SetAnchor({0, 0}, center, size);
        // The image is what a tap hits: the case that clears its raycastTarget lets the tap
        // through to the button behind.
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        // The name is captured by value because the listener is called long after this function
        // has returned.
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    // The three helpers queue without dispatching. Events queued before one step are handled in
    // order, so a press and a release can share a frame and still make a click.
    void Press(Vec2 p) { eng->QueuePointer({PointerAction::Down, 0, p}); }
    void Move(Vec2 p) { eng->QueuePointer({PointerAction::Move, 0, p}); }
    void Release(Vec2 p) { eng->QueuePointer({PointerAction::Up, 0, p}); }

    SceneObject* canvas = nullptr;
    std::vector<std::string> clicks;
};

} // namespace

TEST_F(WidgetTest, ATapClicksOnlyTheTopmostRaycastTarget) {
    // "Back" spans x 100..500, "Front" (a later sibling, drawn over it) x 300..700.
    const Vec2 overlap{400, 500}, backOnly{200, 500}, frontOnly{600, 500}, nowhere{900, 900};
    // `setup` alters the pair of buttons, one tap follows at `tap`, and `clicks` lists the names
    // expected, empty when no button may react.
    struct Case {
        const char* name;
        std::function<void(Button& back, Button& front)> setup;
        Vec2 tap;
        std::vector<std::string> clicks;
    };
    // The cases differ in whether "Front" is still a target. If it no longer is, the tap falls
    // through to "Back"; if it is but cannot be used, it swallows the tap and nobody is clicked.
    const Case cases[] = {
        {"overlap goes to the front", [](Button&, Button&) {}, overlap, {"Front"}},
        {"back alone", [](Button&, Button&) {}, backOnly, {"Back"}},
        {"front alone", [](Button&, Button&) {}, frontOnly, {"Front"}},
        {"empty canvas", [](Button&, Button&) {}, nowhere, {}},
        {"a group that does not block lets the tap through",
         [](Button&, Button& f) { f.gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false; },
         overlap,
         {"Back"}},
        {"a non-interactable button still catches the tap",
         [](Button&, Button& f) { f.interactable = false; },
         overlap,
         {}},
        {"a group that turns interaction off",
         [](Button&, Button& f) { f.gameObject().AddComponent<CanvasGroup>()->interactable = false; },
         overlap,
         {}},
        {"an image without raycastTarget is not hit",
         [](Button&, Button& f) { f.gameObject().GetComponent<Image>()->raycastTarget = false; },
         overlap,
         {"Back"}},
        {"a label over the button does not take the tap",
         [this](Button&, Button& f) {
             SceneObject* l = eng->CreateObject("Label", &f.gameObject());
             // Stretching the label over its parent puts it in the path of the tap, which must
             // still count for the button underneath.
             l->AddComponent<RectTransform>()->Stretch();
             l->AddComponent<Text>()->text = "Front";
         },
         frontOnly,
         {"Front"}},
        {"a hidden button is not there",
         [](Button&, Button& f) { f.gameObject().SetActive(false); },
         overlap,
         {"Back"}},
        {"a canvas with a higher sorting order is on top",
         [this](Button& b, Button&) {
             SceneObject* top = eng->CreateObject("Top");
             // "Front" stays on the first canvas with the default order, so 5 lifts "Back" above
             // it although "Back" was created earlier.
             top->AddComponent<Canvas>()->sortingOrder = 5;
             b.gameObject().SetParent(top);
         },
         overlap,
         {"Back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases leave buttons hidden, disabled or moved to another canvas, so each one starts from
        // a new engine. The canvas pointer has to be replaced with it, and the setups that capture
        // `this` read both members when called, so they see the new ones.
        eng = std::make_unique<Engine>();
        canvas = eng->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        clicks.clear();
        Button* back = MakeButton("Back", {300, 500});
        Button* front = MakeButton("Front", {500, 500});
        c.setup(*back, *front);
        eng->Tap(c.tap);
        eng->StepFrames(1);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(WidgetTest, ClickListenersCanBeAddedRemovedAndCleared) {
    Button* b = MakeButton("B", {500, 500});
    std::vector<int> calls;
    const int one = b->onClick.AddListener([&] { calls.push_back(1); });
    // Declared ahead of its listener because the second listener captures it by reference and
    // needs the id, which is assigned only further down.
    int three = 0;
    b->onClick.AddListener([&] {
        calls.push_back(2);
        b->onClick.RemoveListener(three);                    // removed before its turn: skipped
        b->onClick.AddListener([&] { calls.push_back(4); }); // added meanwhile: next click
    });
    three = b->onClick.AddListener([&] { calls.push_back(3); });

    eng->Tap({500, 500});
    eng->StepFrames(1);
    // The third listener was removed before its turn, and the one that logs 4 was added too late
    // for this click.
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(clicks.size(), 1u);

    calls.clear();
    EXPECT_TRUE(b->onClick.RemoveListener(one));
    // The result tells whether the id was still registered, so a second removal returns false.
    EXPECT_FALSE(b->onClick.RemoveListener(one));
    eng->Tap({500, 500});
    eng->StepFrames(1);
    // Listener 1 is gone and the 4 added by the first click now runs. The second listener removes
    // an id that no longer exists, which has no effect, and adds another 4 that has to wait for a
    // later click.
    EXPECT_EQ(calls, (std::vector<int>{2, 4}));

    calls.clear();
    clicks.clear();
    // This also drops the listener that MakeButton added, which is why `clicks` stays empty below.
    b->onClick.RemoveAllListeners();
    EXPECT_EQ(b->onClick.ListenerCount(), 0u);
    eng->Tap({500, 500});
    eng->StepFrames(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(clicks.empty());

    // A copy of a button (a row from a template) starts without the original's listeners.
    Button* other = MakeButton("Template", {200, 200});
    SceneObject* copy = eng->Instantiate(&other->gameObject(), canvas);
    // The template covers x 0 to 400 and the moved copy 600 to 1000, so the tap can reach only the
    // copy.
    copy->rectTransform()->anchoredPosition = {800, 200};
    eng->Tap({800, 200});
    eng->StepFrames(1);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.ListenerCount(), 0u);
}

TEST_F(WidgetTest, AClickNeedsTheReleaseInsideAndAnInteractableButton) {
    Button* b = MakeButton("B", {500, 500});
    std::vector<std::string> events;
    b->onPress.AddListener([&] { events.push_back("press"); });
    b->onRelease.AddListener([&] { events.push_back("release"); });
    b->onExit.AddListener([&] { events.push_back("exit"); });
    const Vec2 inside{500, 500}, outside{900, 1500};

    Press(inside);
    // Stepping between press and release makes the held state visible to IsPressed.
    eng->StepFrames(1);
    EXPECT_TRUE(b->IsPressed());
    Move(outside);
    Release(outside);
    eng->StepFrames(1);
    // The button that took the press also gets the release, even with the pointer outside; leaving
    // it costs only the click.
    EXPECT_EQ(events, (std::vector<std::string>{"press", "exit", "release"}));
    EXPECT_TRUE(clicks.empty());

    events.clear();
    Press(outside);
    Release(inside); // a press that began elsewhere is no click
    eng->StepFrames(1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(clicks.empty());

    b->interactable = false;
    Press(inside);
    Release(inside);
    eng->StepFrames(1);
    // A disabled button reports no press or release either, not just no click.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(clicks.empty());

    b->interactable = true;
    Press(inside);
    Release(inside);
    eng->StepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"B"}));
}

TEST_F(WidgetTest, TheTargetGraphicIsTintedByState) {
    Button* b = MakeButton("B", {500, 500});
    Image* img = b->gameObject().GetComponent<Image>();
    img->color = Color::Rgb(0x336699);
    eng->StepFrames(1);
    EXPECT_EQ(img->tint, b->colors.normalColor);

    Press({500, 500});
    eng->Step(0.5); // longer than the fade
    EXPECT_EQ(img->tint, b->colors.pressedColor);
    Release({500, 500});
    eng->Step(0.5);
    EXPECT_EQ(img->tint, b->colors.normalColor);

    // The group sits on the canvas, so the button goes to its disabled tint through an ancestor
    // while its own `interactable` stays true.
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    eng->Step(0.5);
    EXPECT_EQ(img->tint, b->colors.disabledColor);
    EXPECT_EQ(img->color, Color::Rgb(0x336699)); // the game's own colour is left alone
}

TEST_F(WidgetTest, TogglesFlipOnTapAndAGroupKeepsOneOn) {
    auto makeToggle = [&](const std::string& name, Vec2 at, ToggleGroup* group) {
        SceneObject* o = eng->CreateObject(name, canvas);
        o->AddComponent<RectTransform>()->SetAnchor({0, 0}, at, {100, 100});
        o->AddComponent<Image>();
        SceneObject* mark = eng->CreateObject("Checkmark", o);
        mark->AddComponent<RectTransform>()->Stretch();
        auto* t = o->AddComponent<Toggle>();
        t->graphic = mark->AddComponent<Image>();
        // Set off silently before joining the group, so every toggle enters it off, whatever the
        // default is, and no listener hears of it.
        t->SetIsOnWithoutNotify(false);
        t->SetGroup(group);
        return t;
    };
    Toggle* solo = makeToggle("Solo", {100, 100}, nullptr);
    std::vector<bool> changes;
    solo->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    eng->Tap({100, 100});
    eng->StepFrames(1);
    EXPECT_TRUE(solo->isOn());
    EXPECT_TRUE(solo->graphic->enabled());
    eng->Tap({100, 100});
    eng->StepFrames(1);
    EXPECT_FALSE(solo->isOn());
    EXPECT_FALSE(solo->graphic->enabled());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    SceneObject* g = eng->CreateObject("Gender", canvas);
    auto* group = g->AddComponent<ToggleGroup>();
    Toggle* male = makeToggle("Male", {300, 300}, group);
    Toggle* female = makeToggle("Female", {500, 300}, group);
    // Switching "Male" on first gives the tap on "Female" something to turn off.
    male->SetIsOn(true);
    eng->Tap({500, 300});
    eng->StepFrames(1);
    EXPECT_TRUE(female->isOn());
    EXPECT_FALSE(male->isOn());
    eng->Tap({500, 300}); // the only one on stays on
    eng->StepFrames(1);
    EXPECT_TRUE(female->isOn());
    // The same tap that changed nothing a moment ago now clears the last toggle, since the group
    // may be left with none on.
    group->allowSwitchOff = true;
    eng->Tap({500, 300});
    eng->StepFrames(1);
    EXPECT_FALSE(female->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}
