/*
 * Shows the balances and the latest few transactions, filled by two requests that Refresh starts
 * together. inFlight counts the requests still out, and each reply or error takes one off; the
 * success that brings it to zero with stale unset stamps updatedAt. An error sets stale, which
 * greys the balances, reddens the age line and brings up the retry button, while the last good
 * numbers and rows stay. Update only keeps the age line current between refreshes.
 */
#include "wallet/wallet_screen.h"

#include <array>

#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/io/text_format.h"
#include "shell/ui_manager.h"
#include "wallet/transaction_history_item.h"

using engine::Log;

namespace Ruvi::UI {

namespace {

// A button the scene left unset is skipped, so Start can bind them all without checks.
void Bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (button) button->onClick.AddListener(std::move(action));
}

} // namespace

void WalletScreen::Start() {
    Bind(addMoneyButton, [this] { OnAddMoneyClicked(); });
    Bind(withdrawButton, [this] { OnWithdrawClicked(); });
    Bind(backButton, [this] { OnBackClicked(); });
    Bind(retryButton, [this] { Refresh(); });
    Bind(historyButton, [this] { OnHistoryClicked(); });
    Bind(comingNextCloseButton, [this] {
        if (comingNextPanel) comingNextPanel->SetActive(false);
    });
}

void WalletScreen::OnEnable() {
    if (comingNextPanel) comingNextPanel->SetActive(false);
    Refresh();
}

// A hidden panel's routines stop with it: the replies it waited for will never come, so the
// next showing must not take them as still in flight.
void WalletScreen::OnDisable() {
    inFlight = 0;
}

void WalletScreen::Update() {
    // The age line moves on by itself; it is rewritten only when its minute changes.
    if (updatedAt < 0) return;
    // Whole minutes, rounded down: a refresh stamped at 100 s still reads 1 at 219 s and turns to
    // 2 at 220 s. ShowUpdated must use the same division, or the comparison below would not
    // settle.
    const int minutes = static_cast<int>((engine::Time::realtimeSinceStartup() - updatedAt) / 60);
    if (minutes != shownMinutes) ShowUpdated();
}

void WalletScreen::Refresh() {
    if (inFlight > 0) return; // one refresh at a time: a second tap would only race the first
    // The two fetch methods use Instance without a check of their own and rely on this one.
    if (!NetworkManager::Instance) {
        Log::Warning("[WalletScreen] NetworkManager not available.");
        return;
    }
    // Cleared once for the pair, before either request starts, so a failure of either one marks
    // the whole refresh.
    stale = false;
    if (retryButton) retryButton->gameObject().SetActive(false);
    // Only until the first full refresh; after that the line keeps the age of the numbers on show.
    if (updatedText && updatedAt < 0) updatedText->text = "Updating…";
    FetchWalletData();
    FetchHistory();
}

void WalletScreen::FetchWalletData() {
    // Counted before the routine starts, so its callback always finds its own request in the
    // count.
    ++inFlight;
    StartRoutine(NetworkManager::Instance->PostRequest(
        APIDefinitions::GET_PROFILE, "{}", [this](const std::string& r) { OnWalletDataFetched(r); },
        [this](const std::string& e) { OnError("profile", e); }));
}

void WalletScreen::FetchHistory() {
    ++inFlight;
    StartRoutine(NetworkManager::Instance->GetRequest(
        APIDefinitions::GET_DEPOSIT_HISTORY, [this](const std::string& r) { OnHistoryFetched(r); },
        [this](const std::string& e) { OnError("history", e); }));
}

// The profile carries the player's phone and token: only the outcome is logged, never the body.
void WalletScreen::OnWalletDataFetched(const std::string& reply) {
    auto read = ReadBalances(reply);
    // OnError takes this request off the count, so the return must come before the decrement
    // below; doing both would count one reply twice.
    if (!read) {
        OnError("profile", "unreadable reply: " + read.error());
        return;
    }
    --inFlight;
    balances = *read;
    ShowBalances();
    // Both replies must have succeeded. If the profile arrives but the history fails, updatedAt
    // keeps its old value and the age line goes on counting from the last full refresh.
    if (inFlight == 0 && !stale) {
        updatedAt = engine::Time::realtimeSinceStartup();
        ShowUpdated();
    }
}

void WalletScreen::OnHistoryFetched(const std::string& reply) {
    auto read = ReadHistory(reply);
    if (!read) {
        OnError("history", "unreadable reply: " + read.error());
        return;
    }
    --inFlight;
    recent = std::move(*read);
    // ReadHistory sorts newest first, so cutting the tail keeps the latest entries.
    if (recent.size() > static_cast<size_t>(RECENT_ROWS)) recent.resize(RECENT_ROWS);
    historyLoaded = true;
    ShowRows();
    if (inFlight == 0 && !stale) {
        updatedAt = engine::Time::realtimeSinceStartup();
        ShowUpdated();
    }
}

