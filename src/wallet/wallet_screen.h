// The wallet panel: total, deposit balance and winnings to the paisa, coins apart, the latest
// transactions newest first, when the numbers were last fetched, and a retry that keeps the
// old numbers (marked stale) when a refresh fails. Add money and withdraw lead on from here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "wallet/wallet_records.h"

namespace Ruvi::UI {

class WalletScreen : public engine::Component {
public:
    const char* TypeName() const override { return "WalletScreen"; }

    static constexpr int RECENT_ROWS = 5;
    static constexpr const char* STALE_NOTE = "Couldn't refresh";
    // Numbers that a failed refresh could not confirm are greyed, not hidden.
    static constexpr engine::Color STALE_COLOR = PENDING_GREY;

    engine::Ref<engine::Text> balanceText, depositText, winningText, coinsText, updatedText, comingNextText;
    engine::Ref<engine::Button> addMoneyButton, withdrawButton, backButton, retryButton, historyButton,
        comingNextCloseButton;
    engine::Ref<engine::SceneObject> historyContainer, historyItemTemplate, emptyHistoryText, comingNextPanel;
    // Holds coinsText; shown only when the player has coins.
    engine::Ref<engine::SceneObject> coinsBadge;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    // Both requests again; the numbers shown stay until new ones arrive.
    void Refresh();
    void OnAddMoneyClicked();
    void OnWithdrawClicked();
    void OnBackClicked();
    void OnHistoryClicked();

    const std::optional<WalletBalances>& Balances() const { return balances; }
    bool IsStale() const { return stale; }

private:
    void FetchWalletData();
    void FetchHistory();
    void OnWalletDataFetched(const std::string& reply);
    void OnHistoryFetched(const std::string& reply);
    void OnError(const std::string& what, const std::string& error);
    void ShowBalances();
    void ShowRows();
    void ShowUpdated();
    void ShowComingNext(const std::string& text);

    std::optional<WalletBalances> balances;
    std::vector<WalletEntry> recent;
    // Of the balance, deposit and winnings labels, as the scene built them.
    std::array<engine::Color, 3> freshColors{engine::Color::White(), engine::Color::White(),
                                             engine::Color::White()};
    bool freshColorsTaken = false;
    bool historyLoaded = false;
    bool stale = false;
    int inFlight = 0;
    double updatedAt = -1; // real time of the last full refresh
    int shownMinutes = -1;
};

} // namespace Ruvi::UI
