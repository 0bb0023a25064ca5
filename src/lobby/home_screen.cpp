/*
 * Drives the home screen by sending backend requests and turning their replies into labels, stored
 * settings and screen changes. Start binds the buttons and begins the requests and the repeating
 * statistics loop, while OnEnable asks again for the banner and the profile. Requests run as
 * routines whose callbacks write to the widgets, so replies may arrive in any order. The profile
 * reply has an order to keep: the settings are stored before the one active-match check. Taps go
 * through UIManager, and unavailable targets end in a timed popup.
 */
#include "lobby/home_screen.h"

#include "backend/api_definitions.h"
#include "backend/backend_records.h"
#include "backend/network_manager.h"
#include "engine/io/image.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/io/text_format.h"
#include "engine/net/http.h"
#include "lobby/lobby_text.h"
#include "online/socket_manager.h"
#include "shell/loading_manager.h"
#include "shell/ui_manager.h"

using engine::Log;
using engine::Prefs;

namespace Ruvi::UI {

namespace {

// A button the scene leaves unset is skipped, so one binding list serves scenes with fewer
// buttons.
void Bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (button) button->onClick.AddListener(std::move(action));
}

// The app's overlay when it has one, else the navigator's own panel of this scene.
void ShowOverlay() {
    if (ShowLoading("Fetching Info...")) return;
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowLoading("Fetching Info...");
}

// Hides both overlays without asking which one ShowOverlay chose, so the caller need not remember
// it.
void HideOverlay() {
    HideLoading();
    if (UIManager* ui = UIManager::Instance.get()) ui->HideLoading();
}

} // namespace

void HomeScreen::OnEnable() {
    FetchBanners();
    UpdateNavIndicators("home");
    FetchProfile();
}

void HomeScreen::Start() {
    BindButtons();
    FetchProfile();
    FetchStats();
    FetchAppConfig();
    // The active-match check waits for the profile: it asks with the stored "PlayerId", which
    // the profile reply rewrites after an account switch.
    StartRoutine(StatsLoop());
}

// Called from Start rather than OnEnable because each call adds listeners to the buttons.
void HomeScreen::BindButtons() {
    Bind(playNowButton, [this] { OnGameClicked("LudoTimer"); });
    Bind(ludoTurboButton, [this] { ShowUpcomingSoon("Ruvi Turbo"); });
    Bind(oneTokenButton, [this] { ShowUpcomingSoon("One Token"); });
    Bind(ludoTournamentButton, [this] { ShowUpcomingSoon("Ruvi Tournament"); });
    Bind(snakeLadderButton, [this] { ShowUpcomingSoon("Snakes & Ladders"); });
    // The back buttons of the other panels share the home action. The lambda captures only this,
    // not the loop pointer b, which is gone by the time of a tap.
    for (auto* b : {&homeNavButton, &walletBackButton, &accountBackButton, &referBackButton})
        Bind(*b, [this] { OnHomeNavClicked(); });
    Bind(referNavButton, [this] { OnReferNavClicked(); });
    Bind(walletNavButton, [this] { OnWalletNavClicked(); });
    Bind(balanceButton, [this] { OnWalletNavClicked(); });
    Bind(accountNavButton, [this] { OnAccountNavClicked(); });
    Bind(profileButton, [this] { OnAccountNavClicked(); });
    Bind(freeCoinsButton, [] { Log::Info("Free Coins Clicked"); });
}

// ---- navigation

void HomeScreen::OnGameClicked(const std::string& gameName) {
    Log::Info("Selecting slot for game: " + gameName);
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowSlotScreen(gameName);
}

void HomeScreen::OnHomeNavClicked() {
    UIManager* ui = UIManager::Instance.get();
    if (!ui) return;
    ui->ShowHome();
    UpdateNavIndicators("home");
}

void HomeScreen::OnReferNavClicked() {
    NavigateTo(&UIManager::ShowRefer, "refer", "Refer & Earn");
}

void HomeScreen::OnWalletNavClicked() {
    NavigateTo(&UIManager::ShowWallet, "wallet", "Wallet");
}

void HomeScreen::OnAccountNavClicked() {
    NavigateTo(&UIManager::ShowProfile, "account", "Account");
}

// A screen this build of the scene does not hold leaves the player where they were; the popup
// says so instead of a tap that seems to do nothing.
void HomeScreen::NavigateTo(void (UIManager::*show)(), const std::string& nav, const std::string& title) {
    UIManager* ui = UIManager::Instance.get();
    if (!ui) return;
    // The show methods return nothing, so success is read from the current panel before and after
    // the call. The popup needs both an unchanged panel and this screen as that panel: tapping
    // Wallet while already on the wallet also changes nothing, but just sets the indicator again.
    engine::SceneObject* before = ui->GetCurrentPanel();
    (ui->*show)();
    if (ui->GetCurrentPanel() == before && before == &gameObject()) {
        ShowUpcomingSoon(title);
        return;
    }
    UpdateNavIndicators(nav);
}

