// "PelmoHome" as it stands until the lobby is built: the game's name and one "Play" button that
// starts another board with the match settings the last match started with.
#include "engine/ui/ui.h"
#include "match/game_manager.h"
#include "scenes/board_art.h"
#include "scenes/scenes.h"
#include "scenes/widgets.h"

namespace scenes {

using namespace engine;

namespace {

void BuildHome(Engine& e) {
    SceneObject* canvas = MakeCanvas(e, "Canvas");
    MakeImage(canvas, "Background", art::Backdrop(), Color::White())->gameObject().rectTransform()->Stretch();
    Text* title = MakeText(canvas, "Title", "Ruvi", 190, art::GOLD, TextAnchor::MiddleCenter, true);
    title->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 360}, {900, 240});
    Text* tag = MakeText(canvas, "Tagline", "Roll. Race. Win.", 44, Color::White());
    tag->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, 200}, {800, 70});
    Button* play = MakeButton(canvas, "Play", "Play", art::GOLD, art::INK);
    play->gameObject().rectTransform()->SetAnchor({0.5f, 0.5f}, {0, -120}, {520, 160});
    play->onClick.AddListener([&e] {
        GameManager::RestoreSettings();
        e.LoadScene(GameManager::isTournament ? "League" : "OnlineGameScene");
    });
}

} // namespace

void RegisterHomeStandIn(Engine& engine) {
    engine.RegisterScene("PelmoHome", BuildHome);
}

} // namespace scenes
