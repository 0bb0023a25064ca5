// The board scenes: "OnlineGameScene" for ordinary matches, "League" for tournament matches and
// "GameScene" for a restarted board. All three are one board, built from the match settings as
// they stand when the scene loads (the seat colours follow the board's mode).
#include "engine/core/engine.h"
#include "engine/io/prefs.h"
#include "match/game_manager.h"
#include "match_screen/sound_manager.h"
#include "match_screen/ui_manager.h"
#include "scenes/board_art.h"
#include "scenes/board_parts.h"
#include "scenes/scenes.h"
#include "scenes/widgets.h"

namespace scenes {

using namespace engine;

namespace board {

Vec2 CardPosition(int seat) {
    const float x = RightSide(seat) ? 260 : -260;
    return {x, seat == 1 || seat == 2 ? TOP_Y : BOTTOM_Y};
}

Vec2 DiePosition(int seat) {
    const Vec2 card = CardPosition(seat);
    return {card.x + (RightSide(seat) ? 1 : -1) * (CARD_W / 2 - 76), card.y};
}

AnimatorState Tween(const std::string& name, float duration, AnimatorState::Loop loop, Ease ease) {
    AnimatorState s;
    s.name = name;
    s.duration = duration;
    s.loop = loop;
    s.ease = ease;
    return s;
}

Animator* AddScalePulse(SceneObject& o, const std::string& name, float duration, float from, float to) {
    auto* pulse = o.AddComponent<Animator>();
    AnimatorState s = Tween(name, duration, AnimatorState::Loop::PingPong);
    s.fromScale = Vec2{from, from};
    s.toScale = Vec2{to, to};
    pulse->AddState(s);
    pulse->defaultState = name;
    return pulse;
}

namespace {

void BuildBoardScene(Engine& e) {
    // Everything is built inactive and wakes at once at the end, so that every component
    // finds the fields the builder set when its Awake runs.
    GameManager::NormaliseSettings();
    Parts p;
    p.engine = &e;
    for (int s = 0; s < 4; ++s)
        p.seatColours[static_cast<size_t>(s)] = GameManager::ColourOfSeat(s);

    p.canvas = MakeCanvas(e, "Canvas");
    p.canvas->SetActive(false);
    SceneObject* controller = e.CreateObject("GameManager");
    controller->SetActive(false);
    p.gm = controller->AddComponent<GameManager>();
    SceneObject* screen = e.CreateObject("UIManager");
    screen->SetActive(false);
    p.ui = screen->AddComponent<UIManager>();
    SoundManager::Instance();

    p.templates = MakeRectObject(p.canvas, "Templates");
    p.templates->SetActive(false);

    MakeImage(p.canvas, "Background", art::Backdrop(), Color::White())
        ->gameObject()
        .rectTransform()
        ->Stretch();
    BuildTopBar(p);
    BuildSeats(p);
    BuildBoard(p);
    BuildDice(p);
    BuildBoardOverlays(p);
    BuildEndPanels(p);
    BuildLoadingPanel(p);
    p.templates->SetAsLastSibling();

    p.canvas->SetActive(true);
    controller->SetActive(true);
    screen->SetActive(true);
}

} // namespace
} // namespace board

void RegisterBoardScenes(Engine& engine) {
    for (const char* name : {"OnlineGameScene", "League", "GameScene"})
        engine.RegisterScene(name, board::BuildBoardScene);
}

} // namespace scenes
