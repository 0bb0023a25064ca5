/*
 * Drives the object and component layer one frame at a time and checks hook order, when
 * destruction and scene changes take effect, and how objects are found, copied and placed.
 * Recorder components append their hooks to one vector, which the fixture lends them through
 * g_calls, so a lifecycle test acts on the engine, steps some frames and compares the whole
 * vector. Destroy and LoadScene are deferred, so those tests look once after the call and again
 * after a step, with Ref handles that turn empty when their target is gone.
 */
#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using ruvi_test::EngineTest;

namespace {

// Points at the running fixture's vector and is null between tests, in which case Note drops the
// hook.
std::vector<std::string>* g_calls = nullptr;

// Records every lifecycle hook as "<label>.<hook>".
class Recorder : public Cloneable<Recorder> {
public:
    explicit Recorder(std::string l = "r") : label(std::move(l)) {}
    std::string label;
    void Note(const char* hook) {
        if (g_calls) g_calls->push_back(label + "." + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

class ObjectTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_calls = &calls;
    }
    void TearDown() override {
        // The base tears down first, while the vector is still connected, so a hook fired during
        // that teardown has somewhere to write. The pointer is cut before the fixture and its
        // vector are destroyed.
        EngineTest::TearDown();
        g_calls = nullptr;
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(ObjectTest, LifecycleRunsInOneOrder) {
    auto* o = eng->CreateObject("A");
    o->AddComponent<Recorder>("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    // Start waits for the first frame and runs before that frame's Update. Two frames therefore
    // give one Start and two Updates, and switching the object off and on later does not bring a
    // second Start.
    eng->StepFrames(2);
    o->SetActive(false);
    o->SetActive(true);
    // The object still gets an Update in the frame after this call; OnDisable and OnDestroy come
    // at the end of that frame.
    eng->Destroy(o);
    eng->StepFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update",
                                               "a.OnDisable", "a.OnEnable", "a.Update", "a.OnDisable",
                                               "a.OnDestroy"}));
}

TEST_F(ObjectTest, InactiveObjectWakesOnFirstActivationAndParentsComeFirst) {
    auto* parent = eng->CreateObject("P");
    parent->SetActive(false);
    // The child is switched on itself but sits under a hidden parent, so adding a component to it
    // does not wake that component yet.
    auto* child = eng->CreateObject("C", parent);
    parent->AddComponent<Recorder>("p");
    child->AddComponent<Recorder>("c");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    // The parent finishes both of its hooks before the child gets Awake, so a child may rely on
    // its parent being enabled.
    EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    // A child hidden on its own stays hidden when the parent is shown again.
    calls.clear();
    // With the child's own switch off first, hiding and showing the parent produces hooks for p
    // alone.
    child->SetActive(false);
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable", "p.OnDisable", "p.OnEnable"}));
}

TEST_F(ObjectTest, DestroyIsDeferredAndHandlesEmpty) {
    auto* o = eng->CreateObject("Gone");
    auto* child = eng->CreateObject("Child", o);
    auto* rec = child->AddComponent<Recorder>();
    Ref<SceneObject> ref(o);
    // This handle is to a component on the child, so it shows that destroying the root takes the
    // whole subtree with it.
    Ref<Recorder> compRef(rec);
    eng->Destroy(o);
    EXPECT_TRUE(ref); // still there until the end of the frame
    eng->StepFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(ref.get(), nullptr);

    auto* later = eng->CreateObject("Later");
    Ref<SceneObject> laterRef(later);
    eng->Destroy(later, 0.5);
    // The delay counts stepped time: 0.45 is short of 0.5, and the next 0.1 brings it to 0.55.
    eng->Step(0.45);
    EXPECT_TRUE(laterRef);
    eng->Step(0.1);
    EXPECT_FALSE(laterRef);
}

TEST_F(ObjectTest, SceneLoadHappensAtEndOfFrameAndKeepsPersistentObjects) {
    int builds = 0;
    eng->RegisterScene("One", [&](Engine& e) {
        ++builds;
        e.CreateObject("InOne")->AddComponent<Recorder>("one");
    });
    eng->RegisterScene("Two", [&](Engine& e) { e.CreateObject("InTwo"); });
    std::vector<std::string> loaded;
    eng->AddSceneLoadedListener([&](const std::string& n) { loaded.push_back(n); });
    ASSERT_TRUE(eng->LoadSceneNow("One"));
    auto* keeper = eng->CreateObject("Keeper");
    // Keeper is created while One is active and would otherwise go with that scene, as InOne does.
    eng->DontDestroyOnLoad(keeper);
    Ref<SceneObject> inOne(eng->Find("InOne"));
    eng->LoadScene("Two");
    EXPECT_EQ(eng->ActiveSceneName(), "One");
    EXPECT_TRUE(inOne);
    eng->StepFrames(1);
    EXPECT_EQ(eng->ActiveSceneName(), "Two");
    EXPECT_FALSE(inOne);
    EXPECT_NE(eng->Find("InTwo"), nullptr);
    EXPECT_EQ(eng->Find("Keeper"), keeper);
    EXPECT_TRUE(keeper->IsPersistent());
    EXPECT_EQ(loaded, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(builds, 1);
    // An unregistered name is reported in the log and does not throw.
    eng->LoadScene("Nowhere");
    EXPECT_TRUE(Logged("no scene named 'Nowhere'"));
}

TEST_F(ObjectTest, FindByNamePathIndexAndType) {
    auto* canvas = eng->CreateObject("Canvas");
    auto* panel = eng->CreateObject("Panel", canvas);
    auto* first = eng->CreateObject("First", panel);
    auto* button = eng->CreateObject("Button", panel);
    button->AddComponent<Recorder>("b");
    // Hiding the panel makes First and Button inactive through their parent, although their own
    // switches stay on.
    panel->SetActive(false);

    EXPECT_EQ(eng->Find("Canvas/Panel/Button"), nullptr); // inactive
    // The second argument lets the search include inactive objects.
    EXPECT_EQ(eng->Find("Canvas/Panel/Button", true), button);
    EXPECT_EQ(eng->Find("Button", true), button);
    // A search from an object takes a path relative to it, and here it reaches a child of a hidden
    // panel without a flag.
    EXPECT_EQ(canvas->Find("Panel/First"), first);
    EXPECT_EQ(panel->GetChild(1), button);
    // The panel has two children, so index 2 is one past the end and gives null.
    EXPECT_EQ(panel->GetChild(2), nullptr);
    EXPECT_EQ(eng->FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(eng->FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_EQ(button->Path(), "Canvas/Panel/Button");
    button->SetSiblingIndex(0);
    EXPECT_EQ(panel->GetChild(0), button);
}

TEST_F(ObjectTest, InstantiateCopiesSubtreeAndRedirectsInnerHandles) {
    // One handle points inside the copied subtree and one outside it. A copy must redirect the
    // first to its own child and leave the second alone, or a copied row would drive the
    // template's label.
    struct Linker : Cloneable<Linker> {
        Ref<SceneObject> inner, outer;
        int value = 0;
    };
    auto* outside = eng->CreateObject("Outside");
    auto* tmpl = eng->CreateObject("Row");
    auto* label = eng->CreateObject("Label", tmpl);
    auto* link = tmpl->AddComponent<Linker>();
    link->inner = label;
    link->outer = outside;
    link->value = 7;
    tmpl->SetActive(false);

    auto* copy = eng->Instantiate(tmpl, outside);
    ASSERT_NE(copy, nullptr);
    copy->SetActive(true);
    auto* copied = copy->GetComponent<Linker>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->value, 7);
    EXPECT_EQ(copied->inner.get(), copy->GetChild(0));
    EXPECT_NE(copied->inner.get(), label);
    EXPECT_EQ(copied->outer.get(), outside);
    EXPECT_EQ(copy->Parent(), outside);
    EXPECT_EQ(link->inner.get(), label); // the original is untouched
}

namespace {
// The first Manager to wake takes the static handle and its object becomes persistent. A later one
// finds the handle taken and has its own object destroyed.
struct Manager : Component {
    static Ref<Manager> instance;
    void Awake() override { ClaimSingleInstance(this, instance); }
};
Ref<Manager> Manager::instance;
} // namespace

TEST_F(ObjectTest, SecondSingleInstanceDestroysItsOwnObject) {
    auto* first = eng->CreateObject("Manager");
    first->AddComponent<Manager>();
    Ref<SceneObject> second(eng->CreateObject("Manager2"));
    second->AddComponent<Manager>();
    // The losing object is destroyed at the end of a frame, so a step is needed before its handle
    // is empty.
    eng->StepFrames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(Manager::instance->owner(), first);
    EXPECT_TRUE(first->IsPersistent());
}

TEST_F(ObjectTest, NamedMethodsAndWorldTransform) {
    struct Host : Component {
        std::string got;
        // Awake runs inside AddComponent on an active object, so the method can be called by name
        // without stepping a frame.
        void Awake() override {
            ExposeMethod("Receive", [this](const std::string& s) { got = s; });
        }
    };
    auto* o = eng->CreateObject("Bridge");
    auto* h = o->AddComponent<Host>();
    EXPECT_TRUE(o->SendMessage("Receive", "{\"a\":1}"));
    EXPECT_EQ(h->got, "{\"a\":1}");
    EXPECT_FALSE(o->SendMessage("Missing", ""));

    auto* parent = eng->CreateObject("P");
    parent->SetLocalPosition({100, 50});
    parent->SetLocalScale(2);
    auto* child = eng->CreateObject("C", parent);
    child->SetLocalPosition({10, -5});
    // Parent scale applies before parent position: 100 + 2 * 10 = 120 and 50 + 2 * -5 = 40.
    EXPECT_EQ(child->Position(), (Vec2{120, 40}));
    child->SetPosition({0, 0});
    // Setting a world position solves the same sum backwards: (0 - 100) / 2 = -50 and (0 - 50) / 2
    // = -25.
    EXPECT_EQ(child->LocalPosition(), (Vec2{-50, -25}));
}

TEST_F(ObjectTest, RectTransformAnchorsAgainstTheCanvas) {
    auto* canvasObj = eng->CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>();
    auto* panel = eng->CreateObject("Panel", canvasObj);
    auto* rt = panel->AddComponent<RectTransform>();
    // Anchored at (0.5, 0.3) of the canvas, 400 by 60, as a loading label would be.
    rt->SetAnchor({0.5f, 0.3f}, {0, 0}, {400, 60});
    // The canvas measures 1080 by 1920, so the anchor lies at 0.5 * 1080 = 540 and 0.3 * 1920 =
    // 576. The rectangle is centred there, which puts its left edge at 540 - 200 = 340.
    EXPECT_EQ(panel->Position(), (Vec2{540, 576}));
    const Rect r = rt->WorldRect();
    EXPECT_FLOAT_EQ(r.x, 340);
    EXPECT_FLOAT_EQ(r.w, 400);
    // Moving by local position keeps the anchors and changes the anchored position.
    panel->SetLocalPosition({10, 20});
    // Local position counts from the canvas centre (540, 960), anchored position from the anchor
    // (540, 576). Height 20 above the centre is 980, which is 404 above the anchor.
    EXPECT_EQ(rt->anchoredPosition, (Vec2{10, 20 + 960 - 576}));
    auto* full = eng->CreateObject("Full", canvasObj);
    // The arguments are left, bottom, right and top margins, so the width loses 10 + 30 and the
    // height loses 20 + 40.
    full->AddComponent<RectTransform>()->Stretch(10, 20, 30, 40);
    const Rect f = full->rectTransform()->WorldRect();
    EXPECT_FLOAT_EQ(f.x, 10);
    EXPECT_FLOAT_EQ(f.y, 20);
    EXPECT_FLOAT_EQ(f.w, 1080 - 40);
    EXPECT_FLOAT_EQ(f.h, 1920 - 60);
}
