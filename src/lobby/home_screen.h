// The first screen after sign-in: the player's name and balance, the live online count, the
// app's title and banner, the game tiles and the bottom navigation. It also refreshes the
// profile into the stored settings the slot list, the hand-over and the board read, re-checks
// the app configuration, and asks the game server whether a match of the player still runs.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace Ruvi::UI {

class UIManager;

class HomeScreen : public engine::Component {
public:
    const char* TypeName() const override { return "HomeScreen"; }

    static constexpr double STATS_INTERVAL_SECONDS = 10.0;
    static constexpr double POPUP_SECONDS = 2.0;

    engine::Ref<engine::Text> userNameText, balanceText, onlinePlayersText, appNameText, appSubtitleText,
        upcomingSoonText;
    engine::Ref<engine::Button> profileButton, balanceButton, freeCoinsButton, playNowButton, ludoTurboButton,
        oneTokenButton, ludoTournamentButton, snakeLadderButton, homeNavButton, referNavButton,
        walletNavButton, accountNavButton, walletBackButton, accountBackButton, referBackButton;
    engine::Ref<engine::Image> bannerImage;
    engine::Ref<engine::SceneObject> upcomingSoonPanel, homeActiveIndicator, referActiveIndicator,
        walletActiveIndicator, accountActiveIndicator;

    // "onlinePlayers" of the last statistics reply, shown as it is.
    int backendOnlineCount = 0;

    void OnEnable() override;
    void Start() override;

    void OnGameClicked(const std::string& gameName);
    void ShowUpcomingSoon(const std::string& gameName);
    void OnHomeNavClicked();
    void OnReferNavClicked();
    void OnWalletNavClicked();
    void OnAccountNavClicked();
    void UpdateNavIndicators(const std::string& activeNav);

    void FetchProfile();
    void FetchStats();
    void FetchAppConfig();
    void FetchBanners();

private:
    void BindButtons();
    void NavigateTo(void (UIManager::*show)(), const std::string& nav, const std::string& title);
    void HandleProfile(const std::string& reply);
    void UpdateOnlineText();
    engine::Routine StatsLoop();
    engine::Routine HidePopupLater();
    engine::Routine DownloadBanner(std::string url);
    engine::RoutineHandle popupRoutine;
    bool activeGameChecked = false;
};

} // namespace Ruvi::UI
