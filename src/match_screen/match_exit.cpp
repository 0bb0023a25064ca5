// Leaving the board: collect and quit (online with the leave message before the deliberate
// close), restart, and the hand-off records of the result and the tournament score. The
// records are kept as JSON text; no host receives them from here.
#include "engine/io/log.h"
#include "engine/io/text_format.h"
#include "match/match_link.h"
#include "match_screen/sound_manager.h"
#include "match_screen/ui_manager.h"

#include <nlohmann/json.hpp>

using namespace engine;

namespace {

std::string HandOff(const std::string& gameId, const std::string& amount, const std::string& score,
                    const std::string& status) {
    nlohmann::ordered_json j;
    j["gameId"] = gameId;
    j["wonAmount"] = amount;
    j["score"] = score;
    j["status"] = status;
    return j.dump();
}

} // namespace

void UIManager::CollectRewards() {
    Log::Info("[UIManager] CollectRewards clicked. Method invoked.");
    PlayClick();
    QuitGame();
}

void UIManager::QuitGame() {
    Log::Info(std::string("UIManager: QuitGame called. Online: ") +
              (GameManager::onlineMultiPlay ? "True" : "False"));
    if (GameManager::onlineMultiPlay)
        quitOnlineMultiPlay();
    else
        quitOfflinePlay();
}

void UIManager::quitOnlineMultiPlay() {
    LeaveOnlineMatch("[UIManager] leave-game event emitted to server before disconnect.");
}

void UIManager::LeaveOnlineMatch(const char* emittedLine) {
    // The leave message goes out before the close, and both before the scene changes.
    if (IMatchLink* link = IMatchLink::Current()) {
        link->EmitLeaveGame();
        Log::Info(emittedLine);
        link->CloseSocket();
    }
    PlayClick();
    OpenDeeplink(GameManager::GameId, ShortestDecimal(wonAmount), "leave");
    GameManager::gameEnd = true;
    gameObject().engine().LoadScene("PelmoHome");
}

void UIManager::SpeciallyQuitGame() {
    GameManager::gameEnd = true;
    if (GameManager::onlineMultiPlay) SpeciallyquitOnlineMultiPlay();
}

void UIManager::SpeciallyquitOnlineMultiPlay() {
    LeaveOnlineMatch("[UIManager] leave-game event emitted (SpeciallyQuit) before disconnect.");
    Log::Info(std::string("GameManager GameEnd == ") + (GameManager::gameEnd ? "True" : "False"));
}

// ---------------------------------------------------------------- leaving a match under way

void UIManager::AskToLeave() {
    // Once the match is over the end panels offer the way out.
    if (GameManager::gameEnd || !leaveConfirmPanel) return;
    PlayClick();
    leaveConfirmPanel->SetActive(true);
}

void UIManager::StayInMatch() {
    PlayClick();
    if (leaveConfirmPanel) leaveConfirmPanel->SetActive(false);
}

void UIManager::LeaveMatch() {
    if (leaveConfirmPanel) leaveConfirmPanel->SetActive(false);
    const bool online = GameManager::onlineMultiPlay;
    Log::Info(std::string("[UIManager] Leave confirmed during the match. Online: ") +
              (online ? "True" : "False"));
    SpeciallyQuitGame();
    // Offline the special quit only ends the match; home is the ordinary way out.
    if (!online) quitOfflinePlay();
}

void UIManager::OnBackKey() {
    if (leaveConfirmPanel && leaveConfirmPanel->activeSelf())
        StayInMatch();
    else
        AskToLeave();
}

void UIManager::quitOfflinePlay() {
    PlayClick();
    gameObject().engine().LoadScene("PelmoHome");
}

void UIManager::RestartGame() {
    PlayClick();
    // The same settings make the next match; only the end of this one is cleared.
    GameManager::gameEnd = false;
    gameObject().engine().LoadScene("GameScene");
}

void UIManager::touchedAnywhere() {
    PlayClick();
}

// ---------------------------------------------------------------- hand-off records

void UIManager::ShowProcessingOverlay(bool warn) {
    if (!processingLoadingPanel) {
        if (warn) Log::Warning("[UIManager] OpenDeeplink: processingLoadingPanel is null, skipping.");
        return;
    }
    Engine& e = gameObject().engine();
    SceneObject* canvas = e.Find("Canvas");
    if (!canvas) {
        if (warn) Log::Warning("[UIManager] OpenDeeplink: Canvas not found, skipping loading panel.");
        return;
    }
    if (SceneObject* overlay = e.Instantiate(processingLoadingPanel.get(), canvas)) {
        overlay->SetActive(true);
        overlay->SetAsLastSibling();
        e.Destroy(overlay, 2.5);
    }
}

// The first seat's score by the one score rule, which its panel shows; "0" for a board
// without that panel.
std::string UIManager::FirstPanelScore() const {
    GameManager* gm = GameManager::gm.get();
    return gm && gm->ScoreLabel(0) ? std::to_string(gm->SeatScore(0)) : "0";
}

void UIManager::OpenDeeplink(const std::string& gameId, const std::string& amount,
                             const std::string& status) {
    ShowProcessingOverlay(true);
    lastHandOff = HandOff(gameId, amount, FirstPanelScore(), status);
    Log::Info("[UIManager] Result hand-off: " + lastHandOff);
}

void UIManager::OpenDeeplinkLeaderBaord() {
    PlayClick();
    ShowProcessingOverlay(false);
    lastHandOff = HandOff(GameManager::GameId, ShortestDecimal(wonAmount), FirstPanelScore(),
                          wonByLeave || wonAmount > 0 ? "win" : "lose");
    Log::Info("[UIManager] Result hand-off: " + lastHandOff);
}

void UIManager::OpenLeaderboardOfApp() {
    lastHandOff = HandOff("", "", FirstPanelScore(), "");
    Log::Info("[UIManager] Score hand-off: " + lastHandOff);
    // Without a host app to show its leaderboard, the player goes back to the lobby.
    gameObject().engine().LoadScene("PelmoHome");
}
