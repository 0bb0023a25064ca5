// A board scene on the virtual clock: fresh match settings and stored settings per test, the
// silent sound output, and the moves a player makes (tapping the die and pawns) plus the
// set-up a test needs (pawns placed on given steps, the next dice numbers).
#pragma once

#include "engine/core/audio.h"
#include "engine_fixture.h"
#include "match/game_manager.h"
#include "match/path_point.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/dice.h"

#include <functional>
#include <vector>

namespace ruvi_test {

// Where a pawn or a square is on the canvas.
inline engine::Vec2 At(const PlayerPiece* p) {
    return p->gameObject().Position();
}
inline engine::Vec2 At(const PathPoint* s) {
    return s->gameObject().Position();
}

class BoardTest : public EngineTest {
public:
    void SetUp() override;
    void TearDown() override;

    // Builds the scene with the settings as they are now.
    void Load(const char* scene = "OnlineGameScene");
    // Loads and runs the 5-second loading fill, so the match has started.
    void StartMatch(const char* scene = "OnlineGameScene");

    GameManager& gm() const { return *GameManager::gm; }
    PlayerPiece* Pawn(int seat, int index) const;
    RollingDice* Die(int seat) const; // the seat's die (the shared one offline)
    PathPoint* RouteSquare(int seat, int index) const;
    PathPoint* Ring(int ring) const;
    engine::SceneObject* Find(const char* path) const { return eng->Find(path, true); }

    // Taps the middle of an object through the input path and runs one frame.
    void TapObject(const engine::SceneObject& o);
    void TapDie(int seat) { TapObject(Die(seat)->gameObject()); }
    void TapPawn(int seat, int index) { TapObject(Pawn(seat, index)->gameObject()); }
    // The next numbers the board draws are these, in order, in place of what the script had
    // left: every seat's roll, the Mania queues (44 numbers a die, seat by seat) and, when the
    // match starts, the seat that begins (drawn as 0 to the seats in play - 1, before the
    // queues). Used up, they start again from the first.
    void NextRolls(const std::vector<int>& numbers);
    // Scripts a Mania match of four seats that starts now: the draw of the seat that begins, then
    // the queue of each seat in turn, its number `i` being `number(seat, i)`.
    void NextManiaQueues(const std::function<int(int seat, int i)>& number);
    // The dice from the app's generator (as `engine::Random::Seed` seeds it) instead of the script.
    void UseAppDice() { GameManager::diceSource = nullptr; }
    // Fresh match settings between two matches of one test; the script stays the board's dice.
    void ResetSettings();
    // Taps the die and waits for the roll to land.
    void Roll(int seat, int number);
    // Puts a pawn on its route at once, with `steps` steps (0 = home), and lets contacts settle.
    void Place(int seat, int index, int steps);
    // Steps time in twentieths of a second until `done` holds; false if it never did.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds);

    int Played(const std::string& path) const;
    engine::SilentAudio* audio = nullptr;
    // The board's dice. Until a test scripts them, every draw gives the lowest number it may:
    // the first seat in play is drawn to begin, and every roll is a 1.
    match_rules::ScriptedSource dice;
};

} // namespace ruvi_test
