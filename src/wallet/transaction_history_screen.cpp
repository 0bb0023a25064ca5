/*
 * Fetches the whole deposit and withdrawal history in one request and shows it a page of rows at a
 * time. A good reply passes through ReadHistory into entries, and AddRows then makes rows from a
 * template; LoadMore sends no request, it only goes further into the entries already held. The
 * size of spawnedItems is the cursor between the two: row i shows entries[i], so the old rows must
 * go whenever entries is replaced.
 */
#include "wallet/transaction_history_screen.h"

#include <algorithm>

#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "engine/io/log.h"
#include "shell/ui_manager.h"
#include "wallet/transaction_history_item.h"

using engine::Log;

namespace Ruvi::UI {

void TransactionHistoryScreen::Start() {
    if (backButton)
        backButton->onClick.AddListener([] {
            if (UIManager* ui = UIManager::Instance.get()) ui->ShowWallet();
        });
    if (refreshButton) refreshButton->onClick.AddListener([this] { FetchTransactionHistory(); });
    if (loadMoreButton) loadMoreButton->onClick.AddListener([this] { LoadMore(); });
}

void TransactionHistoryScreen::OnEnable() {
    FetchTransactionHistory();
}

// The request stops with the hidden panel; the next showing asks again.
void TransactionHistoryScreen::OnDisable() {
    // Left set, the flag would make every later FetchTransactionHistory return at its first line.
    fetching = false;
}

void TransactionHistoryScreen::FetchTransactionHistory() {
    if (fetching) return;
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) {
        Log::Warning("[TransactionHistory] NetworkManager not available.");
        return;
    }
    // Set before the routine starts, so a callback that ran during StartRoutine would have the
    // last word on the flag.
    fetching = true;
    if (statusText) {
        statusText->text = "Loading…";
        statusText->gameObject().SetActive(true);
    }
    StartRoutine(nm->GetRequest(
        APIDefinitions::GET_DEPOSIT_HISTORY, [this](const std::string& r) { OnFetched(r); },
        [this](const std::string& e) { OnFailed(e); }));
}

void TransactionHistoryScreen::OnFetched(const std::string& reply) {
    fetching = false;
    auto read = ReadHistory(reply);
    // Leaving before entries is touched keeps the old list and its rows matched.
    if (!read) {
        OnFailed("unreadable reply: " + read.error());
        return;
    }
    entries = std::move(*read);
    if (statusText) statusText->gameObject().SetActive(false);
    // AddRows starts at spawnedItems.size(), so with 20 old rows still listed a call for 20 would
    // add nothing.
    ClearRows();
    if (emptyHistoryText) emptyHistoryText->SetActive(entries.empty());
    AddRows(std::min<size_t>(PAGE_SIZE, entries.size()));
}

// The rows of the last fetch stay; the line says the list may be behind.
void TransactionHistoryScreen::OnFailed(const std::string& error) {
    fetching = false;
    Log::Warning("[TransactionHistory] Fetch failed: " + error);
    if (statusText) {
        statusText->text = "Couldn't refresh the history. Tap ⟳ to try again.";
        statusText->gameObject().SetActive(true);
    }
}

void TransactionHistoryScreen::LoadMore() {
    // With 45 entries the row count goes 20, 40, 45; the smaller value stops the last page at the
    // end of the list.
    AddRows(std::min(entries.size(), spawnedItems.size() + PAGE_SIZE));
}

void TransactionHistoryScreen::ClearRows() {
    for (auto& row : spawnedItems)
        if (row) gameObject().engine().Destroy(row.get());
    spawnedItems.clear();
}

void TransactionHistoryScreen::AddRows(size_t upTo) {
    if (historyParent && historyItemTemplate) {
        engine::Engine& e = gameObject().engine();
        // upTo must not exceed entries.size(), because entries[i] is not bounds-checked; both
        // callers cap it.
        for (size_t i = spawnedItems.size(); i < upTo; ++i) {
            engine::SceneObject* row = e.Instantiate(historyItemTemplate.get(), historyParent.get());
            row->name = "HistoryRow";
            row->SetActive(true);
            if (auto* item = row->GetComponent<TransactionHistoryItem>()) item->Setup(entries[i]);
            spawnedItems.emplace_back(row);
        }
        if (auto* layout = historyParent->GetComponent<engine::VerticalLayoutGroup>()) layout->Rebuild();
    }
    ShowFooter();
}

void TransactionHistoryScreen::ShowFooter() {
    if (!loadMoreButton) return;
    loadMoreButton->gameObject().SetActive(spawnedItems.size() < entries.size());
    // The button follows the last row in the list.
    if (historyParent) loadMoreButton->gameObject().SetAsLastSibling();
}

} // namespace Ruvi::UI
