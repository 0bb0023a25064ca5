/*
 * Builds the loading cover as a tree of objects and hands back its inactive root. The manager sits
 * on that root, and everything visible hangs below it: canvas, dimmed panel, card, then spinner
 * and message inside the card. Once the tree is complete, the manager is given the panel and the
 * message text.
 */
#include "scenes/loading_overlay.h"

#include "engine/ui/ui.h"
#include "scenes/board_art.h"
#include "scenes/widgets.h"
#include "shell/loading_manager.h"

#include <cmath>

namespace scenes {

using namespace engine;

namespace {

// Eight dots round a circle, fading towards the tail; turned by an animator.
SpritePtr Spinner() {
    std::vector<Shape> s;
    const float pi = 3.14159265f;
    for (int i = 0; i < 8; ++i) {
        // Dot 0 sits at the top, (0.5, 0.87), and each next one is 45 degrees further on, its
        // alpha falling from 1.0 to 0.23. Distance 0.37 plus radius 0.11 gives 0.48, which keeps
        // the ring inside the unit square.
        const float t = pi / 2 + i * pi / 4;
        s.push_back(Shape::Circle({0.5f + 0.37f * std::cos(t), 0.5f + 0.37f * std::sin(t)}, 0.11f,
                                  art::GOLD.WithAlpha(1.0f - i * 0.11f)));
    }
    return Sprite::FromShapes(std::move(s), {100, 100}, "spinner");
}

} // namespace

SceneObject* MakeLoadingTemplate(Engine& e) {
    SceneObject* root = e.CreateObject("LoadingManagerTemplate");
    root->SetActive(false);
    auto* manager = root->AddComponent<Ruvi::UI::LoadingManager>();

    SceneObject* canvas = e.CreateObject("LoadingCanvas", root);
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>()->sortingOrder = 1000;

    SceneObject* panel = e.CreateObject("LoadingPanel", canvas);
    panel->AddComponent<RectTransform>()->Stretch();
    panel->AddComponent<Image>()->color = Color(0, 0, 0, 0.7f);

    Image* card =
        MakeImage(panel, "Card", RoundedBox(art::CARD, 0.2f, art::CARD_EDGE, 0.02f), Color::White());
    card->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 0}, {840, 280});
    Image* spinner = MakeImage(&card->gameObject(), "Spinner", Spinner(), Color::White());
    spinner->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 48}, {130, 130});
    auto* turn = spinner->gameObject().AddComponent<Animator>();
    AnimatorState spin;
    spin.name = "Spin";
    spin.duration = 1.0f;
    spin.loop = AnimatorState::Loop::Repeat;
    spin.fromRotation = 0.0f;
    // A whole turn ends at the angle it began with, so the repeat shows no jump.
    spin.toRotation = -360.0f;
    turn->AddState(spin);
    // Must match the name of the state added above.
    turn->defaultState = "Spin";
    Text* text = MakeText(&card->gameObject(), "LoadingText", "Loading...", 46, Color::White(),
                          TextAnchor::MiddleCenter, true);
    text->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, -72}, {780, 80});

    manager->loadingPanel = panel;
    manager->messageText = text;
    return root;
}

} // namespace scenes