// Lights the indicator whose name equals activeNav and turns the others off; a name outside the
// table turns off all that are set. The table holds pointers to the Ref members, and unset ones
// are skipped.
void HomeScreen::UpdateNavIndicators(const std::string& activeNav) {
    const std::pair<engine::Ref<engine::SceneObject>*, const char*> all[] = {
        {&homeActiveIndicator, "home"},
        {&referActiveIndicator, "refer"},
        {&walletActiveIndicator, "wallet"},
        {&accountActiveIndicator, "account"}};
    for (const auto& [indicator, name] : all)
        if (*indicator) (*indicator)->SetActive(activeNav == name);
}

// ---- coming soon

void HomeScreen::ShowUpcomingSoon(const std::string& gameName) {
    Log::Info(gameName + " is coming soon!");
    if (upcomingSoonPanel) {
        if (upcomingSoonText) upcomingSoonText->text = gameName + "\nUpcoming Soon!";
        upcomingSoonPanel->SetActive(true);
        // The earlier timer must stop before a new one starts. With taps at 0 and 1.5 seconds, the
        // first timer would otherwise hide the second message at 2.0 instead of 3.5.
        StopRoutine(popupRoutine);
        popupRoutine = StartRoutine(HidePopupLater());
        return;
    }
    Log::Warning("[HomeScreen] No popup for " + gameName + " is coming soon");
}

engine::Routine HomeScreen::HidePopupLater() {
    co_await engine::Wait(POPUP_SECONDS);
    if (upcomingSoonPanel) upcomingSoonPanel->SetActive(false);
}

// ---- profile

void HomeScreen::FetchProfile() {
    // The overlay goes up before the manager is looked up, so each way out has to take it down:
    // the early return, the error callback, and HandleProfile for a reply.
    ShowOverlay();
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) {
        Log::Warning("NetworkManager not available");
        HideOverlay();
        return;
    }
    StartRoutine(nm->PostRequest(
        APIDefinitions::GET_PROFILE, "{}", [this](const std::string& reply) { HandleProfile(reply); },
        [](const std::string& error) {
            HideOverlay();
            Log::Error("Fetch Error: " + error);
        }));
}

void HomeScreen::HandleProfile(const std::string& reply) {
    // Comes first so that the early returns for an unreadable reply do not leave the overlay up.
    HideOverlay();
    Log::Info("Profile: " + MaskedForLog(reply));
    auto tree = engine::ParseJson(reply);
    if (!tree) {
        Log::Error("Profile Parse Error: " + tree.error());
        return;
    }
    // Valid JSON need not be an object: a reply of [] parses, yet has no fields to read.
    if (!tree->is_object()) {
        Log::Error("Profile Parse Error: expected a JSON object");
        return;
    }
    const engine::JsonRecord user(*tree, "User");
    const std::string name = user.String("userName");
    if (userNameText) userNameText->text = name.empty() ? "Player" : name;

    Prefs::SetString("PlayerId", user.String("_id"));
    Prefs::SetString("PlayerName", user.Has("userName") ? name : "Player");
    Prefs::SetInt("IsAdvancedDice", user.Int("isAdvancedDice"));
    const float amount = user.Float("amount");
    const float deposit = user.Float("depositAmount");
    const float coins = user.Float("coins");
    Prefs::SetFloat("UserAmount", amount);
    Prefs::SetFloat("UserDepositAmount", deposit);
    Prefs::SetFloat("UserCoins", coins);
    // The same two amounts are stored again under a second pair of keys; a change to one pair has
    // to reach the other.
    Prefs::SetFloat("userWinnings", amount);
    Prefs::SetFloat("userDeposit", deposit);
    Prefs::Save();

    // The money the player holds, as the wallet shows it: deposit plus winnings to the paisa.
    // Coins are play coins and never stand in for money.
    if (balanceText) {
        // Reads the JSON number as a double instead of reusing the floats above, which cannot hold
        // every paisa in large sums: 150000.01 becomes 150000.015625 as a float, or .02 when
        // rounded. An absent, non-numeric or unconvertible amount counts as 0. Amounts of 10.5 and
        // 20 give 1050 + 2000 = 3050 paise.
        const auto paise = [&](const char* key) {
            const engine::Json* n = user.Member(key);
            return n && n->is_number() ? engine::PaiseFromRupees(n->get<double>()).value_or(0) : 0;
        };
        balanceText->text = engine::FormatRupees(paise("amount") + paise("depositAmount"));
    }

    // Both OnEnable and Start fetch the profile, so several replies can arrive; the flag lets only
    // the first readable one trigger the check. It is set even when there is no SocketManager, so
    // later replies do not try again.
    if (!activeGameChecked) {
        activeGameChecked = true;
        if (SocketManager* sm = SocketManager::Instance()) sm->CheckForActiveGame();
    }
}

