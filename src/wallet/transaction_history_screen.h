// The full transaction history: every deposit and withdrawal newest first, a page at a time
// ("Load more" adds the next page), a refresh button, and its own line when there is nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "wallet/wallet_records.h"

namespace Ruvi::UI {

class TransactionHistoryScreen : public engine::Component {
public:
    const char* TypeName() const override { return "TransactionHistoryScreen"; }

    static constexpr int PAGE_SIZE = 20;

    engine::Ref<engine::SceneObject> historyParent, historyItemTemplate, emptyHistoryText;
    engine::Ref<engine::Button> backButton, refreshButton, loadMoreButton;
    engine::Ref<engine::Text> statusText;
    // The rows of the last successful fetch, oldest page last.
    std::vector<engine::Ref<engine::SceneObject>> spawnedItems;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void FetchTransactionHistory();
    void LoadMore();
    size_t EntryCount() const { return entries.size(); }

private:
    void OnFetched(const std::string& reply);
    void OnFailed(const std::string& error);
    void ClearRows();
    void AddRows(size_t upTo);
    void ShowFooter();

    std::vector<WalletEntry> entries;
    bool fetching = false;
};

} // namespace Ruvi::UI
