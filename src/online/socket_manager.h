// The app's one link to the real-time game server: a long-lived single instance that opens the
// WebSocket, writes the outgoing frames, reads every inbound frame into its checked record and
// acts on it (or hands it to the match through ISocketGameHandler), and reconnects by itself
// every 3 s after a drop until the player quits.
#pragma once

#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/io/json.h"
#include "engine/net/websocket.h"
#include "online/socket_events.h"
#include "online/socket_game_handler.h"

namespace engine {
class Engine;
}
namespace online {
class OnlineMatch;
}

class SocketManager : public engine::Component {
public:
    static constexpr const char* OBJECT_NAME = "SocketManager";
    static constexpr const char* GAME_PATH = "/ludo-velmor-game";
    static constexpr int FALLBACK_PORT = 3001;
    static constexpr double RECONNECT_DELAY_SECONDS = 3.0;
    static constexpr double START_TIMER_SECONDS = 20.0;
    // JoinGame waits this long (in 0.1 s polls, counted in single precision) for a connection.
    static constexpr float JOIN_POLL_BUDGET_SECONDS = 5.0f;
    static constexpr float JOIN_POLL_STEP_SECONDS = 0.1f;
    // After a fresh connection the server is given this long before the active-game check.
    static constexpr double ACTIVE_CHECK_SETTLE_SECONDS = 1.5;
    // A match against the server's bots that has not started by then is given up: the player
    // is told in the lobby.
    static constexpr double BOT_START_TIMEOUT_SECONDS = 15.0;

    SocketManager();

    // ---- per instance
    std::unique_ptr<engine::WebSocket> socket;
    // The signed-in user's bearer token: sent on each upgrade request so that the game server
    // knows who speaks on the link; frames themselves never carry it.
    std::string token;
    std::string roomId;
    std::string mySocketId;
    bool isQuitting = false;
    bool isInitialSync = false;
    bool hasStartedSyncComplete = false;
    // How each new connection is made: bounds and time-outs (tests shorten them), certificates
    // trusted besides the system store and the "ca-file" setting. The token is added per
    // connection.
    engine::WebSocketOptions connectionOptions;
    // Hides the lobby overlay of a start that failed, once its time is up.
    engine::RoutineHandle overlayHide;

    // ---- shared by the class
    static SocketManager* Instance();
    static engine::Json lastGameData; // null until a match-start payload arrived
    static engine::Json lastTurnData; // null until a valid "your-turn" arrived
    static std::string ActiveRejoinSlotId;
    static engine::Event<const std::string&> OnWaitingForPlayer;
    static engine::Event<> OnPlayerJoined;
    static engine::Event<const engine::Json&> OnMatchFound;
    static engine::Event<const std::string&> OnMatchAborted;
    static engine::Event<int, int> OnPlayerConfirmed;
    static engine::Event<const engine::Json&> OnSlotCountsUpdated;
    static engine::Event<const std::string&> OnMatchmakingCancelled;
    static engine::Event<> OnRejoinAvailable;
    // Back to the start of a run: no match data, no rejoin slot, no listeners (tests).
    static void ResetShared();

    // ---- the connection
    // Stores the token, then InitializeSocket.
    engine::Async<bool> InitSocket(std::string newToken);
    // Opens a connection unless one is open or connecting. Completes true once it is open,
    // false when the attempt failed or when it was skipped without an open connection.
    engine::Async<bool> InitializeSocket();
    // The REST base address with "wss://" / "ws://" for its scheme, or the fallback address.
    static std::string GetWebSocketUrl();
    // Sends a ready-made frame when open; otherwise logs and drops it.
    void EmitEvent(const std::string& text);
    // A frame a host app forwards.
    void OnSocketMessage(const std::string& text);
    // When open: no reconnection afterwards, then close.
    void CloseSocket();
    // Closes whatever connection exists; the reconnect rule then applies.
    void CloseConnection();
    // "Open", "Connecting", "Closing", "Closed", or "null" without a client.
    std::string SocketStateName() const;
    bool IsOpen() const;
    bool IsOpenOrConnecting() const;

