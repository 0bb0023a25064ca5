// Where the game-server link hands over the events whose effects belong to the online match:
// match start and rejoin, turns, dice, pawn moves, kills, seat reconnects, departures and the
// win. SocketManager has already checked each record; an implementation installs itself with
// SocketManager::SetGameHandler. Until one does, every method logs the record it was given.
#pragma once

#include "engine/io/json.h"
#include "online/socket_events.h"

class ISocketGameHandler {
public:
    virtual ~ISocketGameHandler() = default;

    // "game-start" and "game-rejoin" (data.isRejoin). `payload` is the whole frame, kept as the
    // match-start data the board applies when its scene starts.
    virtual void HandleGameStart(const LudoModels::GameStartData& data, const engine::Json& payload,
                                 online::FramePath path);
    // `payload` is the whole frame, kept so that it can be replayed after a snapshot.
    virtual void HandleYourTurn(const LudoModels::YourTurnData& turn, const engine::Json& payload);
    virtual void HandleDiceRoll(const LudoModels::DiceRollData& roll, online::FramePath path);
    virtual void HandlePawnsUpdated(const LudoModels::PawnsUpdatedData& update);
    virtual void HandleUpdateKill(const LudoModels::UpdateKillData& kill);
    // "mania-queue": more numbers for the local player's Mania queue.
    virtual void HandleManiaQueue(const LudoModels::ManiaQueueMoreData& more);
    // "match-aborted": true when it ended the match this device plays (or waits for); false
    // leaves it to the lobby's matchmaking round.
    virtual bool HandleMatchAborted(const LudoModels::MatchAbortedData& aborted);
    // Connection path only; SocketManager has logged the reconnect.
    virtual void HandlePlayerReconnected(const LudoModels::PlayerReconnectedData& reconnect);
    // SocketManager has logged the departure.
    virtual void HandlePlayerLeft(const LudoModels::PlayerLeftData& left, online::FramePath path);
    // SocketManager has cleared the rejoin slot and logged the message.
    virtual void HandleWin(const LudoModels::WinData& win, online::FramePath path);
};
