/*
 * Turns a match event that no real handler takes into a line in the log: each default body builds
 * a short text from its record and passes it to Unhandled, which adds the shared prefix, and no
 * game state is touched. The aborted match is the exception, since it logs nothing and its false
 * sends SocketManager on to its own handling. SocketManager holds a plain instance of this class
 * from its constructor until Awake puts the match in its place, and an event that a subclass does
 * not override still lands here.
 */
#include "online/socket_game_handler.h"

#include <string>

#include "engine/io/log.h"

namespace {

// Every default says the same thing first, so a missing installation is easy to find in a log.
void Unhandled(const std::string& what) {
    engine::Log::Info("[SocketManager] No match handler installed; " + what);
}

const char* PathName(online::FramePath path) {
    return path == online::FramePath::Forwarded ? "forwarded" : "connection";
}

// Writes positions alone, in list order: pawns at 1, 14 and 0 give [1,14,0], and an empty list
// gives [].
std::string Pawns(const std::vector<LudoModels::PawnData>& pawns) {
    std::string out = "[";
    for (size_t i = 0; i < pawns.size(); ++i) {
        if (i) out += ",";
        out += std::to_string(pawns[i].position);
    }
    return out + "]";
}

} // namespace

void ISocketGameHandler::HandleGameStart(const LudoModels::GameStartData& data, const engine::Json&,
                                         online::FramePath path) {
    // The std::string around the chosen name starts the chain; two plain C strings could not be
    // joined with +.
    Unhandled(std::string(data.isRejoin ? "game-rejoin" : "game-start") + " (" + PathName(path) + ") room " +
              data.roomId + " with " + std::to_string(data.socketIDs.size()) + " socket ids and " +
              std::to_string(data.playerData.size()) + " players");
}

void ISocketGameHandler::HandleYourTurn(const LudoModels::YourTurnData& turn, const engine::Json&) {
    Unhandled("your-turn for " + turn.userId + ": " + turn.message);
}

void ISocketGameHandler::HandleDiceRoll(const LudoModels::DiceRollData& roll, online::FramePath path) {
    Unhandled(std::string("dice-roll (") + PathName(path) + ") " + roll.playerId + " rolled " +
              std::to_string(roll.diceNumber));
}

void ISocketGameHandler::HandlePawnsUpdated(const LudoModels::PawnsUpdatedData& update) {
    Unhandled("pawns-updated for " + update.playerId + " positions " + Pawns(update.pawns) + ", lives " +
              std::to_string(update.Lives()));
}

void ISocketGameHandler::HandleUpdateKill(const LudoModels::UpdateKillData& kill) {
    Unhandled("update-kill of pawn " + std::to_string(kill.pawnIndex) + " of " + kill.playerId);
}

void ISocketGameHandler::HandleManiaQueue(const LudoModels::ManiaQueueMoreData& more) {
    Unhandled("mania-queue for " + more.playerId + ": " + std::to_string(more.numbers.size()) +
              " numbers from " + std::to_string(more.from));
}

bool ISocketGameHandler::HandleMatchAborted(const LudoModels::MatchAbortedData&) {
    // Returning true would make SocketManager::Act stop before it fails a pending bot start or
    // raises OnMatchAborted.
    return false;
}

void ISocketGameHandler::HandlePlayerReconnected(const LudoModels::PlayerReconnectedData& reconnect) {
    Unhandled("player-reconnected " + reconnect.playerKey + " -> " + reconnect.newSocketId);
}

void ISocketGameHandler::HandlePlayerLeft(const LudoModels::PlayerLeftData& left, online::FramePath path) {
    Unhandled(left.event + " (" + PathName(path) + "): " + left.message);
}

void ISocketGameHandler::HandleWin(const LudoModels::WinData& win, online::FramePath path) {
    Unhandled(std::string("win (") + PathName(path) + ")" + (win.MentionsDeparture() ? " by departure" : "") +
              ": " + win.message);
}
