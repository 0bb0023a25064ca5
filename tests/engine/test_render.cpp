/*
 * Draws small scenes with the software renderer and checks single pixels, coverage and the areas
 * of tessellated shapes. RenderTest builds a canvas with a blue background, a test adds its own
 * objects, and Render draws one frame into a Pixels value that can be probed in canvas units or
 * output pixels. Canvas y grows upwards while output rows count from the top, and the viewport
 * converts between the two. The clip test feeds triangles to the renderer directly, and the shape
 * test needs no renderer.
 */
#include "engine/render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine/render/shapes.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

constexpr uint32_t BLUE = 0x0000FF, RED = 0xFF0000, GREEN = 0x00FF00, WHITE = 0xFFFFFF, BLACK = 0x000000;

// Holds a copy of the picture together with its viewport, so it can be probed after the renderer
// is gone.
struct Pixels {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    Viewport view;
    // The colour at a canvas point, as 0xRRGGBB.
    uint32_t At(Vec2 canvas) const {
        // Cutting off the fraction picks the pixel that contains the point. At half scale, canvas
        // (540, 1700) becomes x = 270 and y = (1920 - 1700) / 2 = 110.
        const Vec2 p = view.CanvasToOutput(canvas);
        return AtPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    uint32_t AtPixel(int x, int y) const {
        // Rows follow one another with four bytes per pixel. There is no range check, so x and y
        // must lie inside the output.
        const uint8_t* q = &rgba[(size_t(y) * w + x) * 4];
        return (uint32_t(q[0]) << 16) | (uint32_t(q[1]) << 8) | q[2];
    }
};

class RenderTest : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas = eng->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        Box("Background", {540, 960}, {1080, 1920})->color = Color::Rgb(BLUE);
    }
    // An image centred at `center` (canvas units), directly on the canvas.
    Image* Box(const std::string& name, Vec2 center, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject* o = eng->CreateObject(name, parent ? parent : canvas);
        // The anchor is the parent's bottom left corner, so for a box inside another parent the
        // centre counts from that parent's corner.
        o->AddComponent<RectTransform>()->SetAnchor({0, 0}, center, size);
        return o->AddComponent<Image>();
    }
    // The default size is half the canvas in both directions. Failures are noted with EXPECT
    // because ASSERT needs a function that returns nothing; without a renderer the result is an
    // empty picture.
    Pixels Render(int w = 540, int h = 960) {
        auto r = CreateSoftwareRenderer(w, h);
        EXPECT_NE(r, nullptr);
        Pixels px;
        if (!r) return px;
        RenderFrame(*eng, *r);
        px.view = r->viewport();
        EXPECT_TRUE(r->ReadPixels(px.rgba, px.w, px.h));
        return px;
    }
    SceneObject* canvas = nullptr;
};

float MeshArea(const Mesh& m) {
    float a = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec2 p = m.vertices[m.indices[i]].position, q = m.vertices[m.indices[i + 1]].position,
                   r = m.vertices[m.indices[i + 2]].position;
        // Half the absolute cross product of two sides is the triangle's area, whichever way it
        // winds. Overlapping triangles count twice, so the area check catches overlap as well as
        // gaps.
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
    }
    return a;
}

} // namespace

TEST_F(RenderTest, ASceneDrawsWhereItsRectanglesAre) {
    Box("Red", {540, 1700}, {200, 100})->color = Color::Rgb(RED); // near the top of the canvas
    Image* bar = Box("Bar", {200, 300}, {300, 40});
    bar->color = Color::Rgb(GREEN);
    // Turned about its centre, the 300 by 40 bar covers x 180 to 220 and y 150 to 450. The probe
    // at (200, 420) is inside it, while (320, 300) would be green only if the bar still lay flat.
    bar->gameObject().SetLocalRotation(90); // stands upright
    Image* faded = Box("Faded", {800, 300}, {100, 100});
    faded->color = Color::Rgb(WHITE);
    faded->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
    Image* child = Box("Child", {0, 0}, {50, 50}, &faded->gameObject()); // over its parent
    child->color = Color::Rgb(RED);
    // Replaces the corner anchor from Box with the middle of the parent, so the child sits at
    // (800, 300).
    child->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {50, 50});

    const Pixels px = Render();
    ASSERT_EQ(px.w, 540);
    struct Probe {
        const char* what;
        Vec2 at;
        uint32_t color;
    };
    // Half white over blue gives 0x8080FF. The child is then blended on top of that result: red
    // (255 + 128) / 2 = 0xBF, green 128 / 2 = 0x40 and blue 255 / 2 = 0x7F, so the opacity is
    // applied to parent and child separately.
    const Probe probes[] = {
        {"box centre", {540, 1700}, RED},
        {"just outside the box", {540, 1600}, BLUE},
        {"top rows of the output are the top of the canvas", {540, 1740}, RED},
        {"rotated bar, along its length", {200, 420}, GREEN},
        {"rotated bar, where it would lie flat", {320, 300}, BLUE},
        {"half-transparent white over blue", {770, 270}, 0x8080FF},
        {"a child over its parent takes the group's opacity too", {800, 300}, 0xBF407F},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const uint32_t got = px.At(p.at);
        for (int shift : {16, 8, 0}) // blending may round either way
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((p.color >> shift) & 0xFF), 2) << std::hex << got;
    }
    EXPECT_EQ(px.AtPixel(270, 0), BLUE); // row 0 is the canvas's top edge
}

