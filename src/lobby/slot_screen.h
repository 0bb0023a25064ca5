// The tables of one game type, one row each, with live player counts. Tapping a row joins the
// game server's matchmaking for it and the row waits (re-sending the join every minute) until
// the server finds a match, which opens the confirmation round, or cancels. Lists are cached
// per game type for half a minute and refreshed quietly every 15 seconds.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "engine/core/engine.h"
#include "engine/io/json.h"
#include "engine/ui/ui.h"
#include "shell/screen_links.h"

namespace Ruvi::UI {

class SlotItem;

class SlotScreen : public engine::Component, public ISlotScreenLink {
public:
    static constexpr double CACHE_EXPIRY_SECONDS = 30.0;
    static constexpr double REFRESH_SECONDS = 15.0;
    static constexpr double RETRY_SECONDS = 5.0;
    static constexpr double MATCHMAKING_TIMEOUT_SECONDS = 60.0;

    const char* TypeName() const override { return "SlotScreen"; }

    engine::Ref<engine::Text> gameTitleText, errorText;
    engine::Ref<engine::SceneObject> slotsContainer, slotItemTemplate, loadingIndicator;
    engine::Ref<engine::Button> backButton;

    std::string currentGameType;
    std::vector<Slot> currentSlots;
    std::map<std::string, engine::Ref<SlotItem>> activeSlotItems;

    // Shared by every slot screen of the run, across scene loads.
    static inline std::string activeWaitingSlotId;
    static inline std::optional<Slot> activeWaitingSlot;
    static inline std::map<std::string, std::vector<Slot>> slotCache;
    static inline std::map<std::string, double> cacheTimestamps;
    // Tables whose seats may choose their dice numbers, by slot id (from the raw reply).
    static inline std::set<std::string> advancedDiceSlots;
    // Back to the start of a run (tests).
    static void ResetShared();

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void SetGameType(const std::string& gameType) override;
    bool IsCacheValid(const std::string& gameType) const;
    void FetchSlots();
    void BackgroundRefresh();
    void ShowError(const std::string& message, bool autoRetry);
    void BuildRows();

    void SelectSlot(const Slot& slot);
    void CancelSlot(const Slot& slot);
    void ResetWaitingState();
    void OnBack();

    // Game-server events.
    void HandleSlotCounts(const engine::Json& data);
    void HandleMatchFound(const engine::Json& data);
    void HandleMatchmakingCancelled(const std::string& message);
    void HandleWaitingForPlayer(const std::string& roomId);
    void RefreshRejoinState();

private:
    void ShowCachedSlots();
    void WriteCache(const std::vector<Slot>& slots);
    void NoteAdvancedDice(const std::string& reply);
    std::vector<engine::SceneObject*> ExistingRows() const;
    engine::Routine RetryCountdown();
    engine::Routine RefreshLoop();
    engine::Routine MatchmakingLoop(Slot slot);
    engine::RoutineHandle retryRoutine, periodicRefreshRoutine, matchmakingRetryRoutine;
    std::vector<int> subscriptions;
};

} // namespace Ruvi::UI
