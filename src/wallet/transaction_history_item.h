// One transaction row, in the wallet's recent list and in the full history: kind, signed
// amount coloured by its status, local date, reference and status word.
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "wallet/wallet_records.h"

namespace Ruvi::UI {

class TransactionHistoryItem : public engine::Cloneable<TransactionHistoryItem> {
public:
    const char* TypeName() const override { return "TransactionHistoryItem"; }

    engine::Ref<engine::Text> typeText, amountText, dateText, referenceText, statusText;
    // Points up for money in, down for money out.
    engine::Ref<engine::Image> iconImage;
    // The status's colour behind the status word.
    engine::Ref<engine::Image> statusBadge;

    void Setup(const WalletEntry& entry);
};

} // namespace Ruvi::UI
