// The matchmaking wait for one table: a one-minute countdown with a fill bar, status lines from
// the game server, a fresh join each minute, and the confirmation round once the server pairs
// the players. It also builds the hand-over a match starts from.
#pragma once

#include <string>

#include "backend/backend_records.h"
#include "engine/core/engine.h"
#include "engine/io/json.h"
#include "engine/ui/ui.h"
#include "shell/screen_links.h"

namespace Ruvi::UI {

class PlayerFindingScreen : public engine::Component, public IPlayerFindingLink {
public:
    const char* TypeName() const override { return "PlayerFindingScreen"; }

    engine::Ref<engine::Text> statusText, timerText, gameInfoText;
    engine::Ref<engine::Image> timerFillImage;
    engine::Ref<engine::Button> cancelButton;
    engine::Ref<engine::SceneObject> searchingAnimation;

    float matchmakingTimeout = 60;
    float pollingInterval = 2;
    std::string currentGameType;
    Slot currentSlot;
    std::string currentRoomId;
    bool isSearching = false;
    float remainingTime = 0;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void StartMatchmaking(const std::string& gameType, const Slot& slot) override;
    void CancelMatchmaking();
    void HandleWaitingForPlayer(const std::string& roomId);
    void HandlePlayerJoined();
    void HandleServerMatchFound(const engine::Json& data);
    void OnMatchFound(const std::string& opponentName);
    void StartGame(bool isBot, const std::string& opponentName);
    // The hand-over object the game-server client starts a match from.
    engine::OrderedJson BuildHandOff(bool isBot) const;
    void UpdateTimerDisplay();

private:
    void SetStatus(const std::string& text);
    engine::Routine SearchRoutine();
    engine::Routine StartGameLater(std::string opponentName);
    engine::RoutineHandle matchmakingRoutine;
    int waitingSub = 0, joinedSub = 0, foundSub = 0;
};

} // namespace Ruvi::UI
