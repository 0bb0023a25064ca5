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

#include <functional>
#include <initializer_list>

namespace engine {
class Random;
}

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
    // The next rolls of the die give these numbers (nothing else may draw in between).
    void NextRolls(std::initializer_list<int> numbers);
    // Seeds the random source with the first seed whose draws `wanted` accepts.
    void SeedWhere(const std::function<bool(engine::Random&)>& wanted);
    // Taps the die and waits for the roll to land.
    void Roll(int seat, int number);
    // Puts a pawn on its route at once, with `steps` steps (0 = home), and lets contacts settle.
    void Place(int seat, int index, int steps);
    // Steps time in twentieths of a second until `done` holds; false if it never did.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds);

    int Played(const std::string& path) const;
    engine::SilentAudio* audio = nullptr;
};

} // namespace ruvi_test
