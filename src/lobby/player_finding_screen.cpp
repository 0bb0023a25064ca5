/*
 * Runs the wait for an opponent and hands the result on. StartMatchmaking stores the table and
 * starts SearchRoutine, which joins through SocketManager and counts down in rounds until
 * isSearching drops. Server events arrive through the listeners set in OnEnable and write the same
 * status line, room ID and flag that the routine reads. A found match goes to the confirmation
 * screen, while StartGame packs the table and the saved player data into JSON for SocketManager.
 */
#include "lobby/player_finding_screen.h"

#include <cmath>

#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/text_format.h"
#include "lobby/lobby_text.h"
#include "lobby/match_confirmation_screen.h"
#include "online/socket_manager.h"
#include "shell/ui_manager.h"

using engine::Log;
using engine::Prefs;

namespace Ruvi::UI {

// The listeners capture this, so each id is kept and OnDisable removes all three; one left behind
// could call into a screen that is gone.
void PlayerFindingScreen::OnEnable() {
    waitingSub = SocketManager::OnWaitingForPlayer.AddListener(
        [this](const std::string& r) { HandleWaitingForPlayer(r); });
    joinedSub = SocketManager::OnPlayerJoined.AddListener([this] { HandlePlayerJoined(); });
    foundSub =
        SocketManager::OnMatchFound.AddListener([this](const engine::Json& d) { HandleServerMatchFound(d); });
}

void PlayerFindingScreen::OnDisable() {
    SocketManager::OnWaitingForPlayer.RemoveListener(waitingSub);
    SocketManager::OnPlayerJoined.RemoveListener(joinedSub);
    SocketManager::OnMatchFound.RemoveListener(foundSub);
    isSearching = false;
    StopRoutine(matchmakingRoutine);
}

void PlayerFindingScreen::Start() {
    if (cancelButton) cancelButton->onClick.AddListener([this] { CancelMatchmaking(); });
}

void PlayerFindingScreen::SetStatus(const std::string& text) {
    if (statusText) statusText->text = text;
}

void PlayerFindingScreen::StartMatchmaking(const std::string& gameType, const Slot& slot) {
    currentGameType = gameType;
    currentSlot = slot;
    if (gameInfoText)
        gameInfoText->text = gameType + " - Rs. " + engine::ShortestDecimal(slot.entryFee) + " Entry";
    // An earlier search is stopped first, since two running routines would both count
    // remainingTime down and both send joins.
    StopRoutine(matchmakingRoutine);
    matchmakingRoutine = StartRoutine(SearchRoutine());
}

// One pass is a join, a one-second pause, the countdown and a 1.5-second pause, so with the
// default timeout of 60 a new join goes out about every 62.5 seconds. The flag is tested after the
// waits because HandleServerMatchFound only clears it and leaves the routine to end itself.
engine::Routine PlayerFindingScreen::SearchRoutine() {
    isSearching = true;
    while (true) {
        remainingTime = matchmakingTimeout;
        if (currentRoomId.empty()) SetStatus("Finding Player...");
        if (searchingAnimation) searchingAnimation->SetActive(true);

        SetStatus("Connecting to Game Server...");
        // A '4' anywhere in the game type asks for four seats; every other type asks for two.
        const int playerCount = currentGameType.find('4') != std::string::npos ? 4 : 2;
        if (SocketManager* sm = SocketManager::Instance()) {
            // Not awaited: a join that fails shows up as a search cycle that runs out.
            (void)sm->JoinGame(currentSlot._id, playerCount, currentGameType);
        } else {
            // The loop goes on without a manager: the countdown still runs, and the next pass
            // looks for the instance again.
            Log::Error("SocketManager instance not found!");
            SetStatus("Connection Error");
        }
        co_await engine::Wait(1.0);
        if (currentRoomId.empty()) SetStatus("Finding Player...");

        while (remainingTime > 0) {
            if (!isSearching) co_return;
            UpdateTimerDisplay();
            co_await engine::NextFrame();
            remainingTime -= engine::Time::deltaTime();
        }
        // The flag may drop during the very frame that used up the time, after the inner loop's
        // last test.
        if (!isSearching) co_return;
        SetStatus("No players found. Retrying...");
        co_await engine::Wait(1.5);
        // A match found during the pause must not be followed by another join.
        if (!isSearching) co_return;
    }
}

// With 75.4 seconds left, minutes are 1 and seconds 75 % 60 = 15, which shows "1:15". Negative
// time shows as 0:00.
void PlayerFindingScreen::UpdateTimerDisplay() {
    const float left = std::max(remainingTime, 0.0f);
    const int minutes = static_cast<int>(std::floor(left / 60));
    const int seconds = static_cast<int>(std::floor(left)) % 60;
    if (timerText) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d:%02d", minutes, seconds);
        timerText->text = buf;
    }
    if (timerFillImage) timerFillImage->fillAmount = remainingTime / matchmakingTimeout;
}

