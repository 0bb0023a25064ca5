// "Demo": a small scene that shows the engine at work until the board exists: a button
// whose taps are counted, a text with inline tags, a die that a routine rolls and a pawn that
// a routine walks round a square track.
#include "engine/core/routine.h"
#include "engine/io/random.h"
#include "engine/ui/ui.h"
#include "scenes/board_art.h"
#include "scenes/scenes.h"
#include "scenes/widgets.h"

#include <array>
#include <string>

namespace scenes {

using namespace engine;

namespace {

constexpr Color BACKGROUND = Color::Rgb(0x12305a);
constexpr Color PANEL = Color::Rgb(0x1d4a80);
constexpr Color TRACK_COLOURS[4] = {Color::Rgb(0xf2c200), Color::Rgb(0x2e9e48), Color::Rgb(0xe53935),
                                    Color::Rgb(0x1e6fd9)};

// Holds what the demo changes while it runs. BuildDemo fills the references, the track and the
// faces; two endless routines and the button's taps then work on them.
class DemoController : public Component {
public:
    const char* TypeName() const override { return "DemoController"; }
    Ref<Text> countLabel;
    Ref<Image> die;
    Ref<SceneObject> pawn;
    // Positions in the local space of the pawn's parent, in walking order; the walk closes from
    // the last back to the first.
    std::vector<Vec2> track;
    // Face n sits at index n - 1.
    std::array<SpritePtr, 6> faces;
    int taps = 0;
    // Matches the six that BuildDemo puts on the die before the first roll.
    int face = 6;

    void Start() override {
        StartRoutine(Walk());
        StartRoutine(IdleRoll());
    }

    void OnTap() {
        ++taps;
        // The count has already gone up, so it stays right even when there is no label to show it.
        if (countLabel) countLabel->text = "Taps: <b>" + std::to_string(taps) + "</b>";
        StartRoutine(Roll());
    }

private:
    // The pawn walks the track a square at a time, pausing on each.
    Routine Walk() {
        size_t i = 0;
        while (true) {
            // Tested on every pass, since the pawn may be gone after a wait.
            if (pawn && !track.empty()) {
                // The counter is not reset; the remainder wraps it, so with 16 squares step 17
                // lands on square 1. One step lasts 0.08 + 0.35 seconds, a full lap just under
                // seven.
                pawn->SetLocalPosition(track[i % track.size()]);
                pawn->SetLocalScale(1.15f);
                co_await Wait(0.08);
                pawn->SetLocalScale(1.0f);
            }
            ++i;
            // Stands outside the check above so that the loop still yields with no pawn or an
            // empty track; otherwise it would spin without end.
            co_await Wait(0.35);
        }
    }

    // Every few seconds the die rolls by itself, so the scene is never still.
    Routine IdleRoll() {
        while (true) {
            co_await Wait(3.0);
            // Waiting for the roll to end makes the next three seconds count from the settled die:
            // 3.0 + 6 × 0.06 gives a roll about every 3.36 seconds.
            co_await Roll();
        }
    }

