// One table of the slot list: title, entry fee, prize, players waiting, and the button that
// joins (green), cancels the wait (red, with a moving "Waiting...") or rejoins a running
// match (orange).
#pragma once

#include <functional>
#include <string>

#include "backend/backend_records.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace Ruvi::UI {

class SlotItem : public engine::Cloneable<SlotItem> {
public:
    using SlotCallback = std::function<void(const Slot&)>;

    static constexpr engine::Color JOIN_COLOR{0.22f, 0.66f, 0.07f, 1};
    static constexpr engine::Color CANCEL_COLOR{0.85f, 0.15f, 0.15f, 1};
    static constexpr engine::Color REJOIN_COLOR{1, 0.65f, 0, 1};
    static constexpr const char* WAITING_TEXT_HEX = "FFD600";
    static constexpr double DOTS_SECONDS = 0.5;

    const char* TypeName() const override { return "SlotItem"; }

    engine::Ref<engine::Text> titleText, entryFeeText, poolPrizeText, playerCountText;
    engine::Ref<engine::Button> joinButton;
    // Shown on tables where a seat may choose its dice numbers.
    engine::Ref<engine::SceneObject> advancedDiceBadge;

    Slot currentSlot;
    SlotCallback onJoinClicked, onCancelClicked;
    bool isWaiting = false;
    bool isRejoin = false;
    engine::Color originalButtonColor = engine::Color::Clear();
    std::string originalButtonText = "JOIN NOW";

    void Awake() override;

    void Setup(const Slot& slot, SlotCallback joinCallback, SlotCallback cancelCallback = {},
               bool advancedDice = false);
    void UpdatePlayerCount(int currentPlayers, int maxPlayers);
    void SetWaitingState(bool waiting);
    void SetRejoinState(bool rejoin);
    void OnClick();

private:
    void SetButtonLook(engine::Color color, const std::string& label);
    engine::Color RestingColor() const;
    std::string CountText() const;
    engine::Routine WaitingDots();
    engine::Ref<engine::Text> buttonLabel;
    engine::RoutineHandle waitingDotsRoutine;
    bool captured = false;
};

} // namespace Ruvi::UI