void PlayerFindingScreen::HandleWaitingForPlayer(const std::string& roomId) {
    // Once an ID is stored, SearchRoutine no longer writes "Finding Player..." over it.
    currentRoomId = roomId;
    SetStatus("<color=#FFD700>Room ID:</color>\n" + roomId);
}

void PlayerFindingScreen::HandlePlayerJoined() {
    SetStatus("Player Joined! Starting soon...");
}

void PlayerFindingScreen::HandleServerMatchFound(const engine::Json& data) {
    Log::Info("HandleServerMatchFound: Received data: " + engine::DumpJson(data));
    isSearching = false;
    if (searchingAnimation) searchingAnimation->SetActive(false);
    SetStatus("Match Found! Transitioning...");
    const std::string me = Prefs::GetString("PlayerId");
    MatchOffer offer = ReadMatchOffer(data, me);
    // This block only logs; the offer has already been read, and a reply without a players array
    // still goes on to the confirmation.
    if (data.is_object() && data.contains("players") && data["players"].is_array()) {
        Log::Info("HandleServerMatchFound: My PlayerId: " + me +
                  ", Opponents count: " + std::to_string(data["players"].size()));
        for (const OfferedPlayer& p : offer.players)
            if (p.userId != me) {
                Log::Info("HandleServerMatchFound: Found opponent: " + p.name + " (" + p.userId + ")");
                break;
            }
    }
    // A paid table whose "match-found" names no fee still costs the table's fee.
    const float fee = offer.entryFee.value_or(currentSlot.entryFee);
    Log::Info("HandleServerMatchFound: Requesting MatchConfirmation UI for " + offer.opponentName);
    // Set before the UI call, so the offer is in place when the confirmation opens.
    MatchConfirmationScreen::pendingOffer = offer;
    UIManager* ui = UIManager::Instance.get();
    if (!ui) {
        Log::Error("HandleServerMatchFound: UIManager.Instance is NULL!");
        return;
    }
    ui->ShowMatchConfirmation(offer.opponentName, fee);
}

void PlayerFindingScreen::CancelMatchmaking() {
    isSearching = false;
    StopRoutine(matchmakingRoutine);
    if (SocketManager* sm = SocketManager::Instance()) sm->EmitCancelMatchmaking();
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowHome();
}

void PlayerFindingScreen::OnMatchFound(const std::string& opponentName) {
    isSearching = false;
    if (searchingAnimation) searchingAnimation->SetActive(false);
    SetStatus("Player Found: " + opponentName);
    StartRoutine(StartGameLater(opponentName));
}

// The name is taken by value because the coroutine outlives the caller's string during the wait.
engine::Routine PlayerFindingScreen::StartGameLater(std::string opponentName) {
    co_await engine::Wait(1.5);
    StartGame(false, opponentName);
}

// Combines the current table with the saved player data. The result holds the real auth token, so
// it must be masked before it is logged.
engine::OrderedJson PlayerFindingScreen::BuildHandOff(bool isBot) const {
    std::string mode = currentGameType;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : mode)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    engine::OrderedJson j;
    j["gameId"] = currentSlot.gameId;
    j["tableId"] = currentSlot._id;
    j["token"] = Prefs::GetString("AuthToken");
    j["poolvalue"] = engine::ShortestDecimal(currentSlot.poolPrice);
    j["players"] = currentSlot.player;
    j["gameMode"] = mode;
    j["gametime"] = currentSlot.gameTime;
    j["isTournament"] = 0;
    j["turnCounts"] = 0;
    j["playWithBots"] = isBot ? 1 : 0;
    j["isAdvancedDice"] = Prefs::GetInt("IsAdvancedDice", 0);
    j["userId"] = Prefs::GetString("PlayerId");
    j["userName"] = Prefs::GetString("PlayerName", "User");
    return j;
}

void PlayerFindingScreen::StartGame(bool isBot, const std::string& opponentName) {
    Log::Info("Starting " + currentGameType + " game with " + opponentName +
              " (Bot: " + (isBot ? "True" : "False") + ")");
    engine::OrderedJson handOff = BuildHandOff(isBot);
    // The result screen's "You Lost" reads the fee of this match, not of an earlier one.
    Prefs::SetString("selectedSlotId", currentSlot._id);
    Prefs::SetFloat("selectedEntryFee", currentSlot.entryFee);
    Prefs::Save();
    const std::string text = engine::DumpJson(handOff);
    // Masking works on a copy, and the text to send was dumped beforehand, so SocketManager still
    // gets the real token.
    engine::OrderedJson masked = handOff;
    masked["token"] = "***";
    Log::Info("Handoff to SocketManager: " + engine::DumpJson(masked));
    // A match against bots at this table starts in a room of the server: it answers first.
    if (isBot) SetStatus("Starting match...");
    if (SocketManager* sm = SocketManager::Instance()) {
        sm->ReceiveGameData(text);
        return;
    }
    Log::Error("SocketManager.Instance is null! Cannot start game.");
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowHome();
}

} // namespace Ruvi::UI
