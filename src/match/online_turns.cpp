// Turns ordered by the game server. Before the match starts a server turn is kept and replayed
// by startGame; after it, the seat of the id takes the turn and the local player gets the die.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/turns.h"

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
    if (!SeatInPlay(seat)) {
        Log::Warning(
            match_log::Format("ChangeTurnRealPlayer: seat {0} is not in play; the turn is dropped.", seat));
        return;
    }
    // Whatever was offered for the last turn is withdrawn: an old number moves nothing.
    for (int s = 0; s < 4; ++s)
        for (PlayerPiece* p : PresentPieces(GetPiecesForTurn(s)))
            if (p->moveNow) p->MakeMoveStop();
    // The server announces the turn again after a six, a capture or the win square: the run of
    // sixes goes on, so that a third six moves nothing here as in the server's rules. Another
    // seat's turn means the turn passed, and the run ended with it.
    if (seat != state.turn) match_rules::EndTurn(state);
    SetTurn(seat);
    consecutiveSixCount = state.sixesInRow;
    const bool mine = !own.empty() && userId == own;
    // A Mania seat that has used its moves has no more turns.
    if (isMania && maniaPlayerDone[static_cast<size_t>(seat)]) {
        Log::Info(match_log::Format("[MANIA] Player {0} moves exhausted \u2014 skipping their turn.", seat));
        if (mine && link) {
            link->EmitEvent("skip-turn,{}");
            Log::Info("[MANIA] Emitted skip-turn to server (my moves exhausted).");
        }
        return;
    }
    // The dice count the run as the state has it: the seat on turn's die goes on from it.
    for (auto& d : rollingDiceMultiPlay)
        if (d) d->diceMaxRoll = 0;
    if (rollingDice) rollingDice->diceMaxRoll = 0;
    if (RollingDice* onTurn = DiceOfSeat(seat)) onTurn->diceMaxRoll = state.sixesInRow;
    if (gameEnd) return;
    for (auto& d : rollingDiceMultiPlay)
        if (d) d->canDiceRoll = false;
    RollingDice* die = DiceOfSeat(seat);
    if (mine && !p1Exited) {
        PlayMatchSound(MatchSound::Turn);
        if (die) die->canTurnAgain();
        handyAnimationTurnOnOff(true);
    }
    // With two or three seats the die of the seat on turn is the one shown.
    if (GameType < 4 && die) {
        die->gameObject().SetActive(true);
        die->gameObject().SetLocalScale(1.0f);
    }
    ResetCountDown(true);
    RefreshDiceControlUI();
}

void GameManager::NetworkDiceRoll(const std::string& playerId, int diceNumber) {
    if (playerIds.empty()) return;
    if (diceNumber < 1 || diceNumber > 6 || gameEnd) {
        Log::Warning(
            match_log::Format("NetworkDiceRoll: roll {0} of {1} ignored (not 1 to 6, or the match is over).",
                              diceNumber, playerId));
        return;
    }
    const int seat = SeatOfPlayerId(playerId);
    if (seat < 0 || seat >= 4) {
        Log::Warning("NetworkDiceRoll: PlayerId " + playerId +
                     " not found in playerIds or rollingDiceMultiPlay missing.");
        return;
    }
    RollingDice* die = rollingDiceMultiPlay[static_cast<size_t>(seat)].get();
    if (!die) return;
    Log::Info(
        match_log::Format("NetworkDiceRoll: Triggering animation for player {0} (Index: {1}) with number {2}",
                          playerId, seat, diceNumber));
    die->StartRoutine(die->HandleDiceRollFromBridge(playerId, diceNumber));
}
