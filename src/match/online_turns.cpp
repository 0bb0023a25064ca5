// Turns ordered by the game server. Before the match starts a server turn is kept and replayed
// by startGame; after it, the seat of the id takes the turn and the local player gets the die.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"

#include <algorithm>

using namespace engine;

void GameManager::ChangeTurnRealPlayer(const std::string& userId) {
    ++turnGeneration;
    PlayerPiece::isServerMoveInProgress = false;
    IMatchLink* link = IMatchLink::Current();
    const std::string own = link ? link->MySocketId() : std::string();
    Log::Info(match_log::Format("ChangeTurnRealPlayer called with userId: {0}, MySocketId: {1}, TurnGen: {2}",
                                userId, own, turnGeneration));
    stopCountdown();
    if (!hasStarted) {
        Log::Info("ChangeTurnRealPlayer: Game not started yet, queuing turn for " + userId);
        pendingTurnUserId = userId;
        return;
    }
    auto seatIn = [&userId](const std::vector<std::string>& list) {
        auto it = std::find(list.begin(), list.end(), userId);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    };
    int seat = seatIn(playerIds);
    if (seat < 0) seat = seatIn(playerNames);
    if (seat < 0) {
        Log::Error("ChangeTurnRealPlayer: Player with userId/Name '" + userId +
                   "' not found in playerIds or playerNames.");
        return;
    }
    Log::Info(match_log::Format("Found player at index: {0}, GameType: {1}", seat, GameType));
    SetTurn(seat);
    consecutiveSixCount = 0;
    state.sixesInRow = 0;
    for (auto& d : rollingDiceMultiPlay)
        if (d) d->diceMaxRoll = 0;
    if (rollingDice) rollingDice->diceMaxRoll = 0;
    if (gameEnd) return;
    for (auto& d : rollingDiceMultiPlay)
        if (d) d->canDiceRoll = false;
    if (!own.empty() && userId == own && !p1Exited) {
        PlayMatchSound(MatchSound::Turn);
        if (RollingDice* die = DiceOfSeat(seat)) die->canTurnAgain();
        handyAnimationTurnOnOff(true);
    }
    RefreshDiceControlUI();
}
