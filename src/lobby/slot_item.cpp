/*
 * Fills one row of the table list and switches its single button between join, cancel and rejoin.
 * Setup stores the table and the callbacks, and OnClick picks a callback by isWaiting.
 * SetWaitingState and SetRejoinState change flag, button and count text together, with waiting
 * taking precedence over rejoin. Awake has to record the button's original look before either of
 * them changes it, so Setup calls it first.
 */
#include "lobby/slot_item.h"

#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/text_format.h"
#include "lobby/lobby_text.h"
#include "online/socket_manager.h"

using engine::Log;

namespace Ruvi::UI {

// Runs its body once, though Setup calls it each time: a later capture could take the CANCEL or
// REJOIN look for the original. Without a button, captured stays false and a later call tries
// again.
void SlotItem::Awake() {
    if (captured || !joinButton) return;
    captured = true;
    buttonLabel = joinButton->gameObject().GetComponentInChildren<engine::Text>(true);
    if (buttonLabel) originalButtonText = buttonLabel->text;
    if (auto* image = joinButton->gameObject().GetComponent<engine::Image>())
        originalButtonColor = image->color;
}

void SlotItem::Setup(const Slot& slot, SlotCallback joinCallback, SlotCallback cancelCallback,
                     bool advancedDice) {
    Awake();
    currentSlot = slot;
    onJoinClicked = std::move(joinCallback);
    onCancelClicked = std::move(cancelCallback);
    if (titleText) titleText->text = slot.text;
    if (entryFeeText) entryFeeText->text = std::string(engine::RUPEE_SIGN) + MoneyText(slot.entryFee);
    if (poolPrizeText) poolPrizeText->text = std::string(engine::RUPEE_SIGN) + MoneyText(slot.poolPrice);
    if (playerCountText) playerCountText->text = CountText();
    if (advancedDiceBadge) advancedDiceBadge->SetActive(advancedDice);
    Log::Info("[SlotItem] UI Updated for slot: " + slot.text);
    if (joinButton) {
        auto* layout = joinButton->gameObject().GetComponent<engine::LayoutElement>();
        if (!layout) layout = joinButton->gameObject().AddComponent<engine::LayoutElement>();
        layout->minWidth = 100;
        layout->preferredWidth = 120;
        // Rows are set up again on a refresh. Without this, one tap would run OnClick once for
        // each earlier Setup.
        joinButton->onClick.RemoveAllListeners();
        joinButton->onClick.AddListener([this] { OnClick(); });
    }
    const std::string waitingId = engine::Prefs::GetString("ActiveWaitingSlotId");
    // The saved id brings the CANCEL look back after a rebuild. It has to come before the rejoin
    // call, which does nothing on a waiting row.
    if (!waitingId.empty() && waitingId == slot._id) SetWaitingState(true);
    SetRejoinState(SocketManager::ActiveRejoinSlotId == slot._id && !slot._id.empty());
}

// With 1 of 2 players the text is "Waiting... (1/2)"; an empty or a full table, 0/2 or 2/2, shows
// the bare count.
std::string SlotItem::CountText() const {
    const std::string count =
        std::to_string(currentSlot.currentPlayers) + "/" + std::to_string(currentSlot.player);
    if (currentSlot.currentPlayers > 0 && currentSlot.currentPlayers < currentSlot.player)
        return "<color=#00FF00>Waiting...</color> (" + count + ")";
    return count;
}

// Join and rejoin share onJoinClicked; SlotScreen::SelectSlot tells them apart by the active
// rejoin id.
void SlotItem::OnClick() {
    if (isWaiting) {
        Log::Info("[SlotItem] CANCEL tapped for slot: " + currentSlot.text);
        if (onCancelClicked) onCancelClicked(currentSlot);
        return;
    }
    Log::Info("[SlotItem] JOIN NOW tapped for slot: " + currentSlot.text);
    if (onJoinClicked) onJoinClicked(currentSlot);
}

void SlotItem::UpdatePlayerCount(int currentPlayers, int maxPlayers) {
    currentSlot.currentPlayers = currentPlayers;
    currentSlot.player = maxPlayers;
    // The numbers are stored even when the text is taken by the waiting dots or the rejoin
    // message, so the next state change shows the newest count.
    if (!playerCountText || isWaiting || isRejoin) return;
    playerCountText->text = CountText();
}

engine::Color SlotItem::RestingColor() const {
    const engine::Color c = originalButtonColor;
    // An all-zero colour counts as none recorded, and the button falls back to green.
    return (c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0) ? JOIN_COLOR : c;
}

void SlotItem::SetButtonLook(engine::Color color, const std::string& label) {
    if (auto* image = joinButton->gameObject().GetComponent<engine::Image>()) image->color = color;
    if (buttonLabel) buttonLabel->text = label;
}

void SlotItem::SetWaitingState(bool waiting) {
    isWaiting = waiting;
    if (!joinButton) return;
    if (waiting) {
        SetButtonLook(CANCEL_COLOR, "CANCEL");
        if (playerCountText) {
            // A repeated call with true would otherwise leave two loops writing the same text.
            StopRoutine(waitingDotsRoutine);
            if (gameObject().activeInHierarchy()) waitingDotsRoutine = StartRoutine(WaitingDots());
        }
        Log::Info("[SlotItem] State → WAITING for slot: " + currentSlot.text);
        return;
    }
    SetButtonLook(RestingColor(), originalButtonText);
    StopRoutine(waitingDotsRoutine);
    if (playerCountText)
        playerCountText->text =
            std::to_string(currentSlot.currentPlayers) + "/" + std::to_string(currentSlot.player);
    Log::Info("[SlotItem] State → JOIN NOW for slot: " + currentSlot.text);
}

void SlotItem::SetRejoinState(bool rejoin) {
    // A waiting row keeps its CANCEL button, and isRejoin keeps its earlier value too.
    if (isWaiting) return;
    isRejoin = rejoin;
    if (!joinButton) return;
    if (rejoin) {
        SetButtonLook(REJOIN_COLOR, "REJOIN");
        if (playerCountText) playerCountText->text = "<color=#FFA500>Active Game Found!</color>";
        Log::Info("[SlotItem] State → REJOIN for slot: " + currentSlot.text);
        return;
    }
    SetButtonLook(RestingColor(), originalButtonText);
    if (playerCountText) playerCountText->text = CountText();
}

// Steps through frames 0, 1, 2 and back to 0, one each DOTS_SECONDS, and ends by itself once
// isWaiting is false.
engine::Routine SlotItem::WaitingDots() {
    static const char* FRAMES[] = {"Waiting.", "Waiting..", "Waiting..."};
    size_t frame = 0;
    while (isWaiting) {
        if (playerCountText)
            playerCountText->text =
                std::string("<color=#") + WAITING_TEXT_HEX + ">" + FRAMES[frame] + "</color>";
        frame = (frame + 1) % 3;
        co_await engine::Wait(DOTS_SECONDS);
    }
}

} // namespace Ruvi::UI
