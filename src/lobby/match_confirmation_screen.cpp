/*
 * Runs one accept-or-cancel round for a found match. SetupMatch fills the labels and starts the
 * countdown; a tap or the expiry then sends the answer through the socket manager. The countdown,
 * the answer and the return after an abort are separate routines that coordinate through
 * `isConfirmed`, `aborted` and `remainingTime`. Accept and cancel share one routine handle, so a
 * newly started action replaces the one before it. Server news arrives through listeners held
 * between OnEnable and OnDisable.
 */
#include "lobby/match_confirmation_screen.h"

#include <cmath>

#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/text_format.h"
#include "online/socket_manager.h"
#include "shell/ui_manager.h"

using engine::Log;

namespace Ruvi::UI {

namespace {

void GoHome() {
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowHome();
}

} // namespace

void MatchConfirmationScreen::OnEnable() {
    // The subscriptions are kept for OnDisable: the events are static and the callbacks capture
    // this screen, so they must not stay registered while it is off.
    confirmedSub =
        SocketManager::OnPlayerConfirmed.AddListener([this](int c, int t) { HandlePlayerConfirmed(c, t); });
    abortedSub =
        SocketManager::OnMatchAborted.AddListener([this](const std::string& r) { HandleMatchAborted(r); });
    isConfirmed = false;
    aborted = false;
    if (statusText) statusText->text = "Confirm Match?";
    if (confirmedCheckmark) confirmedCheckmark->SetActive(false);
    SetButtons(true, true);
}

void MatchConfirmationScreen::OnDisable() {
    SocketManager::OnPlayerConfirmed.RemoveListener(confirmedSub);
    SocketManager::OnMatchAborted.RemoveListener(abortedSub);
}

void MatchConfirmationScreen::Start() {
    if (acceptButton) acceptButton->onClick.AddListener([this] { OnAccept(); });
    if (cancelButton) cancelButton->onClick.AddListener([this] { OnCancel(); });
}

void MatchConfirmationScreen::SetButtons(bool acceptOn, bool cancelOn) {
    if (acceptButton) acceptButton->interactable = acceptOn;
    if (cancelButton) cancelButton->interactable = cancelOn;
}

void MatchConfirmationScreen::SetupMatch(const std::string& opponentName, float entryFee) {
    Log::Info("MatchConfirmationScreen.SetupMatch: Opponent=" + opponentName +
              ", Fee=" + engine::ShortestDecimal(entryFee));
    if (opponentNameText) opponentNameText->text = opponentName;
    if (entryFeeText) entryFeeText->text = "Entry: ₹" + engine::ShortestDecimal(entryFee);
    // An offer serves one setup only. Moving out of an optional leaves it engaged, hence the
    // explicit reset; otherwise a later setup without a new offer would still see one.
    std::optional<MatchOffer> offer = std::move(pendingOffer);
    pendingOffer.reset();
    ShowDicePickers(offer, opponentName);
    // Two countdowns at once would both subtract from `remainingTime` and run it down at double
    // speed.
    StopRoutine(timerRoutine);
    timerRoutine = StartRoutine(Countdown());
}

// A seat that chooses its dice numbers is named before anyone pays, as the board names it.
void MatchConfirmationScreen::ShowDicePickers(const std::optional<MatchOffer>& offer,
                                              const std::string& opponentName) {
    std::string names;
    bool opponentPicks = false;
    const std::string me = engine::Prefs::GetString("PlayerId");
    if (offer) {
        for (const OfferedPlayer& p : offer->players) {
            if (!p.advancedDice) continue;
            // With no stored id, a player entry without an id would otherwise be taken for "You".
            const std::string who =
                p.userId == me && !me.empty() ? "You" : (p.name.empty() ? "Opponent" : p.name);
            names += (names.empty() ? "" : ", ") + who;
            // The second comparison covers a nameless opponent: `p.name` is empty there, while the
            // offer and the label both say "Opponent".
            if (p.userId != me && (p.name == opponentName || offer->opponentName == opponentName))
                opponentPicks = true;
        }
    }
    if (opponentDiceBadge) opponentDiceBadge->SetActive(opponentPicks);
    if (diceNoticeText) {
        diceNoticeText->gameObject().SetActive(!names.empty());
        diceNoticeText->text = names.empty() ? "" : "<color=#FFA500><b>PICKS DICE</b></color>  " + names;
    }
}

engine::Routine MatchConfirmationScreen::Countdown() {
    remainingTime = confirmationTime;
    while (remainingTime > 0) {
        // Rounded up, so 9.2 seconds left shows 10 and "0" appears only once the time is over.
        if (timerText) timerText->text = std::to_string(static_cast<int>(std::ceil(remainingTime)));
        co_await engine::NextFrame();
        remainingTime -= engine::Time::deltaTime();
    }
    remainingTime = 0;
    if (timerText) timerText->text = "0";
    if (!isConfirmed) {
        // A cancel still being sent gives way to the timeout's own, which goes home even if
        // sending fails.
        StopRoutine(actionRoutine);
        actionRoutine = StartRoutine(Cancel(true));
        co_return;
    }
    // Accepted: the match starts (this scene goes) or the server aborts it. Neither coming
    // would leave the player on a dead screen.
    co_await engine::Wait(GRACE_SECONDS);
    // GoHomeAfterAbort already takes the player home, and an aborted match needs no cancel.
    if (aborted) co_return;
    Log::Warning("MatchConfirmationScreen: no match start or abort after the countdown; cancelling");
    if (SocketManager* sm = SocketManager::Instance()) (void)co_await sm->EmitCancelMatch();
    GoHome();
}

void MatchConfirmationScreen::OnAccept() {
    if (isConfirmed) return;
    StopRoutine(actionRoutine);
    actionRoutine = StartRoutine(Accept());
}

engine::Routine MatchConfirmationScreen::Accept() {
    // Set before the wait, so a countdown that ends while the message is being sent treats the
    // match as accepted, and further taps on either button are ignored.
    isConfirmed = true;
    if (acceptButton) acceptButton->interactable = false;
    if (statusText) statusText->text = "Waiting for opponents...";
    if (confirmedCheckmark) confirmedCheckmark->SetActive(true);
    SocketManager* sm = SocketManager::Instance();
    bool sent = false;
    if (sm) sent = co_await sm->EmitConfirmMatch();
    if (sent) co_return;
    // Nobody heard the accept: the player must be able to accept again (or cancel).
    Log::Error("MatchConfirmationScreen: confirm-match was not sent");
    isConfirmed = false;
    // The countdown may have run out during the send; there is then no time to accept again.
    if (remainingTime <= 0) {
        GoHome();
        co_return;
    }
    SetButtons(true, true);
    if (statusText) statusText->text = "Not sent. Check connection and accept again.";
    if (confirmedCheckmark) confirmedCheckmark->SetActive(false);
}

void MatchConfirmationScreen::OnCancel() {
    if (isConfirmed) return;
    StopRoutine(actionRoutine);
    actionRoutine = StartRoutine(Cancel(false));
}

engine::Routine MatchConfirmationScreen::Cancel(bool fromTimeout) {
    if (isConfirmed) co_return;
    // Both buttons stay off while the cancel is being sent, so no accept can replace it.
    SetButtons(false, false);
    SocketManager* sm = SocketManager::Instance();
    if (sm) {
        const bool sent = co_await sm->EmitCancelMatch();
        if (!sent) {
            Log::Error("MatchConfirmationScreen: cancel-match was not sent");
            // With time left the player may try again; after the countdown there is nothing
            // left to wait for here.
            if (!fromTimeout && remainingTime > 0) {
                SetButtons(true, true);
                if (statusText) statusText->text = "Cancel not sent. Check connection.";
                co_return;
            }
        }
    }
    // Reached after a sent cancel, without a socket manager, or when a failed send leaves no time
    // to retry.
    GoHome();
}

void MatchConfirmationScreen::HandlePlayerConfirmed(int confirmed, int total) {
    if (statusText)
        statusText->text = "Confirmed: " + std::to_string(confirmed) + "/" + std::to_string(total);
}

void MatchConfirmationScreen::HandleMatchAborted(const std::string& reason) {
    // Countdown reads this flag after its grace period. The delay before going home leaves the
    // reason on screen long enough to read.
    aborted = true;
    if (statusText) statusText->text = reason;
    StartRoutine(GoHomeAfterAbort());
}

engine::Routine MatchConfirmationScreen::GoHomeAfterAbort() {
    co_await engine::Wait(ABORT_SECONDS);
    GoHome();
}

} // namespace Ruvi::UI
