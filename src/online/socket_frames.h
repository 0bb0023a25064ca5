// The frames the app sends to the game server, one function per event, written byte for byte
// in the event's fixed form: "name,{compact JSON}", "name,key:value,key:value" or the bare name.
// Frames whose key:value payload carries free text fail instead of sending a value that holds
// the pair separator, which would forge or shift the pairs after it.
#pragma once

#include <string>
#include <string_view>

#include "engine/io/result.h"

namespace online::frames {

// "join-game,roomId:42"
engine::Result<std::string> JoinRoom(std::string_view roomId);
// join-game,{"slotId":..,"playerNumber":2,"gameMode":..,"userId":..}
std::string JoinMatchmaking(std::string_view slotId, int playerNumber, std::string_view gameMode,
                            std::string_view userId);
// check-active-game,{"userId":..}
std::string CheckActiveGame(std::string_view userId);
// rejoin-game,{"userId":..}
std::string RejoinGame(std::string_view userId);
// "leave-game,userId:ID"
engine::Result<std::string> LeaveGame(std::string_view userId);
// "cancel-matchmaking,userId:ID" (the id may be empty)
engine::Result<std::string> CancelMatchmaking(std::string_view userId);
// "confirm-match,{}"
std::string ConfirmMatch();
// "cancel-match,{}"
std::string CancelMatch();
// start-bot-game,{"userId":..,"slotId":..}
std::string StartBotGame(std::string_view userId, std::string_view slotId);
// "roll-dice"
std::string RollDice();
// "roll-dice-forced,diceNumber:5"
std::string RollDiceForced(int diceNumber);
// "mania-moves-done,score:12"
std::string ManiaMovesDone(int score);
// skip-turn,{"roomId":..,"userId":..}: the turn passed when the local roll animation ended.
std::string SkipTurn(std::string_view roomId, std::string_view userId);
// "skip-turn": a roll that leaves no legal move, outside Mania.
std::string SkipTurnBare();
// "skip-turn,{}": the turn reached a Mania player whose moves are used up.
std::string SkipTurnEmpty();
// "update-pawns,roomId:R,playerId:P,pawnIndex:I,newPosition:N,killingValue:K,diceNum:D,reachedHome:0|1"
engine::Result<std::string> UpdatePawns(std::string_view roomId, std::string_view playerId, int pawnIndex,
                                        int newPosition, int killingValue, int diceNum, bool reachedHome);
// update-killpawns,{"roomId":..,"playerId":..,"pawnIndex":..,"newPosition":1,"killingValue":0}
std::string UpdateKillPawns(std::string_view roomId, std::string_view playerId, int pawnIndex,
                            int newPosition, int killingValue);

} // namespace online::frames