TEST_F(RenderTest, TheCanvasIsLetterboxedOnAWideOutput) {
    const Pixels px = Render(400, 192); // the 108-wide canvas sits in the middle
    // The height decides the scale: 192 / 1920 = 0.1 is smaller than 400 / 1080. The canvas is 108
    // pixels wide, leaving bars of (400 - 108) / 2 = 146 on both sides.
    EXPECT_EQ(px.view.scale, 0.1f);
    EXPECT_EQ(px.AtPixel(10, 96), BLACK);
    EXPECT_EQ(px.AtPixel(390, 96), BLACK);
    EXPECT_EQ(px.AtPixel(200, 96), BLUE);
    // Column 200 is 54 pixels into the canvas, and 54 / 0.1 = 540 is its middle.
    EXPECT_EQ(px.view.OutputToCanvas({200, 96}).x, 540);
}

TEST_F(RenderTest, SpritesFillsAndTextCoverWhatTheyShould) {
    Image* circle = Box("Circle", {270, 1500}, {400, 400});
    circle->sprite = Sprite::FromShapes({Shape::Circle({0.5f, 0.5f}, 0.5f, Color::Rgb(RED))});
    Image* half = Box("Half", {810, 1500}, {400, 200});
    half->color = Color::Rgb(GREEN);
    // The fill method is left at its default, which the probes below show to be horizontal from
    // the left: with half of it filled, green ends at x = 810.
    half->type = Image::Type::Filled;
    half->fillAmount = 0.5f;
    Image* quarter = Box("Quarter", {270, 900}, {400, 400});
    quarter->color = Color::Rgb(WHITE);
    quarter->type = Image::Type::Filled;
    quarter->fillMethod = Image::FillMethod::Radial360;
    quarter->fillOrigin = int(Image::Origin360::Top);
    quarter->fillAmount = 0.25f; // clockwise from the top: the top-right quarter
    // Four texels, row by row from the top: red, green, then black, white, all opaque.
    const uint8_t four[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    Box("Bitmap", {810, 900}, {200, 200})->sprite = Sprite::FromRgba(2, 2, {four, four + 16});
    SceneObject* label = eng->CreateObject("Label", canvas);
    label->AddComponent<RectTransform>()->SetAnchor({0, 0}, {540, 300}, {1000, 200});
    auto* t = label->AddComponent<Text>();
    t->text = "Ruvi <b>₹100</b>";
    t->fontSize = 80;
    t->color = Color::Rgb(WHITE);
    t->alignment = TextAnchor::MiddleCenter;

    const Pixels px = Render();
    EXPECT_EQ(px.At({270, 1500}), RED);   // circle centre
    // The point lies 185 units from the centre both ways, a distance of about 262 against a radius
    // of 200.
    EXPECT_EQ(px.At({85, 1315}), BLUE);   // its box's corner is outside the circle
    EXPECT_EQ(px.At({700, 1500}), GREEN); // left half of a horizontal fill
    EXPECT_EQ(px.At({920, 1500}), BLUE);
    // The three probes sit 100 units from the centre (270, 900) on both axes, in the top right,
    // top left and bottom right quarters. A fill that started elsewhere or ran the other way would
    // colour a different one.
    EXPECT_EQ(px.At({370, 1000}), WHITE); // top-right quarter of the radial fill
    EXPECT_EQ(px.At({170, 1000}), BLUE);
    EXPECT_EQ(px.At({370, 800}), BLUE);
    EXPECT_EQ(px.At({760, 950}), RED);   // bitmap: top-left texel
    EXPECT_EQ(px.At({860, 850}), WHITE); // bottom-right texel

    // Text: lit pixels inside the label's rectangle, none in a strip above it.
    int lit = 0, stray = 0;
    for (int y = 0; y < px.h; ++y) {
        for (int x = 0; x < px.w; ++x) {
            // Adding 0.5 samples the middle of the pixel, not its corner.
            const Vec2 c = px.view.OutputToCanvas({x + 0.5f, y + 0.5f});
            const uint32_t v = px.AtPixel(x, y);
            // The label covers x 40 to 1040 and y 200 to 400. The strip checked next starts 20
            // units above it and ends below the other shapes, so a coloured pixel there must come
            // from the text.
            if (c.x > 40 && c.x < 1040 && c.y > 200 && c.y < 400 && v != BLUE) ++lit;
            if (c.y > 420 && c.y < 600 && v != BLUE) ++stray;
        }
    }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(stray, 0);
}

TEST_F(RenderTest, ScreenshotsAreWrittenAsPng) {
    const auto path = std::filesystem::temp_directory_path() / "ruvi_render_test.png";
    // Removes a leftover from an earlier run, so the signature read below belongs to the file
    // written now.
    std::filesystem::remove(path);
    ASSERT_TRUE(RenderToPng(*eng, path.string(), 108, 192));
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::filesystem::remove(path);
    // A directory that does not exist and an output of zero width are both reported as false.
    EXPECT_FALSE(RenderToPng(*eng, "/nonexistent-dir/x.png", 108, 192));
    EXPECT_FALSE(RenderToPng(*eng, path.string(), 0, 192));
}

TEST_F(RenderTest, ClipRectanglesLimitDrawingAndNest) {
    auto r = CreateSoftwareRenderer(108, 192);
    ASSERT_NE(r, nullptr);
    const Color red = Color::Rgb(RED);
    // The two triangles cover the entire canvas, so the clips alone decide which pixels turn red.
    const Vertex all[4] = {
        {{0, 0}, red, {}}, {{1080, 0}, red, {}}, {{1080, 1920}, red, {}}, {{0, 1920}, red, {}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    r->BeginFrame(Color::Rgb(BLUE));
    r->PushClip({0, 0, 540, 1920});   // left half
    // A nested clip narrows the one around it and does not replace it. What remains is x 0 to 540
    // and y 960 to 1920, and the two blue probes below each lie in just one of the rectangles.
    r->PushClip({0, 960, 1080, 960}); // and the top half of that
    r->DrawTriangles(all, idx);
    // The pushes are matched by pops before the frame ends.
    r->PopClip();
    r->PopClip();
    r->EndFrame();
    Pixels px;
    px.view = r->viewport();
    ASSERT_TRUE(r->ReadPixels(px.rgba, px.w, px.h));
    EXPECT_EQ(px.At({270, 1440}), RED);
    EXPECT_EQ(px.At({810, 1440}), BLUE);
    EXPECT_EQ(px.At({270, 480}), BLUE);
}

TEST(Shapes, TessellationCoversEachShapesArea) {
    constexpr float PI = 3.14159265f;
    const Vec2 size{400, 200}; // stretched: lengths that stay even use the 200 side
    struct Case {
        const char* name;
        Shape shape;
        float area;
    };
    // Shape coordinates are fractions of the size, and even lengths are fractions of 200. An
    // outline of 0.1 is 20 wide and leaves a hole of 360 by 160; a corner radius of 0.25 is 50,
    // and the four corners together lose (4 - PI) * 50 * 50. The polygon's notch is a triangle 400
    // wide and 100 deep, a quarter of the rectangle.
    const Case cases[] = {
        {"rectangle", Shape::Rectangle({0.25f, 0, 0.5f, 1}, Color::White()), 200 * 200},
        {"outlined rectangle", Shape::OutlinedRectangle({0, 0, 1, 1}, 0.1f, Color::White()),
         400 * 200 - 360 * 160},
        {"rounded rectangle", Shape::RoundedRectangle({0, 0, 1, 1}, 0.25f, Color::White()),
         400 * 200 - (4 - PI) * 50 * 50},
        {"ellipse", Shape::Ellipse({0, 0, 1, 1}, Color::White()), PI * 200 * 100},
        {"ring", Shape::Ring({0.5f, 0.5f}, 0.5f, 0.1f, Color::White()), PI * (200 * 100 - 180 * 80)},
        {"line", Shape::Line({0, 0.5f}, {1, 0.5f}, 0.1f, Color::White()), 400 * 20},
        {"concave polygon", Shape::Polygon({{0, 0}, {1, 0}, {1, 1}, {0.5f, 0.5f}, {0, 1}}, Color::White()),
         400 * 200 * 0.75f},
        // eight triangles between points at radius 1 and 0.5, 45 degrees apart, stretched
        {"star", Shape::Star({0.5f, 0.5f}, 0.5f, 4, Color::White(), 0.5f),
         8 * 0.5f * std::sin(PI / 4) / 2 * 200 * 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        TessellateShape(c.shape, size, m);
        // Curves are made of straight pieces and lose a little area, so one percent is allowed.
        EXPECT_NEAR(MeshArea(m), c.area, c.area * 0.01f);
    }
    // A larger radius gets more segments, which keeps big circles from showing corners.
    EXPECT_LT(CircleSegments(5), CircleSegments(500));
}
