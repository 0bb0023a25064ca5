// The confirmation round after the server paired the players: who the opponent is, the entry
// fee, which seats choose their own dice numbers, a 15-second countdown, and the accept or
// cancel sent to the game server. The game-server client starts the match once everyone
// accepted; an abort, a cancel or a round that never ends leads back home.
#pragma once

#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "lobby/lobby_text.h"
#include "shell/screen_links.h"

namespace Ruvi::UI {

class MatchConfirmationScreen : public engine::Component, public IMatchConfirmationLink {
public:
    static constexpr double ABORT_SECONDS = 2.0;
    // After an accepted countdown ends, the server has this long to start or abort the match.
    static constexpr double GRACE_SECONDS = 10.0;

    const char* TypeName() const override { return "MatchConfirmationScreen"; }

    engine::Ref<engine::Text> opponentNameText, entryFeeText, statusText, timerText, diceNoticeText;
    engine::Ref<engine::Button> acceptButton, cancelButton;
    engine::Ref<engine::SceneObject> confirmedCheckmark, opponentDiceBadge;

    float confirmationTime = 15;
    float remainingTime = 0;
    bool isConfirmed = false;

    // The players of the "match-found" that opened this round, set by whoever opens it.
    static inline std::optional<MatchOffer> pendingOffer;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void SetupMatch(const std::string& opponentName, float entryFee) override;
    void OnAccept();
    void OnCancel();
    void HandlePlayerConfirmed(int confirmed, int total);
    void HandleMatchAborted(const std::string& reason);

private:
    void ShowDicePickers(const std::optional<MatchOffer>& offer, const std::string& opponentName);
    void SetButtons(bool acceptOn, bool cancelOn);
    engine::Routine Countdown();
    engine::Routine Accept();
    engine::Routine Cancel(bool fromTimeout);
    engine::Routine GoHomeAfterAbort();
    engine::RoutineHandle timerRoutine, actionRoutine;
    int confirmedSub = 0, abortedSub = 0;
    bool aborted = false;
};

} // namespace Ruvi::UI
