// Starting an online match: the lobby's hand-over, the server's "game-start" / "game-rejoin" on
// the connection and as a host app forwards it, the seats in the local player's order, prizes,
// the match clock, and the snapshot the board takes when it is there.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/ui/ui.h"
#include "match/game_manager.h"
#include "match/match_log.h"
#include "match/rolling_dice.h"
#include "match_screen/ui_manager.h"
#include "online/online_match.h"
#include "online/socket_manager.h"

using engine::Json;
using engine::Log;

namespace online {

namespace {

// This one name is used both to create the overlay and to find it again, so ShowOverlay and
// HideOverlay act on the same object under the host.
constexpr const char* LOADING_OVERLAY = "LoadingOverlay";
// Used for failure texts only; the "starting" text is shown with 0 seconds and stays until
// something hides or replaces it.
constexpr double OVERLAY_SECONDS = 4.0;

std::string OneDecimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// ReceiveGameData stores the text "unknown" when the hand-over carries no tableId, so that text
// counts as no room, just like an empty id.
bool HasRoom(const std::string& roomId) {
    return !roomId.empty() && roomId != "unknown";
}

// A hand-over's number, as a number or as its text; nothing when it is neither.
std::optional<double> NumberMember(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    // The text must be a number to its last character: "2.5" gives 2.5, while "12abc" and "" give
    // nothing instead of a partial value or a zero.
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (!s.empty() && end && *end == '\0') return v;
    }
    return std::nullopt;
}

// Only a JSON string counts. A tableId sent as the number 17 is treated as absent, and the
// caller's default applies.
std::optional<std::string> StringMember(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// True for 1 and for "1". A missing key, any other number and a JSON boolean all give false, since
// NumberMember reads only numbers and text.
bool Flag(const Json& j, const char* key) {
    const auto v = NumberMember(j, key);
    return v && *v == 1;
}

// The overlay over the lobby: a match that is starting, or one that could not start. It lives
// beside the link so that it stays over the lobby the player is in or is sent back to; with a
// time it goes by itself after it.
void ShowOverlay(engine::SceneObject& host, const std::string& text, double seconds) {
    engine::Engine& e = host.engine();
    // An overlay from an earlier call is reused with its text replaced; the objects are built only
    // the first time.
    engine::SceneObject* overlay = host.Find(LOADING_OVERLAY);
    engine::Text* label = nullptr;
    if (!overlay) {
        overlay = e.CreateObject(LOADING_OVERLAY, &host);
        overlay->AddComponent<engine::RectTransform>();
        overlay->AddComponent<engine::Canvas>()->sortingOrder = 100;
        engine::SceneObject* panel = e.CreateObject("Panel", overlay);
        panel->AddComponent<engine::RectTransform>()->Stretch();
        panel->AddComponent<engine::Image>()->color = engine::Color{0, 0, 0, 0.8f};
        engine::SceneObject* message = e.CreateObject("Message", panel);
        message->AddComponent<engine::RectTransform>()->SetAnchor({0.5f, 0.5f}, {0, 0}, {900, 300});
        label = message->AddComponent<engine::Text>();
        label->fontSize = 52;
        label->color = engine::Color::White();
        label->alignment = engine::TextAnchor::MiddleCenter;
        label->bold = true;
    } else {
        // A reused overlay may still be switched off at this point, because it is activated only
        // after its text has been set.
        label = overlay->GetComponentInChildren<engine::Text>(true);
    }
    if (label) label->text = text;
    overlay->SetActive(true);
    // The host must carry a SocketManager: it owns the hide timer, and the pointer is used
    // straight away.
    SocketManager* sm = host.GetComponent<SocketManager>();
    // Each text replaces the last, and so does its time.
    if (sm->overlayHide) sm->StopRoutine(sm->overlayHide);
    // Zero or less means no time limit. The previous timer has already been stopped above, so it
    // cannot take a lasting text away early.
    if (seconds <= 0) return;
    // The coroutine takes the overlay and the wait as parameters, which are kept in its own frame.
    // Captures would belong to the temporary lambda, which is gone by the time the wait ends.
    sm->overlayHide =
        sm->StartRoutine([](engine::Ref<engine::SceneObject> o, double wait) -> engine::Routine {
            co_await engine::WaitRealtime(wait);
            // The overlay may have been destroyed during the wait, so the reference is tested
            // before use.
            if (o) o->SetActive(false);
        }(overlay, seconds));
}

// A running hide timer is left alone: when it fires on a hidden overlay it changes nothing, and
// ShowOverlay stops it before it shows another text.
void HideOverlay(engine::SceneObject& host) {
    if (engine::SceneObject* overlay = host.Find(LOADING_OVERLAY)) overlay->SetActive(false);
}

} // namespace

// ---------------------------------------------------------------- the lobby's hand-over

void OnlineMatch::ReceiveGameData(const std::string& jsonData) {
    // Takes the lobby's JSON, resets the match state, fills the static match settings and then
    // picks one way on: a bot match on the server, practice on the device, a new connection, or a
    // join over the open one. Bad input, a foreign user, a missing token or an exception ends in
    // FailHandOver; empty input only logs a warning.
    if (jsonData.empty()) {
        Log::Warning("SocketManager.ReceiveGameData: jsonData is null or empty");
        return;
    }
    auto parsed = engine::ParseJson(jsonData);
    if (parsed && parsed.value().is_object()) {
        // The token has to be registered as a secret before the next log line writes the whole
        // hand-over, token included.
        if (auto t = StringMember(parsed.value(), "token"); t && !t->empty()) Log::AddSecret(*t);
    }
    Log::Info("SocketManager.ReceiveGameData: Received data: " + jsonData);
    if (!parsed || !parsed.value().is_object()) {
        Log::Error("SocketManager.ReceiveGameData: Failed to parse JSON!");
        FailHandOver();
        return;
    }
    const Json& d = parsed.value();
    try {
        // A hand-over for somebody else than the signed-in player starts nothing.
        const auto userId = StringMember(d, "userId");
        const std::string signedIn = engine::Prefs::GetString("PlayerId");
        // A mismatch needs both ids. With no PlayerId stored yet, or no userId in the hand-over,
        // the match goes ahead, and a userId that was sent becomes the stored PlayerId further
        // down.
        if (userId && !userId->empty() && !signedIn.empty() && *userId != signedIn) {
            Log::Error("SocketManager.ReceiveGameData: Hand-over for user " + *userId +
                       " refused; the signed-in user is " + signedIn + ".");
            FailHandOver();
            return;
        }
        // Nothing of an earlier match is carried into this one.
        ClearMatchState(true);

        GameManager::GameId = StringMember(d, "gameId").value_or("unknown");
        // Must come after ClearMatchState, which empties the room id.
        sm.roomId = StringMember(d, "tableId").value_or("unknown");
        sm.token = StringMember(d, "token").value_or("");
        // A missing poolvalue, players or gametime leaves the static value as it was, whereas a
        // missing turnCounts is set to 0.
        if (auto v = NumberMember(d, "poolvalue")) GameManager::PoolValue = static_cast<float>(*v);
        if (auto v = NumberMember(d, "players")) GameManager::GameType = static_cast<int32_t>(*v);

        // The mode flags are static and outlive a match, so they are cleared before the mode
        // string is applied. onlineMultiPlay and isAdvancedDice are assigned again after it, so
        // their final values do not depend on the mode string.
        GameManager::isAdvancedDice = false;
        GameManager::onlineMultiPlay = false;
        GameManager::onlineMultiPlayTimer = false;
        GameManager::isOneToken = false;
        GameManager::isMania = false;
        GameManager::ApplyModeString(StringMember(d, "gameMode").value_or(""));
        GameManager::onlineMultiPlay = true;

        if (auto v = NumberMember(d, "gametime")) GameManager::GameTime = static_cast<float>(*v);
        GameManager::isTournament = Flag(d, "isTournament");
        GameManager::turnCounts = static_cast<int32_t>(NumberMember(d, "turnCounts").value_or(0));
        GameManager::playingWithBots = Flag(d, "playWithBots");
        GameManager::isAdvancedDice = Flag(d, "isAdvancedDice");

        // A board may still exist from before; its dice pickers and mania display are refreshed
        // only now, when the new flags are in place.
        if (GameManager* gm = GameManager::gm.get()) {
            if (gm->rollingDice) gm->rollingDice->SetupDicePickerUI();
            for (auto& die : gm->rollingDiceMultiPlay)
                if (die) die->SetupDicePickerUI();
            gm->UpdateManiaUI();
        }

        const auto userName = StringMember(d, "userName");
        if (userName) engine::Prefs::SetString("PlayerName", *userName);
        if (userId) engine::Prefs::SetString("PlayerId", *userId);
        engine::Prefs::Save();
        // The name in the hand-over wins, then the stored one, then "User".
        const std::string localName = userName ? *userName : engine::Prefs::GetString("PlayerName", "User");

        // A player count below 1 is taken as 2. With players = 4 the list becomes the local name,
        // "Bot 1", "Bot 2" and "Bot 3". These are provisional for an online match: the server's
        // game start replaces them.
        const int count = GameManager::GameType < 1 ? 2 : GameManager::GameType;
        if (static_cast<int>(GameManager::playerNames.size()) < count) {
            GameManager::playerNames.assign(1, localName);
            for (int i = 1; i < count; ++i)
                GameManager::playerNames.push_back("Bot " + std::to_string(i));
            // No server ids are known yet, so the names double as ids.
            GameManager::playerIds = GameManager::playerNames;
        }

        if (GameManager::playingWithBots) {
            // At a table of the signed-in player the match costs its fee: the server seats and
            // moves the bots in a room of its own. Without one it is practice on the device.
            if (!sm.token.empty() && !engine::Prefs::GetString("selectedSlotId").empty() &&
                !engine::Prefs::GetString("PlayerId").empty()) {
                AskServerForBotMatch();
                return;
            }
            Log::Info("SocketManager.ReceiveGameData: Bot game requested. Starting board scene immediately.");
            Log::Info("SocketManager.ReceiveGameData: Practice against the device's bots: no fee, no prize.");
            // Practice has no server room and no prize, so both are emptied before the board is
            // started.
            sm.roomId.clear();
            GameManager::PoolValue = 0;
            GameManager::DistributedPrize = {};
            startGameWithBot();
        } else if (sm.token.empty()) {
            // Real players without a token cannot be met; a bot match in their place would be
            // a match the player did not ask for.
            Log::Warning("SocketManager.ReceiveGameData: No token and not a bot game? Defaulting to bots.");
            FailHandOver();
        } else if (!sm.IsOpenOrConnecting()) {
            Log::Info("SocketManager.ReceiveGameData: Initializing socket for online game...");
            (void)sm.InitSocket(sm.token);
        } else {
            Log::Info("SocketManager.ReceiveGameData: Socket already active, skipping initialization.");
            // With no usable table id the open connection is kept but no join is sent.
            if (HasRoom(sm.roomId)) {
                Log::Info("SocketManager.ReceiveGameData: Reusing connection to join room.");
                sm.EmitJoinGame();
            }
        }
    } catch (const std::exception& ex) {
        // The exception may come after part of the settings were written; FailHandOver takes the
        // online and bot flags and the room back and returns the player to the lobby.
        Log::Error(std::string("SocketManager.ReceiveGameData: Error: ") + ex.what());
        FailHandOver();
    }
}

// Expects a token, a selectedSlotId and a PlayerId, which ReceiveGameData checks before calling.
// The room id is left empty here; HandleGameStart fills it in when the server's start arrives.
void OnlineMatch::AskServerForBotMatch() {
    Log::Info("SocketManager.ReceiveGameData: Bot game requested at table " +
              engine::Prefs::GetString("selectedSlotId") + ". Asking the game server for its room.");
    sm.roomId.clear();
    // Nothing plays until the server's room starts: no device bots, no board.
    GameManager::playingWithBots = false;
    GameManager::gameEnd = false;
    // No time limit: the text stays until HandleGameStart hides it or a failure text replaces it.
    ShowOverlay(sm.gameObject(), STARTING_TEXT, 0);
    engine::Engine& e = sm.gameObject().engine();
    const std::string& scene = e.ActiveSceneName();
    // If a board is on screen the player is taken back to the lobby to wait there; in any other
    // scene nothing is loaded.
    if ((scene == "OnlineGameScene" || scene == "League" || scene == "GameScene") && e.HasScene("PelmoHome"))
        e.LoadScene("PelmoHome");
    // A connection that is open or still being opened is reused. The request follows at once in
    // either case, so it may be made before the connection is up.
    if (!sm.IsOpenOrConnecting()) (void)sm.InitSocket(sm.token);
    sm.RequestBotStart();
}

// Withdraws the room and the online and bot flags, shows the text for OVERLAY_SECONDS and loads
// the lobby scene if the engine has it. Seats and cached server data are left untouched; a caller
// that wants them gone calls ClearMatchState first, as FailBotStart does.
void OnlineMatch::FailHandOver(const std::string& text) {
    sm.roomId.clear();
    GameManager::playingWithBots = false;
    GameManager::onlineMultiPlay = false;
    ShowOverlay(sm.gameObject(), text, OVERLAY_SECONDS);
    engine::Engine& e = sm.gameObject().engine();
    if (e.HasScene("PelmoHome")) e.LoadScene("PelmoHome");
}

// Clearing with seats also drops the pending bot request. An empty message falls back to
// START_FAILED_TEXT.
void OnlineMatch::FailBotStart(const std::string& message) {
    ClearMatchState(true);
    FailHandOver(message.empty() ? std::string(START_FAILED_TEXT) : message);
}

void OnlineMatch::startGameWithBot() {
    GameManager::gameEnd = false;
    GameManager::playingWithBots = true;
    GameManager::onlineMultiPlay = true;
    engine::Engine& e = sm.gameObject().engine();
    const std::string& scene = e.ActiveSceneName();
    // With the board's scene already active, it is started in place instead of being reloaded, and
    // the hasStarted test keeps a second call from starting the same match again.
    if (scene == "OnlineGameScene" || scene == "League") {
        Log::Info("SocketManager.startGameWithBot: Already in game scene, not reloading");
        if (GameManager* gm = GameManager::gm.get(); gm && !gm->hasStarted) gm->startGame();
        return;
    }
    e.LoadScene(GameManager::isTournament ? "League" : "OnlineGameScene");
}

void OnlineMatch::startGameWithRealUser() {
    GameManager::gameEnd = false;
    GameManager::playingWithBots = false;
    GameManager::onlineMultiPlay = true;
    // Has to be set after ClearMatchState, which resets it; both game-start handlers clear first
    // and call this later.
    boardPending = true;
    sm.gameObject().engine().LoadScene("OnlineGameScene");
}

// Drops the cached start, turn, held data, mania queue and room. With seats false, the names, ids,
// keys and any pending bot request stay, which suits the game-start handlers because they
// overwrite the seats themselves. The mode flags, prizes and token are not touched in either case.
void OnlineMatch::ClearMatchState(bool seats) {
    SocketManager::lastGameData = nullptr;
    SocketManager::lastTurnData = nullptr;
    lastStart.reset();
    lastTurn.reset();
    held.clear();
    boardPending = false;
    sm.roomId.clear();
    mania.reset();
    if (!seats) return;
    sm.DropBotStart();
    GameManager::playerNames.clear();
    GameManager::playerIds.clear();
    GameManager::playerKeys.clear();
    GameManager::playerAdvancedDice = {};
    GameManager::playerBots = {};
}

// ---------------------------------------------------------------- the server's game start

void OnlineMatch::ApplyClock(const LudoModels::GameStartData& data, const char* prefix) {
    const std::string p = prefix;
    if (!data.gameStartedAt || !data.gameDuration) {
        GameManager::remainingGameTime = -1;
        Log::Info(p + ": No timer data from server \u2014 using default GameTime");
        return;
    }
    // The start time is in milliseconds since the epoch, so it is compared with the wall clock; a
    // steady clock has no such origin.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Milliseconds become seconds here, as the duration is in seconds. A 600 s match that started
    // 45,500 ms ago has elapsed = 45.5 and remaining = 554.5.
    const double elapsed = static_cast<double>(now - *data.gameStartedAt) / 1000.0;
    const double remaining = *data.gameDuration - elapsed;
    if (remaining > 0) {
        GameManager::remainingGameTime = static_cast<float>(remaining);
        Log::Info(p + ": TIMER RESTORED \u2014 elapsed=" + OneDecimal(elapsed) + "s, remaining=" +
                  OneDecimal(remaining) + "s (total=" + std::to_string(*data.gameDuration) + "s)");
    } else {
        GameManager::remainingGameTime = 0;
        Log::Warning(p + ": Timer expired! elapsed=" + OneDecimal(elapsed) +
                     "s > total=" + std::to_string(*data.gameDuration) + "s");
    }
}

// Validates the seats, replaces the cached match, sets mode, prizes, clock and mania queue, seats
// the players with the local one first, and then loads the board. The arguments must not refer to
// lastStart or lastGameData, because ClearMatchState resets both before the copies are taken.
void OnlineMatch::HandleGameStart(const LudoModels::GameStartData& data, const Json& payload,
                                  FramePath path) {
    if (path == FramePath::Forwarded) {
        HandleGameStartFromBridge(data, payload);
        return;
    }
    try {
        // Seats first: a start that cannot seat the local player changes nothing.
        std::vector<std::string> ids;
        // Empty entries are not players. The filtered list decides the player count and the order,
        // while data.socketIDs keeps the original positions needed for the player keys.
        for (const std::string& id : data.socketIDs)
            if (!id.empty()) ids.push_back(id);
        if (ids.size() < 2) {
            Log::Error("Unexpected number of socket IDs received. Expected at least 2.");
            return;
        }
        if (ids.size() > 4) {
            Log::Warning("HandleGameStart: " + std::to_string(ids.size()) +
                         " socket ids for a board of four seats; the game start is dropped.");
            return;
        }
        const std::string playerId = engine::Prefs::GetString("PlayerId");
        // Gives the position among the filtered ids, or -1 for an empty or unlisted id.
        auto at = [&ids](const std::string& id) {
            auto it = std::find(ids.begin(), ids.end(), id);
            return id.empty() || it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
        };
        // The connection's own socket id is tried first; the stored PlayerId serves lists that
        // name players by user id.
        int m = at(sm.mySocketId);
        if (m < 0) {
            m = at(playerId);
            if (m >= 0) Log::Info(match_log::Format("[SYNC] Found myIndex via PlayerId fallback: {0}", m));
        }
        if (m < 0) {
            Log::Warning("Current player's ID (" + sm.mySocketId + " / " + playerId +
                         ") not found in socket list. Using default order.");
            Log::Warning("HandleGameStart: the local player holds no seat; the game start is dropped.");
            return;
        }

        // The start is accepted from here on; the checks above return without changing any match
        // state.
        SocketManager::ActiveRejoinSlotId.clear();
        HideOverlay(sm.gameObject());
        // The clearing must precede the next lines, since it empties the room id, lastGameData and
        // lastStart.
        ClearMatchState(false);
        sm.roomId = data.roomId;
        SocketManager::lastGameData = payload;
        lastStart = data;
        sm.hasStartedSyncComplete = false;

        GameManager::isAdvancedDice = data.isAdvancedDice.value_or(0) == 1;
        GameManager::GameType = static_cast<int32_t>(ids.size());
        GameManager::onlineMultiPlay = true;
        GameManager::playingWithBots = false;
        GameManager::isTournament = false;
        GameManager::isOneToken = false;
        GameManager::isMania = false;
        GameManager::onlineMultiPlayTimer = false;
        GameManager::ApplyModeString(data.gameMode.value_or(""));

        // Without a prizePool the value from the hand-over stays, and it is also what the first
        // place gets below when no distribution was sent.
        if (data.prizePool) GameManager::PoolValue = *data.prizePool;
        GameManager::DistributedPrize = {};
        if (data.distributedPrizes) {
            // Bounded by both lists: surplus prizes are ignored, and places the server did not
            // list keep the zero set just above.
            for (size_t i = 0; i < GameManager::DistributedPrize.size() && i < data.distributedPrizes->size();
                 ++i)
                GameManager::DistributedPrize[i] = (*data.distributedPrizes)[i];
        } else {
            GameManager::DistributedPrize[0] = GameManager::PoolValue;
        }
        ApplyClock(data, "HandleGameStart");
        KeepDiceCommitment(data);
        // Mania: the server drew the local player's numbers; each one is a roll of the match.
        if (GameManager::isMania && data.maniaQueue) {
            const LudoModels::ManiaQueueData& q = *data.maniaQueue;
            // The queue is stored with its room so that InstallManiaQueue can refuse it once the
            // player is in another one.
            mania = ServerMania{data.roomId, {q.numbers, q.next, q.movesRemaining, q.nextIsBonus, q.used}};
            // counters runs parallel to numbers and must hold an entry for each of them.
            for (size_t i = 0; i < q.numbers.size(); ++i)
                RecordRoll(q.counters[i], q.numbers[i]);
            Log::Info(match_log::Format("[MANIA] The server's queue: {0} numbers, next {1}, {2} moves left",
                                        q.numbers.size(), q.next, q.movesRemaining));
        } else if (GameManager::isMania) {
            Log::Warning("[MANIA] The game start carries no queue for this player; NEXT waits for one.");
        }

        // The local player first, the others in the server's order after it.
        const size_t n = ids.size();
        std::vector<std::string> names(4, "Waiting..."), seatIds(4), keys(4);
        std::array<int32_t, 4> advanced{}, bots{};
        GameManager* gm = GameManager::gm.get();
        for (size_t i = 0; i < n; ++i) {
            // Rotates the list so that the local player comes first: with ids A, B, C, D and m = 2
            // the order is C, D, A, B.
            const std::string& id = ids[(static_cast<size_t>(m) + i) % n];
            // Player keys count positions in the unfiltered list. With socketIDs "a", "", "b", the
            // id "b" is player-3 although it is second among the filtered ids.
            const auto original = std::find(data.socketIDs.begin(), data.socketIDs.end(), id);
            const int k = static_cast<int>(original - data.socketIDs.begin()) + 1;
            // In a match of two the opponent takes seat 2, and seats 1 and 3 keep "Waiting..."
            // with an empty id.
            const int seat = n == 2 && i == 1 ? 2 : static_cast<int>(i);
            keys[static_cast<size_t>(seat)] = "player-" + std::to_string(k);
            const LudoModels::PlayerEntry* entry = data.Player("player-" + std::to_string(k));
            // When the key gives no entry, or one without a name, the entries are searched by user
            // id and socket id. If that finds nothing, a nameless entry is still used and the
            // player is called "Player".
            if (!entry || !entry->hasName) {
                for (const auto& [key, e] : data.playerData)
                    if (e.userId == id || e.socketId == id) {
                        entry = &e;
                        break;
                    }
            }
            if (!entry) {
                // The seat keeps its key but gets no id, so ApplySyncData will pass over it.
                Log::Warning("[SYNC] Could not find player data for ID: " + id + ". Keeping 'Waiting...'");
                continue;
            }
            const std::string name =
                !entry->userName.empty() ? entry->userName : (!entry->name.empty() ? entry->name : "Player");
            names[static_cast<size_t>(seat)] = name;
            seatIds[static_cast<size_t>(seat)] = id;
            advanced[static_cast<size_t>(seat)] = entry->isAdvancedDice;
            bots[static_cast<size_t>(seat)] = entry->isBot ? 1 : 0;
            // The first pawn's lives stand for the whole seat. Without a board there is nothing to
            // update yet.
            if (!entry->pawns.empty() && entry->pawns.front().lives > 0 && gm)
                gm->SyncPlayerLives(seat, entry->pawns.front().lives);
            Log::Info(match_log::Format("[SYNC] Seat {0} mapped to '{1}' (ID: {2})", seat, name, id));
        }
        GameManager::playerNames = names;
        GameManager::playerIds = seatIds;
        GameManager::playerKeys = keys;
        GameManager::playerAdvancedDice = advanced;
        GameManager::playerBots = bots;

        if (UIManager* ui = UIManager::uiManager.get()) ui->UpdatePrizePoolUI();
        if (gm) gm->UpdateBoardUI();
        startGameWithRealUser();
        // With a board present the snapshot is applied at once. Otherwise lastStart and
        // lastGameData keep it, and boardPending marks that a board is still to come.
        if (gm)
            ApplySyncData(data);
        else
            Log::Info("HandleGameStart: GameManager not ready. Data cached for scene load.");
    } catch (const std::exception& ex) {
        Log::Error(std::string("Error processing game-start event: ") + ex.what() + "\n");
    }
}

// The forwarded start is handled more loosely than the direct one: it can go on without a known
// socket id or without a list of ids, it leaves pool and prizes as they were, and it does not
// apply the snapshot itself but leaves it in lastStart.
void OnlineMatch::HandleGameStartFromBridge(const LudoModels::GameStartData& data, const Json& payload) {
    try {
        std::vector<std::string> ids;
        for (const std::string& id : data.socketIDs)
            if (!id.empty()) ids.push_back(id);
        // Stays -1 when the own socket id is unknown or not in the list; the next check tells
        // these two cases apart.
        int m = -1;
        for (size_t i = 0; i < ids.size(); ++i)
            if (!sm.mySocketId.empty() && ids[i] == sm.mySocketId) m = static_cast<int>(i);
        // Dropped when there are more than four ids, or when the own socket id is known but
        // missing from a list of two or more. With fewer than two ids the seats are taken from
        // playerData instead.
        if (ids.size() > 4 || (ids.size() >= 2 && m < 0 && !sm.mySocketId.empty())) {
            Log::Warning("HandleGameStartFromBridge: the local player holds no seat among " +
                         std::to_string(ids.size()) + " socket ids; the game start is dropped.");
            return;
        }
        ClearMatchState(false);
        if (!data.roomId.empty()) sm.roomId = data.roomId;
        GameManager::isOneToken = false;
        GameManager::isMania = false;
        GameManager::onlineMultiPlayTimer = false;
        GameManager::isTournament = false;
        GameManager::ApplyModeString(data.gameMode.value_or(""));
        GameManager::isAdvancedDice = data.isAdvancedDice.value_or(0) == 1;
        ApplyClock(data, "HandleGameStartFromBridge");
        GameManager* gm = GameManager::gm.get();
        if (gm) gm->RefreshDiceControlUI();
        GameManager::playingWithBots = false;
        GameManager::onlineMultiPlay = true;
        // With two or more ids their number is the player count. Without ids the earlier count
        // stays, and anything below 3 becomes 2, so a single id also gives a table of two.
        if (data.hasSocketIDs && !ids.empty()) GameManager::GameType = static_cast<int32_t>(ids.size());
        if (GameManager::GameType < 3) GameManager::GameType = 2;

        std::vector<std::string> names(4, "Waiting...");
        // This path gives no keys and no dice flags: none of the last match's stay.
        GameManager::playerKeys.assign(4, "");
        GameManager::playerAdvancedDice = {};
        GameManager::playerBots = {};
        if (ids.size() >= 2) {
            const size_t n = ids.size();
            // Reached only while the own socket id is empty, since a known but unlisted one was
            // dropped above. The server's order is then used from its first entry.
            if (m < 0) {
                Log::Warning("HandleGameStartFromBridge: mySocketId '" + sm.mySocketId +
                             "' not in socketID list, using default order");
                m = 0;
            }
            for (size_t i = 0; i < n; ++i) {
                const int seat = n == 2 && i == 1 ? 2 : static_cast<int>(i);
                // names holds ids for the moment; they are copied to playerIds and only afterwards
                // turned into display names.
                names[static_cast<size_t>(seat)] = ids[(static_cast<size_t>(m) + i) % n];
            }
            GameManager::playerIds = names;
            // An empty id marks a free seat, which ApplySyncData skips.
            for (auto& id : GameManager::playerIds)
                if (id == "Waiting...") id.clear();
        } else {
            Log::Warning("HandleGameStartFromBridge: No/insufficient socketID, using playerData keys");
            // Seats follow player-1, player-2 and so on, without rotation. In a table of two where
            // only player-1 has a user id, say "u1", the ids become "u1" and "Bot1".
            names.assign(static_cast<size_t>(GameManager::GameType), "");
            for (int s = 0; s < GameManager::GameType; ++s) {
                const LudoModels::PlayerEntry* e = data.Player("player-" + std::to_string(s + 1));
                names[static_cast<size_t>(s)] =
                    e && !e->userId.empty() ? e->userId : "Bot" + std::to_string(s);
            }
            GameManager::playerIds = names;
        }
        // Replaces each id with the user name of the entry that has it as user id. A seat without
        // a match, or whose name is empty or "---", goes on showing the id.
        for (auto& name : names)
            for (const auto& [key, e] : data.playerData)
                if (e.userId == name) {
                    if (!e.userName.empty() && e.userName != "---") name = e.userName;
                    break;
                }
        GameManager::playerNames = names;
        SocketManager::lastGameData = payload;
        lastStart = data;
        sm.hasStartedSyncComplete = false;
        startGameWithRealUser();
        Log::Info("HandleGameStartFromBridge: Game started successfully");
    } catch (const std::exception& ex) {
        Log::Error(std::string("HandleGameStartFromBridge Error: ") + ex.what() + "\n");
    }
}

// ---------------------------------------------------------------- the snapshot

void OnlineMatch::ApplySyncData(const LudoModels::GameStartData& data) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    // Stays set until FinalizeSyncAfterDelay clears it, or the handler below if something throws.
    sm.isInitialSync = true;
    Log::Info("[SYNC] Starting Initial State Synchronization...");
    try {
        for (size_t s = 0; s < GameManager::playerIds.size() && s < 4; ++s) {
            const std::string& id = GameManager::playerIds[s];
            if (id.empty()) continue;
            // The seat's key still names its entry when a reconnect announced while the board
            // was being built has changed the seat's socket id since the snapshot.
            std::string key = s < GameManager::playerKeys.size() ? GameManager::playerKeys[s] : "";
            // The forwarded start leaves the keys empty; there the key comes from the id's
            // position in the snapshot, and a seat whose id is not listed is skipped.
            if (key.empty()) {
                const auto it = std::find(data.socketIDs.begin(), data.socketIDs.end(), id);
                if (it == data.socketIDs.end()) continue;
                key = "player-" + std::to_string(it - data.socketIDs.begin() + 1);
            }
            const LudoModels::PlayerEntry* entry = data.Player(key);
            if (!entry) continue;
            // The two lists run parallel, one entry per pawn in the server's order.
            std::vector<int> positions, killing;
            for (const auto& p : entry->pawns) {
                positions.push_back(p.position);
                killing.push_back(p.killingValue);
            }
            gm->SyncMidGame(static_cast<int>(s), entry->score, positions, killing);
            // Tests whether lives were sent at all, so a value of 0 is passed on too.
            if (!entry->pawns.empty() && entry->pawns.front().hasLives)
                gm->SyncPlayerLives(static_cast<int>(s), entry->pawns.front().lives);
        }
        // Installed before the turn is replayed, so that the turn finds the queue on the board.
        InstallManiaQueue();
        if (lastTurn) {
            // A turn announced under a seat's old socket id is that seat's turn still.
            LudoModels::YourTurnData turn = *lastTurn;
            // Goes from the old id to its key and from the key to the seat's present id. With
            // socketIDs "a", "b" and "b" local, "a" is player-1 on seat 2; if it came back as
            // "a2", a turn for "a" becomes one for "a2". An id not in the snapshot is passed on
            // unchanged.
            const auto old = std::find(data.socketIDs.begin(), data.socketIDs.end(), turn.userId);
            const auto& keys = GameManager::playerKeys;
            if (old != data.socketIDs.end()) {
                const auto seat = std::find(keys.begin(), keys.end(),
                                            "player-" + std::to_string(old - data.socketIDs.begin() + 1));
                const auto at = static_cast<size_t>(seat - keys.begin());
                if (seat != keys.end() && at < GameManager::playerIds.size() &&
                    !GameManager::playerIds[at].empty())
                    turn.userId = GameManager::playerIds[at];
            }
            HandleYourTurn(turn, SocketManager::lastTurnData);
        }
        // A timer left from an earlier sync would otherwise end this one too soon.
        if (finalize) sm.StopRoutine(finalize);
        finalize = sm.StartRoutine(FinalizeSyncAfterDelay());
    } catch (const std::exception& ex) {
        // No finalizing routine was started for this attempt, so the flag is taken back here.
        sm.isInitialSync = false;
        Log::Error(std::string("ApplySyncData Error: ") + ex.what());
    }
}

