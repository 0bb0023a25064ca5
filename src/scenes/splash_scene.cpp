// "Splash", the scene the app opens with: the emblem and the game's name while the start-up
// flow checks the configuration and the stored token, then moves on to sign-in or home.
#include "engine/core/platform.h"
#include "engine/ui/ui.h"
#include "scenes/board_art.h"
#include "scenes/loading_overlay.h"
#include "scenes/scenes.h"
#include "scenes/signin_art.h"
#include "scenes/widgets.h"
#include "shell/scene_initializer.h"
#include "shell/splash_screen.h"

namespace scenes {

using namespace engine;

namespace {

void BuildSplash(Engine& e) {
    // The managers first, so that the flow finds them when it starts.
    SceneObject* flow = e.CreateObject("SplashScreen");
    flow->SetActive(false);
    flow->AddComponent<Ruvi::UI::SceneInitializer>()->loadingManagerTemplate = MakeLoadingTemplate(e);
    flow->SetActive(true);

    SceneObject* canvas = MakeCanvas(e, "Splash_Canvas");
    MakeImage(canvas, "Background", art::Backdrop(), Color::White())->gameObject().rectTransform()->Stretch();

    Image* halo = MakeImage(canvas, "Halo", art::Halo(art::GOLD), Color::White());
    halo->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 610}, {760, 760});
    Image* emblem = MakeImage(canvas, "Emblem", art::Emblem(), Color::White());
    emblem->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 610}, {400, 400});
    auto* pulse = emblem->gameObject().AddComponent<Animator>();
    AnimatorState breathe;
    breathe.name = "Breathe";
    breathe.duration = 1.4f;
    breathe.loop = AnimatorState::Loop::PingPong;
    breathe.fromScale = Vec2{1, 1};
    breathe.toScale = Vec2{1.04f, 1.04f};
    pulse->AddState(breathe);
    pulse->defaultState = "Breathe";
    Image* die = MakeImage(canvas, "Die", art::DieFace(6), Color::White());
    die->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {180, 440}, {130, 130});

    Text* title = MakeText(canvas, "Title", "Ruvi", 170, art::GOLD, TextAnchor::MiddleCenter, true);
    title->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 315}, {900, 190});
    Text* tag = MakeText(canvas, "Tagline", "Roll. Race. Win.", 50, Color::White());
    tag->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 195}, {900, 64});

    // The four pawns waiting to start.
    const PawnColour pawns[] = {PawnColour::Red, PawnColour::Green, PawnColour::Yellow, PawnColour::Blue};
    for (int i = 0; i < 4; ++i) {
        Image* pawn = MakeImage(canvas, "Pawn" + std::to_string(i), art::PawnBody(pawns[i]), Color::White());
        pawn->preserveAspect = true;
        pawn->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {-270.0f + 180 * i, -360}, {120, 150});
    }

    // The loading card takes the middle of the screen while the checks run (the overlay is
    // the same in every scene), so the name stays above it.
    Text* version = MakeText(canvas, "Version", "v" + Platform::Current().AppVersion(), 36, art::MUTED);
    version->gameObject().rectTransform()->SetAnchor({0.5f, 0}, {0, 90}, {600, 60});

    flow->AddComponent<Ruvi::UI::SplashScreen>();
}

} // namespace

void RegisterSplash(Engine& engine) {
    engine.RegisterScene(SPLASH_SCENE, BuildSplash);
}

} // namespace scenes