    // ---- finding a match again, matchmaking
    // Asks the server whether the stored player has a match running ("rejoin-available").
    void CheckForActiveGame();
    // The matchmaking request; true once sent. Opens the link first when needed.
    engine::Async<bool> JoinGame(std::string slotId, int playerCount, std::string gameMode);
    // Asks for the running match of the stored player; true once sent.
    engine::Async<bool> RejoinGame();
    // Asks the server for a match against its bots at the stored table ("start-bot-game"), sent
    // as soon as the link is open. The request waits for the room's "game-start"; a refusal, an
    // abort or no start in time gives it up.
    void RequestBotStart();
    bool BotStartPending() const { return botStartPending; }
    // The wait ends without a word to the player (a new hand-over, a leave).
    void DropBotStart();

    // ---- sends of the match and the lobby (each checks the connection itself)
    void EmitJoinGame();
    void EmitLeaveGame();
    void EmitCancelMatchmaking();
    engine::Async<bool> EmitConfirmMatch();
    engine::Async<bool> EmitCancelMatch();
    void EmitSkipTurn();
    void EmitUpdatePawns(const std::string& playerId, int pawnIndex, int newPosition, int killingValue,
                         int diceNum, bool reachedHome);
    void EmitUpdateKillPawn(const std::string& playerId, int pawnIndex, int newPosition, int killingValue);
    void EmitStartBotGame();

    // ---- the match's side of the inbound events
    // Null puts the online match back (or the logging default before this object woke).
    void SetGameHandler(std::shared_ptr<ISocketGameHandler> handler);
    ISocketGameHandler& GameHandler() const { return *gameHandler; }
    // The online match this link drives; also the board's link while this object lives.
    online::OnlineMatch* Match() const { return match.get(); }
    // A lobby's (or a host's) match hand-over, as JSON text.
    void ReceiveGameData(const std::string& jsonData);

    // ---- the start-up stamp in "TimerEndTime"
    static void StartTimer(double seconds);
    static bool IsTimerFinished();

    // ---- component
    const char* TypeName() const override { return "SocketManager"; }
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Reads, checks and acts on one inbound frame (the connection's frames come through here).
    void ReceiveFrame(const std::string& text, online::FramePath path);

private:
    void HandleOpen();
    void HandleClose(int code, const std::string& reason);
    engine::Routine HandleReconnect();
    void Act(online::InboundFrame& frame, online::FramePath path);
    // Sends when open; `done` gets the write's error (empty when written).
    bool Send(const std::string& text, std::function<void(const std::string&)> done = {});
    void FinishConnectWaiters(bool open);
    engine::Routine CheckForActiveGameRoutine(std::string id);
    engine::Routine JoinGameRoutine(std::string slotId, int playerCount, std::string gameMode,
                                    std::shared_ptr<engine::AsyncState<bool>> result);
    engine::Routine RejoinGameRoutine(std::string id, std::shared_ptr<engine::AsyncState<bool>> result);
    engine::Routine BotStartWatch();
    // The server refused the bot match, stopped it, or never started it.
    void FailBotStart(const std::string& message);
    void ApplyPlayerReconnected(const LudoModels::PlayerReconnectedData& d);
    engine::WebSocketOptions LinkOptions() const;

    std::shared_ptr<ISocketGameHandler> gameHandler;
    std::shared_ptr<online::OnlineMatch> match;
    std::vector<std::shared_ptr<engine::AsyncState<bool>>> connectWaiters;
    bool botStartPending = false; // a match against the server's bots waits for its "game-start"
    bool botStartSent = false;
    engine::RoutineHandle botWatch;
};

namespace online {

// The persistent SocketManager (and MainThreadDispatcher) of this run, created under their
// object names when missing. Call once the first scene is loaded.
SocketManager* EnsureSocketManager(engine::Engine& engine);

} // namespace online