void WalletScreen::OnError(const std::string& what, const std::string& error) {
    // The one decrement for a failed request, whether it was the transfer or the reading of the
    // reply that failed.
    --inFlight;
    Log::Warning("[WalletScreen] Refresh of the " + what + " failed: " + error);
    stale = true;
    if (retryButton) retryButton->gameObject().SetActive(true);
    // Repaints the same numbers in the stale colour, or the dashes if no profile has been read
    // yet.
    ShowBalances();
    ShowUpdated();
}

void WalletScreen::ShowBalances() {
    // Each label keeps the colour the scene gave it while its number is fresh.
    const std::array<engine::Ref<engine::Text>*, 3> labels{&balanceText, &depositText, &winningText};
    // The scene's colours are taken once, before put first writes to a label. Taken again later,
    // they could be the stale grey, and the labels would never return to their own colour.
    if (!freshColorsTaken) {
        freshColorsTaken = true;
        for (size_t i = 0; i < labels.size(); ++i)
            if (*labels[i]) freshColors[i] = (*labels[i])->color;
    }
    // The index is shared by labels and freshColors: 0 is the total, 1 the deposit balance, 2 the
    // winnings.
    auto put = [&](size_t i, const std::string& text) {
        engine::Text* label = labels[i]->get();
        if (!label) return;
        label->text = text;
        label->color = stale ? WalletScreen::STALE_COLOR : freshColors[i];
    };
    if (!balances) {
        // Nothing fetched yet: dashes, not a zero the player might believe.
        for (size_t i = 0; i < labels.size(); ++i)
            put(i, "₹ –");
        if (coinsBadge) coinsBadge->SetActive(false);
        return;
    }
    put(0, engine::FormatRupees(balances->TotalPaise()));
    put(1, engine::FormatRupees(balances->depositPaise));
    put(2, engine::FormatRupees(balances->winningsPaise));
    if (coinsBadge) coinsBadge->SetActive(balances->coins > 0);
    if (coinsText) {
        coinsText->text = engine::GroupedWhole(static_cast<double>(balances->coins)) + " Coins";
    }
}

void WalletScreen::ShowRows() {
    if (!historyContainer) return;
    engine::Engine& e = gameObject().engine();
    // The template may itself be a child of the container; destroying it would leave nothing to
    // copy the new rows from.
    for (const auto& child : historyContainer->Children())
        if (child.get() != historyItemTemplate.get()) e.Destroy(child.get());
    if (emptyHistoryText) emptyHistoryText->SetActive(historyLoaded && recent.empty());
    if (!historyItemTemplate) return;
    for (const WalletEntry& entry : recent) {
        engine::SceneObject* row = e.Instantiate(historyItemTemplate.get(), historyContainer.get());
        row->name = "HistoryRow";
        row->SetActive(true);
        if (auto* item = row->GetComponent<TransactionHistoryItem>()) item->Setup(entry);
    }
    if (auto* layout = historyContainer->GetComponent<engine::VerticalLayoutGroup>()) layout->Rebuild();
}

void WalletScreen::ShowUpdated() {
    if (!updatedText) return;
    const double now = engine::Time::realtimeSinceStartup();
    // The -1 stands for no full refresh yet, which Update recognises by the negative updatedAt and
    // leaves alone.
    shownMinutes = updatedAt < 0 ? -1 : static_cast<int>((now - updatedAt) / 60);
    std::string line =
        updatedAt < 0 ? std::string(stale ? "Not updated yet" : "Updating…") : UpdatedAgo(now - updatedAt);
    // Failed with numbers 150 s old, this reads "Couldn't refresh · Updated 2 min ago"; failed
    // before any full refresh, "Couldn't refresh · Not updated yet".
    if (stale) line = std::string(STALE_NOTE) + " · " + line;
    updatedText->text = line;
    // The stale grey is also the line's ordinary colour; red is what marks a failure here.
    updatedText->color = stale ? REJECTED_RED : STALE_COLOR;
}

// ---- leading on

void WalletScreen::ShowComingNext(const std::string& text) {
    if (comingNextText) comingNextText->text = text;
    if (comingNextPanel) comingNextPanel->SetActive(true);
}

void WalletScreen::OnAddMoneyClicked() {
    // Opens the notice only; no request is sent, and OnWithdrawClicked works the same way.
    ShowComingNext("Add money\nComing next: this build cannot take payments yet.");
}

void WalletScreen::OnWithdrawClicked() {
    ShowComingNext("Withdraw\nComing next: this build cannot pay out yet.");
}

void WalletScreen::OnBackClicked() {
    // Without a UIManager the tap does nothing.
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowHome();
}

void WalletScreen::OnHistoryClicked() {
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowTransactionHistory();
}

} // namespace Ruvi::UI