// Puts the stored queue on the local player's seat. It acts only with a board, in mania mode, with
// a known local seat and a queue of the current room. The stored copy is kept, so a later sync can
// install it again.
void OnlineMatch::InstallManiaQueue() {
    GameManager* gm = GameManager::gm.get();
    const int own = GameManager::LocalSeat();
    if (!gm || !mania || mania->room != sm.roomId || !GameManager::isMania || own < 0) return;
    gm->state.maniaQueue[static_cast<size_t>(own)] = mania->queue;
    // A player whose moves the server counts as used has no more turns.
    gm->maniaPlayerDone[static_cast<size_t>(own)] = mania->queue.movesRemaining <= 0;
    // The die is refreshed after the queue is in the state, as it has to show the new numbers.
    if (RollingDice* die = gm->DiceOfSeat(own)) die->ShowManiaQueue();
    Log::Info(
        match_log::Format("[MANIA] Installed the server's queue of room {0}: {1} numbers, {2} moves left",
                          mania->room, mania->queue.numbers.size(), mania->queue.movesRemaining));
}

// Ends the sync one second after the snapshot was applied. ApplySyncData starts it and stops any
// earlier run, so at most one is pending through it.
engine::Routine OnlineMatch::FinalizeSyncAfterDelay() {
    co_await engine::Wait(1.0);
    sm.isInitialSync = false;
    sm.hasStartedSyncComplete = true;
    Log::Info("[SYNC] Initial State Synchronization Complete. Animations enabled.");
}

} // namespace online
