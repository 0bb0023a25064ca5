/*
 * Fills one row from a wallet entry, skipping unassigned widgets; amount, status word and badge
 * share one tone taken from the status.
 */
#include "wallet/transaction_history_item.h"

namespace Ruvi::UI {

void TransactionHistoryItem::Setup(const WalletEntry& entry) {
    const engine::Color tone = ToneColor(ToneOf(entry.status));
    if (typeText) typeText->text = KindWord(entry.kind);
    if (amountText) {
        amountText->text = SignedAmount(entry);
        amountText->color = tone;
    }
    if (dateText) dateText->text = EntryDate(entry);
    // An entry without a reference shows its own id instead.
    if (referenceText) referenceText->text = entry.reference.empty() ? entry.id : entry.reference;
    if (statusText) {
        statusText->text = StatusWord(entry);
        statusText->color = tone;
    }
    if (statusBadge) statusBadge->color = tone.WithAlpha(0.18f);
    // Any kind other than Deposit turns the icon upside down.
    if (iconImage) iconImage->gameObject().SetLocalRotation(entry.kind == EntryKind::Deposit ? 0.0f : 180.0f);
}

} // namespace Ruvi::UI
