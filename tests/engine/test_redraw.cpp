// A renderer that keeps its picture and redraws only what changed must end every frame with
// the same pixels as one that draws the whole frame, whatever changed, and must not draw at
// all when nothing did.
#include "engine/render/render.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine/render/graphic.h"
#include "engine/render/shapes.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// One fifth of the 1080 by 1920 canvas in both directions, so the canvas fills the output without
// bars and 5 canvas units make one pixel.
constexpr int W = 216, H = 384;

class RedrawTest : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas = eng->CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        // Created first and therefore drawn first, behind the rest. It covers the whole canvas, so
        // a region redrawn without it would show the clear colour and differ from the full
        // picture.
        Box("Background", {540, 960}, {1080, 1920})->color = Color::Rgb(0x203060);
        a = Box("A", {300, 1500}, {200, 200});
        a->color = Color::Rgb(0xFF0000);
        b = Box("B", {800, 400}, {300, 120});
        b->color = Color::Rgb(0x00FF00);
        ring = Box("Ring", {540, 960}, {240, 240});
        ring->sprite = Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.5f, Color::Rgb(0xFFFFFF))});
        group = eng->CreateObject("Group", canvas);
        group->AddComponent<RectTransform>()->SetAnchor({0, 0}, {540, 600}, {1080, 200});
        // The fade is set on the group while the text sits on its child, so a change here has to
        // mark the child's area for redrawing.
        group->AddComponent<CanvasGroup>();
        SceneObject* label = eng->CreateObject("Label", group);
        label->AddComponent<RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, {1000, 200});
        text = label->AddComponent<Text>();
        text->text = "Roll 6";
        text->fontSize = 90;
        text->color = Color::Rgb(0xFFFFFF);
        text->alignment = TextAnchor::MiddleCenter;
    }
    Image* Box(const std::string& name, Vec2 center, Vec2 size) {
        SceneObject* o = eng->CreateObject(name, canvas);
        // Anchored to the bottom left corner, so the centre is given in plain canvas units.
        o->AddComponent<RectTransform>()->SetAnchor({0, 0}, center, size);
        return o->AddComponent<Image>();
    }
    static void Nudge(Image* image, Vec2 by) {
        RectTransform* rt = image->gameObject().rectTransform();
        rt->anchoredPosition = rt->anchoredPosition + by;
    }
    // Copies the picture out as four bytes per pixel, so two renderers can be compared after both
    // have finished.
    static std::vector<uint8_t> Pixels(Renderer& r) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(r.ReadPixels(rgba, w, h));
        return rgba;
    }
    SceneObject* canvas = nullptr;
    Image *a = nullptr, *b = nullptr, *ring = nullptr;
    SceneObject* group = nullptr;
    Text* text = nullptr;
};

TEST_F(RedrawTest, EveryChangeEndsOnTheWholeFramesPixelsAndStillFramesDrawNothing) {
    struct Step {
        const char* what;
        std::function<void()> change; // null: nothing changes
    };
    // The steps build on one another and are not undone: B is already blue when it is hidden and
    // shown again. Later steps rely on this order, for A is moved over B before the two swap
    // places, and B is destroyed last.
    const Step steps[] = {
        {"nothing", nullptr},
        {"a box moves",
         [&] {
             a->gameObject().SetLocalPosition({320, 1480});
         }},
        {"a box changes colour", [&] { b->color = Color::Rgb(0x0000FF); }},
        {"the ring pulses",
         [&] {
             ring->gameObject().SetLocalScale({1.1f, 1.1f});
         }},
        {"nothing again", nullptr},
        {"a box is hidden", [&] { b->gameObject().SetActive(false); }},
        {"it is shown again", [&] { b->gameObject().SetActive(true); }},
        {"the text changes", [&] { text->text = "Roll 5"; }},
        {"the group fades", [&] { group->GetComponent<CanvasGroup>()->alpha = 0.4f; }},
        {"a fill empties", [&] { b->type = Image::Type::Filled, b->fillAmount = 0.3f; }},
        {"a box moves over another",
         [&] {
             a->gameObject().rectTransform()->SetAnchor({0, 0}, {700, 450}, {200, 200});
         }},
        {"the two swap places in the order", [&] { b->gameObject().SetSiblingIndex(1); }},
        {"a box appears",
         [&] {
             Box("C", {150, 200}, {100, 100})->color = Color::Rgb(0xFFFF00);
         }},
        {"a box goes", [&] { eng->Destroy(&b->gameObject()); }},
        {"nothing at the end", nullptr},
    };
    eng->StepFrames(1); // the layout places the boxes
    auto kept = CreateSoftwareRenderer(W, H, true);
    ASSERT_NE(kept, nullptr);
    // The first frame has no earlier picture to build on and is drawn whole. Doing it before the
    // loop means the steps measure just their own changes.
    RenderFrame(*eng, *kept);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) step.change();
        eng->StepFrames(1); // destroys take effect at the end of the frame
        // The counters keep adding up over the renderer's life, so a single frame is judged by the
        // difference between two readings.
        const RedrawStats before = kept->redrawStats();
        RenderFrame(*eng, *kept);
        const RedrawStats after = kept->redrawStats();
        // A new renderer without the keep flag draws the entire scene from nothing, which makes it
        // the reference for the kept picture.
        auto whole = CreateSoftwareRenderer(W, H);
        RenderFrame(*eng, *whole);
        const std::vector<uint8_t> got = Pixels(*kept), want = Pixels(*whole);
        ASSERT_EQ(got.size(), want.size());
        size_t differ = 0;
        // Walks pixel by pixel and compares red, green and blue; the alpha byte is left out.
        for (size_t i = 0; i < got.size(); i += 4)
            differ += got[i] != want[i] || got[i + 1] != want[i + 1] || got[i + 2] != want[i + 2];
        EXPECT_EQ(differ, 0u);
        // A skipped frame still counts as a frame. It is the drawn counter that stays put when
        // nothing has changed.
        EXPECT_EQ(after.frames, before.frames + 1);
        if (!step.change) {
            EXPECT_EQ(after.drawn, before.drawn) << "a still frame is not drawn";
        } else {
            EXPECT_EQ(after.drawn, before.drawn + 1);
            // Half of the output is 216 * 384 / 2 = 41472 pixels. The largest rectangle touched,
            // the 1000 by 200 label, is about 200 * 40 = 8000, so the limit leaves room for
            // margins and for old and new places together.
            EXPECT_LT(after.pixelsDrawn - before.pixelsDrawn, uint64_t(W * H) / 2)
                << "only the part around the change is drawn again";
        }
    }
}

TEST_F(RedrawTest, AResizedOutputOrANewClearColourIsDrawnWhole) {
    auto kept = CreateSoftwareRenderer(W, H, true);
    ASSERT_NE(kept, nullptr);
    RenderFrame(*eng, *kept);
    const uint64_t first = kept->redrawStats().pixelsDrawn;
    // Nothing has been kept yet, so the count is the full 216 * 384 = 82944 pixels.
    EXPECT_EQ(first, uint64_t(W * H));
    // The scene is unchanged and its background hides the clear colour, yet a new clear colour
    // makes the kept picture invalid as a whole. The total becomes 2 * 82944 = 165888.
    RenderFrame(*eng, *kept, Color::Rgb(0x102030));
    EXPECT_EQ(kept->redrawStats().pixelsDrawn, 2 * first);
    EXPECT_EQ(kept->redrawStats().drawn, 2u);
}

} // namespace