// ---- online counter

void HomeScreen::FetchStats() {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) return;
    StartRoutine(nm->GetRequest(
        APIDefinitions::GET_ONLINE_STATS,
        [this](const std::string& reply) {
            auto stats = engine::ReadRecord<AppStatsResponse>(reply, "AppStatsResponse");
            if (!stats) {
                Log::Error("Stats Parse Error: " + stats.error());
                return;
            }
            // An unsuccessful reply leaves the last count on screen.
            if (!stats->success) return;
            if (!stats->stats) {
                Log::Error("Stats Parse Error: no stats in the reply");
                return;
            }
            backendOnlineCount = stats->stats->onlinePlayers;
            UpdateOnlineText();
        },
        [](const std::string& error) { Log::Warning("Stats Error: " + error); }));
}

void HomeScreen::UpdateOnlineText() {
    if (onlinePlayersText) onlinePlayersText->text = engine::GroupedWhole(backendOnlineCount) + " online";
}

// Waits before fetching because Start has already sent the first request. FetchStats starts its
// own routine, so a slow reply does not hold up the next round.
engine::Routine HomeScreen::StatsLoop() {
    while (true) {
        co_await engine::Wait(STATS_INTERVAL_SECONDS);
        FetchStats();
    }
}

// ---- app configuration

void HomeScreen::FetchAppConfig() {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) return;
    StartRoutine(nm->GetRequest(
        APIDefinitions::GET_APP_CONFIG,
        [this](const std::string& reply) {
            auto parsed = engine::ReadRecord<AppConfigResponse>(reply, "AppConfigResponse");
            if (!parsed) {
                Log::Error("AppConfig Parse Error: " + parsed.error());
                return;
            }
            if (!parsed->success || !parsed->config) return;
            const AppConfig& config = *parsed->config;
            if (appNameText) appNameText->text = config.appName;
            if (appSubtitleText) appSubtitleText->text = config.appSubtitle;
            const bool maintenance = config.maintenance && config.maintenance->enabled;
            // Maintenance blocks whatever the version, a forced update only versions below the
            // minimum. Parts compare as numbers, so 1.2.0 is below 1.10.0; an unreadable version
            // does not block.
            const bool update =
                config.forceUpdate && config.forceUpdate->enabled &&
                VersionBelow(engine::Settings::Current().appVersion, config.forceUpdate->minVersion);
            if (!maintenance && !update) return;
            Log::Warning("[HomeScreen] App blocked by maintenance or update. Redirecting to Auth.");
            if (UIManager* ui = UIManager::Instance.get()) ui->LoadLoginScene();
        },
        [](const std::string& error) { Log::Warning("AppConfig Error: " + error); }));
}

// ---- banner

void HomeScreen::FetchBanners() {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) return;
    StartRoutine(nm->GetRequest(
        APIDefinitions::GET_BANNERS,
        [this](const std::string& reply) {
            auto parsed = engine::ReadRecord<BannerListResponse>(reply, "BannerListResponse");
            if (!parsed) {
                Log::Error("Banner Parse Error: " + parsed.error());
                return;
            }
            if (!parsed->success || parsed->banners.empty()) return;
            // Only the first banner of the list is shown.
            StartRoutine(DownloadBanner(parsed->banners.front().imageUrl));
        },
        [](const std::string& error) { Log::Warning("Banners Error: " + error); }));
}

// Takes the address by value: the routine outlives the callback and its parsed reply, so a
// reference would dangle after the first wait.
engine::Routine HomeScreen::DownloadBanner(std::string url) {
    if (url.empty()) co_return;
    engine::HttpResponse response = co_await engine::Http::Send(engine::Http::PictureRequest(url));
    if (!response.ok()) co_return;
    // Untrusted bytes: decoded within the engine's limits on pictures.
    auto picture =
        engine::DecodeImage({reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size()});
    if (!picture) {
        Log::Warning("[HomeScreen] Banner picture unreadable: " + picture.error());
        co_return;
    }
    // Checked after the download, just before use, since the wait gives the scene time to change.
    if (!bannerImage) co_return;
    bannerImage->sprite =
        engine::Sprite::FromRgba(picture->width, picture->height, std::move(picture->rgba), "banner");
    // The image's colour tints its sprite, so white lets the picture keep its own colours.
    bannerImage->color = engine::Color::White();
    bannerImage->preserveAspect = false;
}

} // namespace Ruvi::UI
