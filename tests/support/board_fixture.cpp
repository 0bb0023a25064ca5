/*
 * Gives board tests a known start and shorthand for playing. Set-up builds the engine, resets the
 * match's static state, points the board's dice at the fixture's own script and registers the
 * scenes; a test then loads a scene, places pawns, scripts numbers and taps. The script is a
 * member that the game reads through a static pointer, so the helpers change it in place and
 * tear-down detaches it.
 */
#include "board_fixture.h"

#include "engine/core/rect_transform.h"
#include "engine/io/prefs.h"
#include "engine/io/random.h"
#include "match/rules/match_state.h"
#include "scenes/scenes.h"

#include <algorithm>
#include <vector>

namespace ruvi_test {

void BoardTest::SetUp() {
    EngineTest::SetUp();
    engine::Prefs::OpenInMemory();
    ResetSettings();
    // These statics outlive the engine, so a value left by the previous test would carry into this
    // one.
    PlayerPiece::lastMovingTurnIndex = -1;
    PlayerPiece::isServerMoveInProgress = false;
    // As the lobby starts a match: against bots, with the online board.
    GameManager::onlineMultiPlay = true;
    GameManager::playingWithBots = true;
    audio = &engine::SilentAudio::InstallNew();
    scenes::RegisterAll(*eng);
}

void BoardTest::TearDown() {
    // The scene goes first, while the script its dice may draw from is still attached.
    eng.reset();
    GameManager::ResetSettings(); // no die of a later test draws from this one's script
    engine::Random::UseSecure();
}

void BoardTest::ResetSettings() {
    GameManager::ResetSettings();
    GameManager::diceSource = &dice;
}

void BoardTest::Load(const char* scene) {
    ASSERT_TRUE(eng->LoadSceneNow(scene));
}

void BoardTest::StartMatch(const char* scene) {
    Load(scene);
    eng->Step(5.05);
    ASSERT_TRUE(GameManager::gm && gm().hasStarted);
}

PlayerPiece* BoardTest::Pawn(int seat, int index) const {
    const PieceArray* pieces = gm().GetPiecesForTurn(seat);
    return pieces ? (*pieces)[static_cast<size_t>(index)].get() : nullptr;
}

RollingDice* BoardTest::Die(int seat) const {
    return gm().DiceOfSeat(seat);
}

PathPoint* BoardTest::RouteSquare(int seat, int index) const {
    const auto* route = gm().pathObjectsParent->RouteOfSeat(seat);
    return route ? (*route)[static_cast<size_t>(index)].get() : nullptr;
}

PathPoint* BoardTest::Ring(int ring) const {
    return gm().pathObjectsParent->RingSquare(ring);
}

void BoardTest::TapObject(const engine::SceneObject& o) {
    const engine::RectTransform* rt = o.rectTransform();
    ASSERT_NE(rt, nullptr) << o.name;
    eng->Tap(rt->WorldRect().Center());
    eng->StepFrames(1);
}

void BoardTest::NextRolls(const std::vector<int>& numbers) {
    dice = match_rules::ScriptedSource();
    for (int n : numbers)
        dice.Push(n);
}

void BoardTest::NextManiaQueues(const std::function<int(int seat, int i)>& number) {
    // The leading 0 picks the first seat in play to begin; the queues follow seat by seat, so with
    // 44 numbers a die the script holds 1 + 4 * 44 = 177 numbers.
    std::vector<int> draws{0};
    for (int seat = 0; seat < 4; ++seat)
        for (int i = 0; i < match_rules::MANIA_QUEUE_LENGTH; ++i)
            draws.push_back(number(seat, i));
    NextRolls(draws);
}

void BoardTest::Roll(int seat, int number) {
    NextRolls({number});
    TapDie(seat);
    eng->Step(0.55);
}

void BoardTest::Place(int seat, int index, int steps) {
    PlayerPiece* p = Pawn(seat, index);
    ASSERT_NE(p, nullptr);
    // Online positions count 1 at home and steps + 1 on the route.
    const int onlineSeat = GameManager::onlineMultiPlay ? seat : [&] {
        // The offline board's seat colours map back to the online order of the routes.
        static constexpr int ONLINE_SEAT_OF[4] = {0, 3, 1, 2}; // yellow, green, blue, red
        return ONLINE_SEAT_OF[seat];
    }();
    // Home maps to 1 and 5 steps to 6. On the offline board a pawn of seat 1 moves with online
    // seat 3.
    p->MovePawnsInstant(onlineSeat, steps == 0 ? 1 : steps + 1);
    eng->StepFrames(2);
}

bool BoardTest::StepUntil(const std::function<bool()>& done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += 0.05) {
        // Testing before each step means a condition that already holds costs no virtual time; the
        // test after the loop covers the last step.
        if (done()) return true;
        eng->Step(0.05);
    }
    return done();
}

int BoardTest::Played(const std::string& path) const {
    const auto paths = audio->PlayedPaths();
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
}

} // namespace ruvi_test
