#include "engine/ui/layout.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class LayoutTest : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneObject* canvas = eng->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        list = eng->CreateObject("List", canvas);
        // 600 wide, 1000 tall, its top-left corner at (100, 1500) on the canvas.
        list->AddComponent<RectTransform>()->SetAnchor({0, 0}, {400, 1000}, {600, 1000});
        group = list->AddComponent<VerticalLayoutGroup>();
        group->padding = {10, 20, 30, 40};
        group->spacing = 5;
    }
    SceneObject* Row(const std::string& name, float height) {
        SceneObject* r = eng->CreateObject(name, list);
        r->AddComponent<RectTransform>()->SetAnchor({0.5f, 0.5f}, {}, {50, height});
        return r;
    }
    // The row's top-left corner and size on the canvas.
    static Rect Placed(const SceneObject* r) { return r->rectTransform()->WorldRect(); }

    SceneObject* list = nullptr;
    VerticalLayoutGroup* group = nullptr;
};

} // namespace

TEST_F(LayoutTest, ChildrenStackFromTheTopAndFollowChangesOncePerFrame) {
    SceneObject* a = Row("A", 100);
    SceneObject* b = Row("B", 50);
    group->Rebuild();
    // Left edge at 100 + 10, full inner width 600 - 10 - 20; first top at 1500 - 30.
    EXPECT_EQ(Placed(a).x, 110);
    EXPECT_EQ(Placed(a).w, 570);
    EXPECT_EQ(Placed(a).y + Placed(a).h, 1470);
    EXPECT_EQ(Placed(b).y + Placed(b).h, 1470 - 100 - 5);

    // Added and hidden children are picked up by the next frame without a call.
    SceneObject* c = Row("C", 70);
    c->SetSiblingIndex(0);
    eng->StepFrames(1);
    EXPECT_EQ(Placed(c).y + Placed(c).h, 1470);
    EXPECT_EQ(Placed(a).y + Placed(a).h, 1470 - 70 - 5);
    a->SetActive(false);
    eng->StepFrames(1);
    EXPECT_EQ(Placed(b).y + Placed(b).h, 1470 - 70 - 5);

    // A child that ignores layout keeps its own place.
    a->SetActive(true);
    auto* ignore = a->AddComponent<LayoutElement>();
    ignore->ignoreLayout = true;
    eng->StepFrames(1);
    EXPECT_EQ(Placed(b).y + Placed(b).h, 1470 - 70 - 5);
}

TEST_F(LayoutTest, LayoutElementsSizeControlledChildrenAndTheFitterSizesTheList) {
    group->childControlHeight = true;
    group->childForceExpandWidth = false;
    group->childAlignment = TextAnchor::UpperCenter;
    SceneObject* a = Row("A", 10);
    auto* el = a->AddComponent<LayoutElement>();
    el->preferredHeight = 120;
    el->preferredWidth = 200;
    SceneObject* b = Row("B", 10);
    b->AddComponent<LayoutElement>()->minHeight = 80; // the preferred 10 is less than the minimum
    list->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    group->Rebuild();
    EXPECT_EQ(Placed(a).h, 120);
    EXPECT_EQ(Placed(a).w, 200);
    EXPECT_EQ(Placed(a).x, 100 + 10 + (570 - 200) / 2.0f); // centred in the inner width
    EXPECT_EQ(Placed(b).h, 80);
    EXPECT_EQ(list->rectTransform()->Size().y, 30 + 120 + 5 + 80 + 40);
    EXPECT_EQ(group->PreferredHeight(), 30 + 120 + 5 + 80 + 40);

    el->preferredHeight = 200; // a changed element is a change of the list
    eng->StepFrames(1);
    EXPECT_EQ(Placed(a).h, 200);
    EXPECT_EQ(list->rectTransform()->Size().y, 30 + 200 + 5 + 80 + 40);
}