    // Six quick faces while it spins, then the drawn number.
    Routine Roll() {
        if (!die) co_return;
        for (int k = 0; k < 6; ++k) {
            die->sprite = faces[static_cast<size_t>(Random::Global().UniformInt(0, 5))];
            // The turns run from 0 to 300 degrees in steps of 60; the reset to 0 after the loop
            // completes the circle and leaves the drawn face upright.
            die->gameObject().SetLocalRotation(static_cast<float>(k * 60));
            co_await Wait(0.06);
        }
        face = Random::Global().UniformInt(1, 6);
        die->sprite = faces[static_cast<size_t>(face - 1)];
        die->gameObject().SetLocalRotation(0);
    }
};

void BuildDemo(Engine& e) {
    SceneObject* canvas = MakeCanvas(e, "Canvas");
    MakeImage(canvas, "Background", nullptr, BACKGROUND)->gameObject().rectTransform()->Stretch();

    auto* title = MakeText(canvas, "Title", "Ruvi", 150, art::GOLD, TextAnchor::MiddleCenter, true);
    title->gameObject().rectTransform()->SetAnchor({0.5f, 1}, {0, -230}, {900, 200});
    auto* sub =
        MakeText(canvas, "Subtitle", "engine demo: <color=#FFC93C>routines</color>, <b>taps</b> and drawing",
                 40, Color::White(), TextAnchor::MiddleCenter);
    sub->gameObject().rectTransform()->SetAnchor({0.5f, 1}, {0, -360}, {960, 80});

    // A square track of sixteen coloured squares round the die.
    auto* board = MakeImage(canvas, "Track", RoundedBox(PANEL, 0.06f), Color::White());
    board->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 60}, {700, 700});
    auto* controller = canvas->AddComponent<DemoController>();
    const float step = 140, half = 280;
    // Goes round from the bottom left corner: bottom, right, top, left. Each side places its first
    // corner and leaves its last to the next side, so no square is doubled: i = 5 is side 1, k =
    // 1, at (280, -140). Half the track is two steps, and squares of 120 on a step of 140 leave
    // gaps of 20.
    for (int i = 0; i < 16; ++i) {
        const int side = i / 4, k = i % 4;
        Vec2 p;
        switch (side) {
        case 0:
            p = {-half + k * step, -half};
            break;
        case 1:
            p = {half, -half + k * step};
            break;
        case 2:
            p = {half - k * step, half};
            break;
        default:
            p = {-half, half - k * step};
            break;
        }
        controller->track.push_back(p);
        auto* sq = MakeImage(&board->gameObject(), "Square" + std::to_string(i),
                             RoundedBox(TRACK_COLOURS[side], 0.12f), Color::White());
        sq->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, p, {120, 120});
        // The corners, squares 0, 4, 8 and 12, carry a star.
        if (k == 0) {
            auto* star =
                MakeImage(&sq->gameObject(), "Star",
                          Sprite::FromShapes({Shape::Star({0.5f, 0.5f}, 0.36f, 5, Color(1, 1, 1, 0.85f))}),
                          Color::White());
            star->gameObject().rectTransform()->Stretch(20, 20, 20, 20);
        }
    }
    for (int n = 1; n <= 6; ++n)
        controller->faces[static_cast<size_t>(n - 1)] = art::DieFace(n);
    auto* die = MakeImage(&board->gameObject(), "Die", controller->faces[5], Color::White());
    die->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {200, 200});
    controller->die = die;
    // The pawn is a child of the board like the squares, so track positions fit it unchanged, and
    // it is made after them so that it is drawn on top.
    auto* pawn = MakeImage(&board->gameObject(), "Pawn", art::PawnBody(PawnColour::Yellow), Color::White());
    pawn->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, controller->track[0], {90, 90});
    controller->pawn = &pawn->gameObject();

    auto* count =
        MakeText(canvas, "TapCount", "Taps: <b>0</b>", 56, Color::White(), TextAnchor::MiddleCenter);
    count->gameObject().rectTransform()->SetAnchor({0.5f, 0}, {0, 520}, {600, 90});
    controller->countLabel = count;

    auto* button = MakeButton(canvas, "RollButton", "Tap me", art::GOLD, Color::Rgb(0x3a2500));
    button->gameObject().rectTransform()->SetAnchor({0.5f, 0}, {0, 330}, {520, 150});
    // The listener keeps a Ref and tests it, so a tap that comes after the controller is gone does
    // nothing.
    Ref<DemoController> ctl(controller);
    button->onClick.AddListener([ctl] {
        if (ctl) ctl->OnTap();
    });
}

} // namespace

void RegisterDemo(Engine& engine) {
    engine.RegisterScene("Demo", BuildDemo);
}

} // namespace scenes
