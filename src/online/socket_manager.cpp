/*
 * Keeps one WebSocket link to the game server and moves events across it in both directions.
 * Outgoing calls build a frame and write it while the socket is open; incoming text waits in the
 * client until Update drains it, is parsed into a typed record, and goes to the static events or
 * to the match handler. Callers that connect share a list of waiters, completed by an open, a
 * close, a replaced client or destruction. A lost link redials after a delay unless isQuitting is
 * set. Joining, rejoining and the bot-start timeout run as coroutines on the same object.
 */
#include "online/socket_manager.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <type_traits>

#include "backend/api_definitions.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/io/text_format.h"
#include "engine/net/http.h"
#include "engine/net/outside_clock.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "online/main_thread_dispatcher.h"
#include "online/online_match.h"
#include "online/socket_frames.h"
#include "online/timer_stamp.h"

using engine::Log;
using engine::WebSocketState;
using online::FramePath;
namespace frames = online::frames;

namespace {

// The one reference that Awake claims and Instance reads. As a local static it is built on first
// use, so it does not depend on the order in which globals are initialised.
engine::Ref<SocketManager>& Slot() {
    static engine::Ref<SocketManager> slot;
    return slot;
}

// Merges several lambdas into one callable, so that std::visit picks the lambda by record type. A
// record type that none of them accepts stops the build instead of being dropped at run time.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the compiler work out F from the lambdas in the braces, whose types cannot be written out
// by hand.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The text "unknown" counts as no room, just like an empty id; HandleOpen and EmitJoinGame both
// rely on this before they join.
bool HasRoom(const std::string& roomId) {
    return !roomId.empty() && roomId != "unknown";
}

// Schemes are case-insensitive: "HTTP://" is the same backend as "http://".
bool HasSchemePrefix(const std::string& url, std::string_view scheme) {
    // Checked first so that url[i] below stays in range for a URL shorter than the scheme.
    if (url.size() < scheme.size()) return false;
    // Only the URL's characters are lowered, so the scheme passed in must already be lower case.
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

} // namespace

// These values and the events below are static: they outlive a single manager, and a new one
// starts with whatever they still hold until ResetShared empties them.
engine::Json SocketManager::lastGameData;
engine::Json SocketManager::lastTurnData;
std::string SocketManager::ActiveRejoinSlotId;
engine::Event<const std::string&> SocketManager::OnWaitingForPlayer;
engine::Event<> SocketManager::OnPlayerJoined;
engine::Event<const engine::Json&> SocketManager::OnMatchFound;
engine::Event<const std::string&> SocketManager::OnMatchAborted;
engine::Event<int, int> SocketManager::OnPlayerConfirmed;
engine::Event<const engine::Json&> SocketManager::OnSlotCountsUpdated;
engine::Event<const std::string&> SocketManager::OnMatchmakingCancelled;
engine::Event<> SocketManager::OnRejoinAvailable;

// The logging default is in place from construction, so gameHandler is not null even before Awake
// creates the match.
SocketManager::SocketManager()
    : token(engine::Settings::Current().defaultToken), gameHandler(std::make_shared<ISocketGameHandler>()) {}

SocketManager* SocketManager::Instance() {
    SocketManager* live = Slot().get();
    // An object already marked for destruction counts as absent, so EnsureSocketManager builds a
    // new one instead of handing out one that is about to go.
    return live && !live->IsDestroyPending() ? live : nullptr;
}

void SocketManager::ResetShared() {
    // Clears the shared values and drops the listeners, but leaves the live instance, its socket
    // and its room as they are.
    lastGameData = nullptr;
    lastTurnData = nullptr;
    ActiveRejoinSlotId.clear();
    OnWaitingForPlayer.RemoveAllListeners();
    OnPlayerJoined.RemoveAllListeners();
    OnMatchFound.RemoveAllListeners();
    OnMatchAborted.RemoveAllListeners();
    OnPlayerConfirmed.RemoveAllListeners();
    OnSlotCountsUpdated.RemoveAllListeners();
    OnMatchmakingCancelled.RemoveAllListeners();
    OnRejoinAvailable.RemoveAllListeners();
}

// ---------------------------------------------------------------- lifecycle

void SocketManager::Awake() {
    // An instance that fails to claim the slot stops here: it gets no exposed methods and no
    // match, which is why OnDestroy and others test match for null.
    if (!engine::ClaimSingleInstance(this, Slot())) return;
    StartTimer(START_TIMER_SECONDS);
    // What a host app (or the automation driver's "call") can reach by name.
    ExposeMethod("InitSocket", [this](const std::string& t) { (void)InitSocket(t); });
    ExposeMethod("EmitEvent", [this](const std::string& text) { EmitEvent(text); });
    ExposeMethod("OnSocketMessage", [this](const std::string& text) { OnSocketMessage(text); });
    ExposeMethod("CloseSocket", [this](const std::string&) { CloseSocket(); });
    ExposeMethod("CloseConnection", [this](const std::string&) { CloseConnection(); });
    ExposeMethod("ReceiveGameData", [this](const std::string& json) { ReceiveGameData(json); });
    // The match starts, syncs and plays through this link from now on.
    match = std::make_shared<online::OnlineMatch>(*this);
    // The same object serves twice, as the receiver of inbound events here and as the link the
    // board plays through below. Install gets a bare pointer, so match must stay alive until
    // OnDestroy has uninstalled it.
    gameHandler = match;
    IMatchLink::Install(match.get());
}

void SocketManager::Update() {
    // The frames received since the last frame, in arrival order. A handler may replace the
    // client; the old one then drops the rest of its batch.
    if (socket) socket->DispatchMessageQueue();
}

void SocketManager::OnDestroy() {
    if (match) IMatchLink::Uninstall(match.get());
    // Set before the socket goes, so that a close reported during the teardown ends in HandleClose
    // without starting a reconnect routine on a dying object.
    isQuitting = true;
    // Completes the waiters with false; a caller still waiting for the connection would otherwise
    // wait for good.
    FinishConnectWaiters(false);
    socket.reset(); // closes and joins; nothing queued reaches this object afterwards
}

// ---------------------------------------------------------------- the connection

std::string SocketManager::GetWebSocketUrl() {
    const std::string& base = APIDefinitions::BASE_URL();
    std::string address;
    if (HasSchemePrefix(base, "https://")) {
        address = "wss://" + base.substr(8);
    } else if (HasSchemePrefix(base, "http://")) {
        address = "ws://" + base.substr(7);
    } else {
        // Reached for an empty base or another scheme. The result is plain ws, so InitializeSocket
        // still applies its loopback rule to this host.
        address =
            "ws://" + engine::Settings::Current().serverFallbackHost + ":" + std::to_string(FALLBACK_PORT);
        Log::Warning("GetWebSocketUrl: APIDefinitions.BASE_URL is invalid. Falling back to " + address);
    }
    return address + GAME_PATH;
}

engine::Async<bool> SocketManager::InitSocket(std::string newToken) {
    // The token handed over is a fallback: InitializeSocket replaces it when an AuthToken is
    // stored. An empty one wipes the earlier token, and connecting then depends on the stored one
    // alone.
    token = std::move(newToken);
    // Whatever logs it later (a hand-over echo, an error text) shows it masked.
    if (!token.empty()) Log::AddSecret(token);
    return InitializeSocket();
}

engine::Async<bool> SocketManager::InitializeSocket() {
    // An open or connecting client is kept, so repeated calls do not cut a live link. The token
    // and address are not looked at again in that case, and a new token takes effect at the next
    // connection.
    if (socket &&
        (socket->State() == WebSocketState::Open || socket->State() == WebSocketState::Connecting)) {
        Log::Info(std::string("InitializeSocket: Already ") + engine::WebSocketStateName(socket->State()) +
                  ". Skipping new connection.");
        // During a handshake the answer is an immediate false, meaning not open yet rather than
        // failed. JoinGameRoutine polls the socket state instead of using this result.
        return engine::Async<bool>::Ready(socket->State() == WebSocketState::Open);
    }
    const std::string address = GetWebSocketUrl();
    // Plain ws would carry the session in the clear: loopback only, unless the deployment says so.
    if (auto url = engine::ParseWebSocketUrl(address);
        url && !url->secure && !engine::PlainTransportAllowed(url->host)) {
        Log::Error("[SocketManager] Not connecting to " + address + ": plain ws to " + url->host +
                   " would be unencrypted; only loopback hosts may use it unless the setting "
                   "allow-insecure-http is true");
        return engine::Async<bool>::Ready(false);
    }
    // The signed-in user speaks on the link: a token kept from an earlier user or hand-over
    // must not open it in their name.
    if (const std::string stored = engine::Prefs::GetString("AuthToken"); !stored.empty()) {
        token = stored;
        Log::AddSecret(token);
    }
    // The refusals up to here return before the old client or its waiters are touched, so a
    // refused call leaves the present state as it was.
    if (token.empty()) {
        Log::Error("[SocketManager] Not connecting: no AuthToken is stored and none was handed over.");
        return engine::Async<bool>::Ready(false);
    }
    Log::Info("[GameServer] Establishing connection for real-time play: " + address);
    // A client still closing is replaced: its close will not arrive, so its waiters end here.
    FinishConnectWaiters(false);
    // The old client is gone before the new one is built, so a late callback from it cannot be
    // mistaken for news about the new link.
    socket.reset();
    // The options copy the token, so they are built after the stored AuthToken has been taken;
    // built earlier, they would carry the previous user's token.
    auto client = std::make_unique<engine::WebSocket>(address, LinkOptions());
    // The client lives inside this object and dies with it, so the handlers may hold `this`.
    client->OnOpen = [this] { HandleOpen(); };
    client->OnMessage = [this](const std::string& text) { ReceiveFrame(text, FramePath::Connection); };
    client->OnClose = [this](int code, const std::string& reason) { HandleClose(code, reason); };
    // Stored before Connect, because the handlers work through this member: HandleOpen sends its
    // first frames only if IsOpen finds the client here.
    socket = std::move(client);
    auto waiter = std::make_shared<engine::AsyncState<bool>>();
    // Queued before Connect as well, so that an open or close reported early still finds this
    // waiter to complete.
    connectWaiters.push_back(waiter);
    socket->Connect();
    return engine::Async<bool>(waiter);
}

engine::WebSocketOptions SocketManager::LinkOptions() const {
    // Works on a copy, so neither the token nor the default CA file is written back into
    // connectionOptions. A CA file set there explicitly wins over the one from the settings.
    engine::WebSocketOptions options = connectionOptions;
    // A private deployment's CA is trusted on the game link as on its REST calls.
    if (options.extraCaFile.empty()) options.extraCaFile = engine::Settings::Current().caFile;
    options.bearerToken = token;
    return options;
}

void SocketManager::FinishConnectWaiters(bool open) {
    // The list is moved out before anyone is told. Completing a waiter may resume code that calls
    // InitializeSocket, which adds a waiter to connectWaiters; looping over the member itself
    // would then run over a vector that changes underneath, and the new waiter would get the old
    // result.
    auto waiters = std::move(connectWaiters);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    connectWaiters.clear();
    for (auto& w : waiters)
        w->Complete(open);
}

void SocketManager::HandleOpen() {
    Log::Info("Socket Connection Opened.");
    // Runs after a first connection and after a reconnect alike. With a room known, the link joins
    // it again at once; without one, the server is asked whether this player has a match running,
    // and the answer comes back as its own event. With neither room nor PlayerId, nothing is sent.
    if (HasRoom(roomId)) {
        Log::Info("InitializeSocket: Found Room ID " + roomId + ". Joining online room...");
        EmitJoinGame();
    } else if (const std::string id = engine::Prefs::GetString("PlayerId"); !id.empty()) {
        Log::Info("[RECONNECT] No active room. Checking for active game with userId: " + id);
        Send(frames::CheckActiveGame(id));
    }
    // Sends a bot request made while the link was down. The sent flag stops a reconnect from
    // asking a second time while the first request is still pending.
    if (botStartPending && !botStartSent) {
        EmitStartBotGame();
        botStartSent = true;
    }
    // Done last, so that the frames above go out ahead of anything a resumed caller sends.
    FinishConnectWaiters(true);
}

void SocketManager::HandleClose(int, const std::string&) {
    // Comes before the quitting check, since callers waiting on the handshake need their answer
    // even when no retry follows.
    FinishConnectWaiters(false);
    if (isQuitting) return;
    Log::Info("[SocketManager] Connection closed! Retrying in 3s...");
    // If the redial ends in another close, control arrives here again, so attempts repeat at the
    // same delay with no limit on their number.
    StartRoutine(HandleReconnect());
}

engine::Routine SocketManager::HandleReconnect() {
    // On the outside clock: unscaled, so a paused match does not hold the link down, and real
    // in a headless run, so a down server is not re-dialled as fast as frames can be stepped.
    engine::Engine& eng = gameObject().engine();
    const double due = engine::OutsideNow(eng) + RECONNECT_DELAY_SECONDS;
    co_await engine::WaitUntil([&eng, due] { return engine::OutsideNow(eng) >= due; });
    // Asked again after the wait, because CloseSocket or OnDestroy may have set the flag while the
    // routine slept. If a new link came up in the meantime, InitializeSocket sees it and keeps it.
    if (isQuitting) co_return;
    Log::Info("[SocketManager] Auto-reconnecting...");
    (void)InitializeSocket();
}

// ---------------------------------------------------------------- finding a match again

void SocketManager::CheckForActiveGame() {
    std::string id = engine::Prefs::GetString("PlayerId");
    if (id.empty()) {
        Log::Info("[RECONNECT] No PlayerId found. Skipping active game check.");
        return;
    }
    Log::Info("[RECONNECT] Checking for active game for userId: " + id);
    // Undoes an earlier CloseSocket: with the flag still set, a link opened by this check would
    // not be redialled after a drop.
    isQuitting = false;
    StartRoutine(CheckForActiveGameRoutine(std::move(id)));
}

engine::Routine SocketManager::CheckForActiveGameRoutine(std::string id) {
    // Only a missing, closing or closed client is replaced; for one that is already open, the
    // routine skips both the connection and the settling wait.
    if (!socket || socket->State() == WebSocketState::Closing || socket->State() == WebSocketState::Closed) {
        co_await InitializeSocket();
        engine::Engine& eng = gameObject().engine();
        // The settling time counts from the moment the connection attempt ended, not from the
        // start of the routine.
        const double due = engine::OutsideNow(eng) + ACTIVE_CHECK_SETTLE_SECONDS;
        co_await engine::WaitUntil([&eng, due] { return engine::OutsideNow(eng) >= due; });
    }
    // The state is read again instead of using the awaited result, since the link can drop during
    // the settling wait.
    if (!IsOpen()) {
        Log::Warning("[RECONNECT] Socket not open after init. Cannot check for active game.");
        co_return;
    }
    const std::string frame = frames::CheckActiveGame(id);
    Send(frame);
    Log::Info("[RECONNECT] Sending: " + frame);
}

engine::Async<bool> SocketManager::JoinGame(std::string slotId, int playerCount, std::string gameMode) {
    // The caller and the routine share this state. Each way out of JoinGameRoutine has to complete
    // it, or the caller's wait does not end.
    auto result = std::make_shared<engine::AsyncState<bool>>();
    StartRoutine(JoinGameRoutine(std::move(slotId), playerCount, std::move(gameMode), result));
    return engine::Async<bool>(result);
}

engine::Routine SocketManager::JoinGameRoutine(std::string slotId, int playerCount, std::string gameMode,
                                               std::shared_ptr<engine::AsyncState<bool>> result) {
    if (!IsOpen()) {
        Log::Info("SocketManager.JoinGame: Socket not open, initializing...");
        // The polls below are the wait: a handshake that hangs must not outlast their budget.
        (void)InitializeSocket();
        engine::Engine& eng = gameObject().engine();
        // Single precision on purpose: 5.0 less 0.1 per poll stays positive for 51 polls.
        float budget = JOIN_POLL_BUDGET_SECONDS;
        // Three things end the loop: the socket is open, the budget is spent, or there is no
        // client at all because InitializeSocket refused and none existed before. The step is
        // taken off before the wait, so the budget counts polls and not measured time; slow frames
        // make the real wait longer.
        while (socket && !IsOpen() && budget > 0) {
            budget -= JOIN_POLL_STEP_SECONDS;
            const double due = engine::OutsideNow(eng) + JOIN_POLL_STEP_SECONDS;
            co_await engine::WaitUntil([&eng, due] { return engine::OutsideNow(eng) >= due; });
        }
        if (!IsOpen()) {
            Log::Error("SocketManager.JoinGame: Failed to connect to socket server.");
            result->Complete(false);
            co_return;
        }
    }
    const std::string id = engine::Prefs::GetString("PlayerId");
    if (id.empty()) {
        Log::Error("SocketManager.JoinGame: PlayerId is missing from the stored settings; the join "
                   "will likely fail.");
        result->Complete(false);
        co_return;
    }
    Log::Info("SocketManager.JoinGame: Current PlayerId from Prefs: " + id);
    const std::string frame = frames::JoinMatchmaking(slotId, playerCount, gameMode, id);
    Log::Info("SocketManager.JoinGame: Emitting matchmaking request: " + frame);
    // A second state for the write itself, because the send callback can run after this point. The
    // routine waits on it below and then passes the answer on to result.
    auto written = std::make_shared<engine::AsyncState<bool>>();
    const bool queued = Send(frame, [written](const std::string& error) {
        if (!error.empty()) Log::Error("SocketManager.JoinGame: Error sending message: " + error);
        written->Complete(error.empty());
    });
    // When the socket is not open, Send returns false without calling the callback, so waiting on
    // written here would hang; the result is completed directly instead.
    if (!queued) {
        Log::Error("SocketManager.JoinGame: Error sending message: socket not open");
        result->Complete(false);
        co_return;
    }
    // True means the frame was written, not that the server found a place: matchmaking news
    // arrives later as separate events.
    result->Complete(co_await engine::Async<bool>(written));
}

engine::Async<bool> SocketManager::RejoinGame() {
    auto result = std::make_shared<engine::AsyncState<bool>>();
    std::string id = engine::Prefs::GetString("PlayerId");
    // Without an id no routine starts, and the caller receives an Async that is already completed
    // with false.
    if (id.empty()) {
        Log::Error("[REJOIN] PlayerId is missing! Cannot rejoin.");
        result->Complete(false);
    } else {
        StartRoutine(RejoinGameRoutine(std::move(id), result));
    }
    return engine::Async<bool>(result);
}

engine::Routine SocketManager::RejoinGameRoutine(std::string id,
                                                 std::shared_ptr<engine::AsyncState<bool>> result) {
    if (!IsOpen()) {
        Log::Info("[REJOIN] Socket closed, initializing...");
        // The outcome is not looked at, because Send below checks the socket itself and covers a
        // failed connection.
        co_await InitializeSocket();
    }
    Log::Info("[REJOIN] Sending rejoin-game request for userId: " + id);
    auto written = std::make_shared<engine::AsyncState<bool>>();
    if (!Send(frames::RejoinGame(id),
              [written](const std::string& error) { written->Complete(error.empty()); })) {
        Log::Warning("[REJOIN] Socket not open; rejoin-game not sent.");
        result->Complete(false);
        co_return;
    }
    const bool sent = co_await engine::Async<bool>(written);
    // Cleared only once the request is written; after a failed write the slot id stays, so the
    // same match can be tried again.
    if (sent) ActiveRejoinSlotId.clear();
    result->Complete(sent);
}

// ---------------------------------------------------------------- a match against the server's bots

void SocketManager::RequestBotStart() {
    // Does not dial. On an open link the request goes out now; otherwise the two flags are left as
    // pending and not sent, and HandleOpen sends it when a connection opens. Resetting the sent
    // flag lets a second request go out although an earlier one was already sent.
    botStartPending = true;
    botStartSent = false;
    if (IsOpen()) {
        EmitStartBotGame();
        botStartSent = true;
    }
    // The earlier watch must go first: its older deadline would otherwise fail the new request too
    // soon.
    if (botWatch) StopRoutine(botWatch);
    botWatch = StartRoutine(BotStartWatch());
}

void SocketManager::DropBotStart() {
    // Used when the awaited match begins. It clears the flag and stops the watch without reporting
    // a failure.
    botStartPending = false;
    if (botWatch) StopRoutine(botWatch);
}

engine::Routine SocketManager::BotStartWatch() {
    engine::Engine& eng = gameObject().engine();
    const double due = engine::OutsideNow(eng) + BOT_START_TIMEOUT_SECONDS;
    // Wakes on whichever comes first, the request being settled or the deadline. The flag is
    // checked again afterwards, so a request settled in time is not reported as failed.
    co_await engine::WaitUntil(
        [this, &eng, due] { return !botStartPending || engine::OutsideNow(eng) >= due; });
    // An empty message marks the timeout: the log fills in its own text, while the match receives
    // the empty string.
    if (botStartPending) FailBotStart("");
}

void SocketManager::FailBotStart(const std::string& message) {
    // Cleared before the match is told. If the match reacted with a new RequestBotStart, clearing
    // afterwards would cancel that new request. It also lets a running watch end quietly.
    botStartPending = false;
    Log::Warning("[SocketManager] The match against bots did not start: " +
                 (message.empty() ? std::string("no game-start from the server in time") : message));
    if (match) match->FailBotStart(message);
}

void SocketManager::CloseSocket() {
    if (!IsOpen()) return;
    // Must precede Close, because HandleClose reads it to tell a wanted close from a lost link. It
    // stays set after the call; CheckForActiveGame clears it.
    isQuitting = true;
    socket->Close();
    Log::Info("[SocketManager] Socket closed cleanly.");
}

void SocketManager::CloseConnection() {
    // Leaves isQuitting alone, so unlike CloseSocket this close is followed by the automatic
    // reconnect, provided the flag was not already set.
    if (socket) socket->Close();
}

std::string SocketManager::SocketStateName() const {
    // No client at all reads as "null", which keeps it apart from a client that exists but is
    // closed.
    return socket ? engine::WebSocketStateName(socket->State()) : "null";
}

bool SocketManager::IsOpen() const {
    return socket && socket->State() == WebSocketState::Open;
}

bool SocketManager::IsOpenOrConnecting() const {
    return socket &&
           (socket->State() == WebSocketState::Open || socket->State() == WebSocketState::Connecting);
}

bool SocketManager::Send(const std::string& text, std::function<void(const std::string&)> done) {
    // On this early return the callback is dropped without being called, so a caller that waits
    // for it has to test the result, as the join and rejoin routines do.
    if (!IsOpen()) return false;
    return socket->Send(text, std::move(done));
}

// ---------------------------------------------------------------- sends

void SocketManager::EmitEvent(const std::string& text) {
    if (!IsOpen()) {
        Log::Error("Failed to Emit: " + text + ". Socket State: " + SocketStateName());
        return;
    }
    // The text is copied into the callback, which may run after this function has returned.
    Send(text, [text](const std::string& error) {
        if (error.empty())
            Log::Info("Successfully Emitted: " + text);
        else
            Log::Error("Failed to Emit: " + text + ". " + error);
    });
}

void SocketManager::EmitJoinGame() {
    if (!IsOpen()) return;
    if (!HasRoom(roomId)) {
        Log::Error("EmitJoinGame: Cannot join game without a valid Room ID!");
        return;
    }
    // JoinRoom can fail: the room id travels as key:value text, and an id containing the pair
    // separator is refused rather than sent as extra pairs. A failed result holds the error text
    // and no frame, so it is tested before it is dereferenced.
    auto frame = frames::JoinRoom(roomId);
    if (!frame) {
        Log::Error("EmitJoinGame: " + frame.error());
        return;
    }
    Log::Info("Emitting join-game | Data: " + *frame);
    Send(*frame);
}

void SocketManager::EmitLeaveGame() {
    if (!IsOpen()) {
        Log::Warning("[SocketManager] Cannot emit leave-game \u2014 socket not open.");
        return;
    }
    // The test is whether the key exists, not whether it holds text: a stored but empty PlayerId
    // is used as it is, and the socket id steps in only when the key is missing.
    const std::string id =
        engine::Prefs::HasKey("PlayerId") ? engine::Prefs::GetString("PlayerId") : mySocketId;
    auto frame = frames::LeaveGame(id);
    if (!frame) {
        Log::Error("[SocketManager] Cannot emit leave-game: " + frame.error());
        return;
    }
    Log::Info("[SocketManager] Emitting leave-game: " + *frame);
    Send(*frame);
}

void SocketManager::EmitCancelMatchmaking() {
    if (!IsOpen()) {
        Log::Warning("SocketManager: Cannot cancel matchmaking, socket not open.");
        return;
    }
    const std::string id = engine::Prefs::GetString("PlayerId");
    // An empty id is allowed here, so a missing PlayerId does not hold the request back.
    auto frame = frames::CancelMatchmaking(id);
    if (!frame) {
        Log::Error("SocketManager: Cannot cancel matchmaking: " + frame.error());
        return;
    }
    Send(*frame, [id](const std::string& error) {
        if (error.empty()) Log::Info("SocketManager: Sent cancel-matchmaking request for " + id);
    });
}

namespace {

// A send whose caller waits for it: true once the frame is written.
engine::Async<bool> SendAwaited(SocketManager& sm, const std::string& frame, const char* what) {
    // Checked before the direct use of sm.socket below, which is null when no client exists.
    if (!sm.IsOpen()) return engine::Async<bool>::Ready(false);
    Log::Info(std::string("Emitting ") + what);
    auto state = std::make_shared<engine::AsyncState<bool>>();
    // A refused send is completed here with false, so the awaiting caller still gets an answer.
    if (!sm.socket->Send(frame, [state](const std::string& error) { state->Complete(error.empty()); }))
        state->Complete(false);
    return engine::Async<bool>(state);
}

} // namespace

engine::Async<bool> SocketManager::EmitConfirmMatch() {
    // The true that comes back covers the write alone; confirmations are counted through
    // OnPlayerConfirmed when the server reports them.
    return SendAwaited(*this, frames::ConfirmMatch(), "confirm-match");
}

engine::Async<bool> SocketManager::EmitCancelMatch() {
    return SendAwaited(*this, frames::CancelMatch(), "cancel-match");
}

void SocketManager::EmitSkipTurn() {
    if (!IsOpen()) {
        Log::Warning("[SocketManager] Cannot emit skip-turn, socket not open.");
        return;
    }
    // The userId field is filled with the socket id the server assigned, not with the stored
    // PlayerId, so the frame depends on the player-id event having arrived first.
    const std::string frame = frames::SkipTurn(roomId, mySocketId);
    Log::Info("[SocketManager] Emitting skip-turn | Data: " + frame);
    Send(frame);
}

void SocketManager::EmitUpdatePawns(const std::string& playerId, int pawnIndex, int newPosition,
                                    int killingValue, int diceNum, bool reachedHome) {
    if (!IsOpen()) {
        Log::Warning("WebSocket is not open. Cannot send update-pawns event.");
        return;
    }
    // For room R1, player P1, pawn 2 moving to 14 with killing value 0 on a 5 and not yet home,
    // the frame reads
    // update-pawns,roomId:R1,playerId:P1,pawnIndex:2,newPosition:14,killingValue:0,diceNum:5,reachedHome:0.
    // The ids are free text in key:value form, so building it can fail.
    auto frame =
        frames::UpdatePawns(roomId, playerId, pawnIndex, newPosition, killingValue, diceNum, reachedHome);
    if (!frame) {
        Log::Error("Cannot send update-pawns event: " + frame.error());
        return;
    }
    Log::Info("Attempting to send event: update-pawns | Data: " + *frame);
    // Copies the text into the callback, since the local frame is gone once this function returns.
    Send(*frame, [f = *frame](const std::string& error) {
        if (error.empty()) Log::Info("Emitted update-pawns | Data: " + f);
    });
}

void SocketManager::EmitUpdateKillPawn(const std::string& playerId, int pawnIndex, int newPosition,
                                       int killingValue) {
    if (!IsOpen()) {
        Log::Warning("WebSocket is not open. Cannot send update-killpawns.");
        return;
    }
    // This event travels as JSON, which quotes its text, so unlike update-pawns there is no
    // failure to test for.
    const std::string frame = frames::UpdateKillPawns(roomId, playerId, pawnIndex, newPosition, killingValue);
    Log::Info("Attempting to send: " + frame);
    Send(frame, [](const std::string& error) {
        if (error.empty()) Log::Info("Sent update-killpawns");
    });
}

namespace {

// The bot-match request checks the link and both ids before it goes out.
void EmitBotFrame(SocketManager& sm, const char* op, const char* notConnected,
                  const std::function<std::string(const std::string&, const std::string&)>& build) {
    // The reason for not sending is logged under the caller's name. Nothing is returned, so a
    // request dropped here shows up later as the bot-start timeout.
    if (!sm.IsOpen()) {
        Log::Warning(std::string(op) + ": " + notConnected);
        return;
    }
    const std::string userId = engine::Prefs::GetString("PlayerId");
    const std::string slotId = engine::Prefs::GetString("selectedSlotId");
    // Both ids come from the stored settings at the moment of sending, so a slot chosen while the
    // link was down is still picked up.
    if (userId.empty() || slotId.empty()) {
        Log::Warning(std::string(op) + ": Missing userId (" + userId + ") or slotId (" + slotId + ")");
        return;
    }
    const std::string frame = build(userId, slotId);
    Log::Info(std::string(op) + ": Sending " + frame);
    // op is a bare pointer owned by the caller, so the callback keeps its own string copy.
    sm.socket->Send(frame, [op = std::string(op)](const std::string& error) {
        if (!error.empty()) Log::Error(op + " Error: " + error);
    });
}

} // namespace

void SocketManager::EmitStartBotGame() {
    EmitBotFrame(*this, "EmitStartBotGame", "Socket not connected. Entry fee not deducted.",
                 [](const std::string& u, const std::string& s) { return frames::StartBotGame(u, s); });
}

// ---------------------------------------------------------------- inbound

void SocketManager::SetGameHandler(std::shared_ptr<ISocketGameHandler> handler) {
    // A null handler means going back to the default: the match if Awake has created it, otherwise
    // the logging base class. Act calls through gameHandler without a null test, so it must not
    // become null here.
    if (handler)
        gameHandler = std::move(handler);
    else if (match)
        gameHandler = match;
    else
        gameHandler = std::make_shared<ISocketGameHandler>();
}

void SocketManager::ReceiveGameData(const std::string& jsonData) {
    // Goes straight to the match without passing through ReceiveFrame; before Awake there is no
    // match and the data is dropped.
    if (match) match->ReceiveGameData(jsonData);
}

void SocketManager::OnSocketMessage(const std::string& text) {
    // Handled at once inside this call, not queued for Update. The Forwarded mark matters further
    // on, as several events have a smaller effect on this path.
    ReceiveFrame(text, FramePath::Forwarded);
}

void SocketManager::ReceiveFrame(const std::string& text, FramePath path) {
    // The match's own first check comes before the members: after the end, a turn, roll or
    // move frame is ignored as such, whatever it holds.
    auto frame = online::ReadInboundFrame(text, path, [](const std::string& event) {
        // Returning true drops the frame. That is possible only after the end of a match that was
        // not played against bots; in all other cases the event goes on to be read.
        if (!GameManager::gameEnd || GameManager::playingWithBots) return false;
        const char* board = GameManager::gm ? "ok" : "null";
        if (event == "your-turn") {
            Log::Warning("[TURN] Ignoring your-turn \u2014 game has ended.");
        } else if (event == "dice-roll") {
            Log::Warning(
                match_log::Format("[DICE] Ignoring dice-roll \u2014 gameEnd={0}, gm={1}", true, board));
        } else if (event == "pawns-updated") {
            Log::Warning(
                match_log::Format("[PAWNS] Ignoring pawns-updated \u2014 gameEnd={0}, gm={1}", true, board));
        } else {
            // Other events still pass after the end, so a win, a departure or the start of the
            // next match is not lost.
            return false;
        }
        return true;
    });
    // Empty when the frame yielded no usable record, including one the check above chose to
    // ignore.
    if (!frame) return;
    // A failing handler costs its own frame only: the connection and the next frames go on.
    try {
        Act(*frame, path);
    } catch (const std::exception& e) {
        Log::Error(online::HandlerErrorPrefix(frame->event, path) + e.what());
    } catch (...) {
        Log::Error(online::HandlerErrorPrefix(frame->event, path) + "unknown error");
    }
}

void SocketManager::Act(online::InboundFrame& frame, FramePath path) {
    using namespace LudoModels;
    // Forwarded frames differ from connection frames in more than their log text: the refund,
    // rejoin and reconnect cases below branch on this.
    const bool forwarded = path == FramePath::Forwarded;
    // The handler stays alive through the call even if it replaces itself.
    const std::shared_ptr<ISocketGameHandler> handler = gameHandler;
    // The alternative held by frame.record selects exactly one lambda. Most of them use the typed
    // record; where a listener needs the whole message, frame.payload is passed along.
    std::visit(
        Overloaded{
            [&](const PlayerIdData& d) {
                // Kept for later sends: EmitSkipTurn puts it in its frame, and EmitLeaveGame falls
                // back to it.
                mySocketId = d.id;
                Log::Info("[SocketManager] Socket id: " + d.id);
            },
            [&](const WaitingForPlayerData& d) {
                Log::Info("Waiting for other players to join in room: " + d.roomId);
                OnWaitingForPlayer.Invoke(d.roomId);
            },
            [&](const PlayerJoinedData&) {
                Log::Info("A player has joined the game.");
                OnPlayerJoined.Invoke();
            },
            [&](const GameStartingData&) {
                Log::Info("Game is starting soon...");
                // Raises the same event as a joining player, so listeners of OnPlayerJoined cannot
                // tell the two apart.
                OnPlayerJoined.Invoke();
            },
            [&](const MatchFoundData&) {
                Log::Info(forwarded ? "OnSocketMessage: Match found event received!"
                                    : "Match found event received!");
                OnMatchFound.Invoke(frame.payload);
            },
            [&](const PlayerConfirmedData& d) { OnPlayerConfirmed.Invoke(d.confirmedCount, d.totalCount); },
            [&](const MatchAbortedData& d) {
                // A match this device plays (or waits for) ends; otherwise it is the lobby's
                // confirmation round that was called off.
                if (handler->HandleMatchAborted(d)) return;
                // An abort has one receiver, tried in order: the match, then a pending bot start,
                // then the lobby. Each of the first two returns, so the player is not told twice.
                if (botStartPending) {
                    FailBotStart(d.message);
                    return;
                }
                OnMatchAborted.Invoke(d.message);
            },
            [&](const MatchmakingCancelledData& d) {
                // The forwarded form changes no balance and supplies a standard text when the
                // frame has no message; the connection form below stores the refund.
                if (forwarded) {
                    const std::string message =
                        d.hasMessage ? d.message : std::string("Matchmaking cancelled");
                    Log::Info("Matchmaking Cancelled: " + message);
                    OnMatchmakingCancelled.Invoke(message);
                    return;
                }
                Log::Info("[SocketManager] Matchmaking cancelled: " + d.message);
                // Tests whether a balance was sent, not its size: a balance of 0 is stored, while
                // a missing one leaves the saved coins alone.
                if (d.newBalance) {
                    Log::Info("[SocketManager] Updating balance from refund: " +
                              engine::ShortestDecimal(*d.newBalance));
                    engine::Prefs::SetFloat("UserCoins", *d.newBalance);
                    engine::Prefs::Save();
                }
                OnMatchmakingCancelled.Invoke(d.message);
            },
            [&](const SlotCountsData&) { OnSlotCountsUpdated.Invoke(frame.payload); },
            [&](const RejoinAvailableData& d) {
                // The two paths act differently. A forwarded offer is accepted at once by sending
                // rejoin-game, if there is an id and an open link; an offer on the connection is
                // only recorded and announced, and rejoining waits for a call to RejoinGame.
                if (forwarded) {
                    Log::Info("[RECONNECT] Active game found via bridge! Sending rejoin-game...");
                    const std::string id = engine::Prefs::GetString("PlayerId");
                    if (!id.empty() && IsOpen()) Send(frames::RejoinGame(id));
                    return;
                }
                Log::Info("[RECONNECT] Active game found! Slot: " + d.slotId + " | Mode: " + d.gameMode);
                // Set before the event is raised, so that a listener reading the slot id finds the
                // new one.
                ActiveRejoinSlotId = d.slotId;
                OnRejoinAvailable.Invoke();
            },
            [&](const NoActiveGameData&) {
                Log::Info(forwarded ? "[RECONNECT] No active game to rejoin (bridge)."
                                    : "[RECONNECT] No active game to rejoin.");
            },
            [&](const GameStartData& d) {
                // The room a bot-match request waited for.
                if (botStartPending && !d.isRejoin) DropBotStart();
                // Runs after the pending bot request has been dropped, so the timeout cannot fail
                // a match that is just starting. A rejoined match leaves that request pending.
                handler->HandleGameStart(d, frame.payload, path);
            },
            [&](const YourTurnData& d) { handler->HandleYourTurn(d, frame.payload); },
            [&](const DiceRollData& d) { handler->HandleDiceRoll(d, path); },
            [&](const PawnsUpdatedData& d) { handler->HandlePawnsUpdated(d); },
            [&](const UpdateKillData& d) { handler->HandleUpdateKill(d); },
            [&](const ManiaQueueMoreData& d) { handler->HandleManiaQueue(d); },
            [&](const PlayerReconnectedData& d) {
                // The forwarded form is only logged: seat ids stay as they are and the handler is
                // not called.
                if (forwarded) {
                    Log::Info("[RECONNECT] Opponent " +
                              (d.hasPlayerKey ? d.playerKey : std::string("Unknown")) + " has reconnected!");
                    return;
                }
                Log::Info("[RECONNECT] Opponent " + d.playerKey +
                          " has reconnected with new ID: " + d.newSocketId);
                // The seat table is updated before the handler runs, so the handler sees the new
                // id there. It is called even when the mapping was refused.
                ApplyPlayerReconnected(d);
                handler->HandlePlayerReconnected(d);
            },
            [&](const PlayerLeftData& d) {
                Log::Info(forwarded ? "OnSocketMessage: Player left: " + d.message
                                    : "[LEAVE] Player left event received: " + d.message);
                handler->HandlePlayerLeft(d, path);
            },
            [&](const WinData& d) {
                // A finished match leaves nothing to rejoin.
                ActiveRejoinSlotId.clear();
                if (forwarded) {
                    Log::Info("OnSocketMessage: Win event received");
                    Log::Info("OnSocketMessage: Received win event: " + d.message);
                } else {
                    Log::Info("[WIN] Received win event: " + d.message);
                }
                handler->HandleWin(d, path);
            },
            [&](const BotGameStartedData& d) {
                Log::Info(forwarded ? "OnSocketMessage: Bot game started. Entry fee deducted."
                                    : "Bot game started confirmation received. Entry fee deducted.");
                // The fee is taken; the room's "game-start" follows.
                if (d.newBalance) {
                    // The server's figure replaces the stored coins outright; no fee is subtracted
                    // locally, so a repeated confirmation does not charge twice.
                    engine::Prefs::SetFloat("UserCoins", *d.newBalance);
                    engine::Prefs::Save();
                }
            },
            [&](const BotGameResultData& d) {
                Log::Info(std::string(forwarded ? "OnSocketMessage: " : "") + "Bot game result: " + d.result +
                          " - " + d.message);
            },
            [&](const BotGameErrorData& d) {
                Log::Error(std::string(forwarded ? "OnSocketMessage: " : "") +
                           "Bot game error: " + d.message);
                // No fee was taken and no match starts: the player is told in the lobby.
                if (botStartPending) FailBotStart(d.message);
            },
        },
        frame.record);
}

// Gives a returning player's seat its new socket id. playerKeys and playerIds are parallel lists
// joined by the seat index: with keys p1, p2 and ids a, b, a reconnect of p2 as c finds seat 1 and
// leaves the ids a, c. Asking for a instead is refused, because seat 0 holds it, while asking for
// b again passes and changes nothing.
void SocketManager::ApplyPlayerReconnected(const LudoModels::PlayerReconnectedData& d) {
    auto& keys = GameManager::playerKeys;
    auto& ids = GameManager::playerIds;
    if (keys.empty() || d.playerKey.empty()) return;
    try {
        const auto it = std::find(keys.begin(), keys.end(), d.playerKey);
        // A key that is not found becomes -1, which is why the index is signed; the range test
        // below then turns it away before it is used as an index.
        const long seat = it == keys.end() ? -1 : static_cast<long>(it - keys.begin());
        // An empty seat id is no seat in play: nobody there can have reconnected.
        if (seat < 0 || seat >= static_cast<long>(ids.size()) || ids[static_cast<size_t>(seat)].empty()) {
            Log::Warning("[RECONNECT] Mapping failed for " + d.playerKey + ". Seat not found in playerKeys.");
            return;
        }
        // A seat without an id, or with another seat's id, would send that seat's frames astray.
        if (d.newSocketId.empty() || (std::find(ids.begin(), ids.end(), d.newSocketId) != ids.end() &&
                                      ids[static_cast<size_t>(seat)] != d.newSocketId)) {
            Log::Warning("[RECONNECT] Refused new ID '" + d.newSocketId + "' for " + d.playerKey +
                         ": empty or already held by another seat.");
            return;
        }
        // A reference into the list, so the assignment at the end changes the seat itself.
        std::string& slot = ids[static_cast<size_t>(seat)];
        Log::Info("[RECONNECT] Updating ID for " + d.playerKey + " at Seat " + std::to_string(seat) + ": " +
                  slot + " -> " + d.newSocketId);
        // A turn the board keeps for when it starts is that seat's turn still.
        if (GameManager* gm = GameManager::gm.get(); gm && !slot.empty() && gm->pendingTurnUserId == slot)
            gm->pendingTurnUserId = d.newSocketId;
        // Must come last: the log line and the pending-turn comparison above both need the old id.
        // Overwritten earlier, a turn kept for that seat would go on naming an id nobody holds.
        slot = d.newSocketId;
    } catch (const std::exception& e) {
        Log::Error(std::string("[RECONNECT] Error updating ID mapping: ") + e.what());
    }
}

// ---------------------------------------------------------------- start-up stamp

void SocketManager::StartTimer(double seconds) {
    // Passes on to the shared stamp, which belongs to no single manager; Awake starts it for the
    // instance that claims the slot.
    online::StartTimer(seconds);
}

bool SocketManager::IsTimerFinished() {
    return online::IsTimerFinished();
}

// ---------------------------------------------------------------- bootstrap

namespace online {

SocketManager* EnsureSocketManager(engine::Engine& engine) {
    // Runs on every call, even when a manager already exists, so the dispatcher is there before
    // the manager is used.
    MainThreadDispatcher::Ensure(engine);
    if (SocketManager* live = SocketManager::Instance()) return live;
    engine::SceneObject* obj = engine.CreateObject(SocketManager::OBJECT_NAME);
    obj->AddComponent<SocketManager>();
    // Read back through the slot that Awake claims, so the caller gets the registered instance, or
    // null if none holds the slot.
    return SocketManager::Instance();
}

} // namespace online
