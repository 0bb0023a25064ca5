// The board scenes are built in parts (board and pawns, seats and dice, the screen around
// them); this is what the parts hand each other.
#pragma once

#include "engine/ui/ui.h"
#include "match/game_manager.h"

#include <array>

class UIManager;

namespace scenes::board {

// Canvas units: the board is 15 cells of 68 with a frame of 10, centred 50 below the middle.
inline constexpr float CELL = 68;
inline constexpr float FRAME = 10;
inline constexpr engine::Vec2 BOARD_CENTRE{0, -50};
// Seat cards: bottom row for seats 0 and 3, top row for seats 1 and 2.
inline constexpr float CARD_W = 500, CARD_H = 150;
inline constexpr float BOTTOM_Y = -670, TOP_Y = 570;

struct Parts {
    engine::Engine* engine = nullptr;
    engine::SceneObject* canvas = nullptr;
    GameManager* gm = nullptr;
    UIManager* ui = nullptr;
    engine::SceneObject* templates = nullptr; // inactive: originals for Instantiate
    std::array<PawnColour, 4> seatColours{};
};

// Where a seat's card and die stand on the canvas (relative to its centre).
engine::Vec2 CardPosition(int seat);
engine::Vec2 DiePosition(int seat);
// Seats 2 and 3 sit on the right: their cards are mirrored.
inline bool RightSide(int seat) {
    return seat == 2 || seat == 3;
}

void BuildBoard(Parts& p);
void BuildSeats(Parts& p);
void BuildDice(Parts& p);
void BuildTopBar(Parts& p);
void BuildBoardOverlays(Parts& p);
void BuildEndPanels(Parts& p);
void BuildLoadingPanel(Parts& p);

// A Once or PingPong tween state, shortened for the builders.
engine::AnimatorState Tween(const std::string& name, float duration, engine::AnimatorState::Loop loop,
                            engine::Ease ease = engine::Ease::InOutSine);
// An animator on `o` whose default state swells it from scale `from` to `to` and back.
engine::Animator* AddScalePulse(engine::SceneObject& o, const std::string& name, float duration, float from,
                                float to);

} // namespace scenes::board
