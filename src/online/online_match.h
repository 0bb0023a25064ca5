// The online match on the device: how a lobby hand-over or the server's "game-start" fills the
// match settings and seats, how a snapshot is put on the board, and how the server's turns,
// rolls, pawn positions and captures reach it. SocketManager installs one when it wakes, as its
// game handler and as the board's link; the board itself keeps no networking.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dice_proof/dice_proof.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "match/match_link.h"
#include "match/rules/match_state.h"
#include "match_screen/match_result.h"
#include "online/socket_game_handler.h"

class GameManager;
class SocketManager;

namespace online {

class OnlineMatch : public ISocketGameHandler, public IMatchLink {
public:
    static constexpr const char* START_FAILED_TEXT = "Could not start the match. Please try again.";
    // Shown over the lobby while the server opens the room of a match against its bots.
    static constexpr const char* STARTING_TEXT = "Starting match...";
    // Frames held while the board scene loads; past this the oldest goes.
    static constexpr size_t MAX_HELD_FRAMES = 256;

    explicit OnlineMatch(SocketManager& link);

    // ---- match start (the lobby, the server, a host app)
    void ReceiveGameData(const std::string& jsonData);
    void startGameWithBot();
    void startGameWithRealUser();
    void ApplySyncData(const LudoModels::GameStartData& data);
    engine::Routine FinalizeSyncAfterDelay();
    // Everything one match leaves behind: the replay data, the held frames, the room and the
    // seat tables, so the next match starts from nothing of it.
    void ClearMatchState(bool seats);
    // A match against the server's bots that did not start (refused, stopped, or no room in
    // time): no board, the player is told in the lobby, with the server's reason when it gave
    // one.
    void FailBotStart(const std::string& message);

    // ---- ISocketGameHandler
    void HandleGameStart(const LudoModels::GameStartData& data, const engine::Json& payload,
                         FramePath path) override;
    void HandleYourTurn(const LudoModels::YourTurnData& turn, const engine::Json& payload) override;
    void HandleDiceRoll(const LudoModels::DiceRollData& roll, FramePath path) override;
    void HandlePawnsUpdated(const LudoModels::PawnsUpdatedData& update) override;
    void HandleUpdateKill(const LudoModels::UpdateKillData& kill) override;
    void HandleManiaQueue(const LudoModels::ManiaQueueMoreData& more) override;
    bool HandleMatchAborted(const LudoModels::MatchAbortedData& aborted) override;
    void HandleWin(const LudoModels::WinData& win, FramePath path) override;
    void HandlePlayerLeft(const LudoModels::PlayerLeftData& left, FramePath path) override;

    // ---- IMatchLink
    bool IsOpen() const override;
    std::string MySocketId() const override;
    bool HasGameStartData() const override;
    void ApplySyncData() override;
    bool HasStartedSyncComplete() const override;
    void ForceSyncComplete() override;
    void EmitEvent(const std::string& text) override;
    void EmitSkipTurn() override;
    void EmitUpdatePawns(const std::string& playerId, int pawnIndex, int newPosition, int killingValue,
                         int diceNum, bool reachedHome) override;
    void EmitUpdateKillPawn(const std::string& playerId, int pawnIndex, int newPosition,
                            int killingValue) override;
    bool HandsOutManiaQueue() const override { return true; }
    void EmitLeaveGame() override;
    void CloseSocket() override;

    // Frames held for the board that is loading (tests read the count).
    size_t HeldFrames() const { return held.size(); }

private:
    using Held = std::variant<LudoModels::DiceRollData, LudoModels::PawnsUpdatedData,
                              LudoModels::UpdateKillData, LudoModels::WinData>;
    struct HeldFrame {
        Held record;
        FramePath path;
    };

    void HandleGameStartFromBridge(const LudoModels::GameStartData& data, const engine::Json& payload);
    void ApplyClock(const LudoModels::GameStartData& data, const char* prefix);
    // A hand-over that starts nothing: the player is told (`text`) and goes back to the lobby.
    void FailHandOver(const std::string& text = START_FAILED_TEXT);
    // A bot hand-over at a paid table: the server's room, played on the online board.
    void AskServerForBotMatch();
    // True (and logged) when the frame belongs to a board that is not there yet, or to a bot
    // match, so it is held or dropped instead of being applied.
    bool HoldOrDrop(Held record, FramePath path, const char* event);
    void ReplayHeld();
    void ProcessPawnMoves(const std::string& playerId, int seat,
                          const std::vector<LudoModels::PawnData>& pawns);
    void ProcessKillPawnMoves(const std::string& playerId, int seat,
                              const std::vector<LudoModels::PawnData>& pawns, int pawnIndex);
    static ServerStanding StandingOf(const LudoModels::WinData& win);
    // The seat of a socket id that holds a seat in play, or -1.
    static int SeatOf(const std::string& id);
    // The pawns a seat has on the board, -1 without a board or home.
    static int PawnCount(int seat);

    // The local player's Mania queue as the server drew it, with every number it added since:
    // installed on the board when the board takes the snapshot. The board takes its numbers
    // from it from then on.
    struct ServerMania {
        std::string room;
        match_rules::ManiaQueue queue;
    };
    void InstallManiaQueue();
    std::optional<ServerMania> mania;

    // The dice of a match whose server committed to them, checked when it reveals the seed.
    struct DiceRecord {
        std::string room, commitment;
        std::vector<dice_proof::Roll> rolls;
    };
    void KeepDiceCommitment(const LudoModels::GameStartData& data);
    void RecordRoll(int64_t counter, int number);
    void CheckDice(const LudoModels::WinData& win);
    std::optional<DiceRecord> dice;

    SocketManager& sm;
    std::optional<LudoModels::GameStartData> lastStart;
    std::optional<LudoModels::YourTurnData> lastTurn;
    std::deque<HeldFrame> held;
    // From the moment a board scene is asked for until that board has taken the snapshot.
    bool boardPending = false;
    engine::RoutineHandle finalize;
};

} // namespace online
