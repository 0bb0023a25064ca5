// A die on the board. The offline board has one shared by every seat, the online board one per
// seat. The die is also a button: the local player taps it to roll; the roll draws a uniform
// number, counts sixes and offers the pawns that may move.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/ui/ui.h"

#include <array>
#include <string>
#include <vector>

class PathObjectsParent;
class PlayerPiece;

class RollingDice : public engine::Component {
public:
    const char* TypeName() const override { return "RollingDice"; }

    // ---- scene references ----
    engine::Ref<PathObjectsParent> pathObjectsParent;
    engine::Ref<engine::Animator> animator; // the rolling animation, enabled while rolling
    engine::Ref<engine::Image> numberedSpriteHolder;
    std::array<engine::SpritePtr, 6> numberedSprites;      // faces 1 to 6
    std::array<engine::Ref<PlayerPiece>, 16> playerPieces; // seat s owns 4s to 4s + 3
    engine::SpritePtr defaultImage;                        // idle look
    engine::SpritePtr OriginalSprite;                      // active look: its seat may roll
    engine::SpritePtr defaultDiceSprite;                   // face shown when a new turn begins (online)

    // ---- state ----
    int numberGot = 0;
    bool canDiceRoll = true;
    // An opponent's reported roll stays on its die until the next roll reported on it.
    bool isShowingOpponentResult = false;
    engine::Vec3 originalScale{1, 1, 1};
    int diceMaxRoll = 0;
    int forcedDiceNumber = 0;

    // ---- Mania queue and dice picker ----
    static constexpr int TOTAL_MANIA_MOVES = 22;
    int movesRemaining = TOTAL_MANIA_MOVES;
    std::vector<int> diceQueue;
    int currentQueueIndex = 0;
    std::vector<int> usedDiceHistory;
    bool isManiaQueueMode = false;
    bool isNextTurnBonus = false;
    engine::Ref<engine::SceneObject> diceQueueContainer;
    engine::Ref<engine::Text> movesRemainingText;
    std::vector<engine::Ref<engine::Image>> nextDicePreviewImages;
    std::vector<engine::Ref<engine::Image>> usedDiceImages;
    engine::Ref<engine::SceneObject> dicePickerPanel;
    std::vector<engine::Ref<engine::Image>> dicePickerImages;

    void Awake() override;
    void Start() override;
    void Describe(nlohmann::json& out) const override;

    // ---- rolls ----
    void RollDice();
    engine::Routine rollDiceAnim();
    engine::Routine ForcedRoll(int number);
    void canTurnAgain();
    void SetDefaultImageDice();
    void SetOriginalSprite();
    void TurnMiss();
    // Offers the pawns of `pieces` that may move `n`; sixes are counted first, and the third
    // six of a turn offers nothing. Bots' pawns get no selection marker.
    std::vector<PlayerPiece*> OfferMovablePieces(const std::vector<PlayerPiece*>& pieces, int n,
                                                 bool showMarker = true);
    // The seat's four pawns from playerPieces.
    std::vector<PlayerPiece*> PiecesOfSeat(int seat) const;
    bool IsRolling() const { return rolling_; }
    // This die may roll for a tap now: its seat is on turn and is played at this device.
    bool MayTakeTap() const;
    // Every pawn of the seat stands on its square (none walking or being sent home).
    bool SeatPawnsStill(int seat) const;

    // ---- rolls the game server reports ----
    engine::Routine HandleDiceRollFromBridge(std::string playerId, int diceNumber);

    // ---- bots ----
    engine::Routine rollDiceForBot(std::vector<PlayerPiece*> playerPiecesBot, int colorPath);
    // The number of a roll on the device: uniform 1 to 6 from the one random source.
    static int DrawNumber();
    // The bot's number: uniform 1 to 6 like every roll.
    static int GetSmartBotDice(const std::vector<PlayerPiece*>& botPieces);
    // The pawn a bot moves with `diceNumber` among the movable ones.
    static PlayerPiece* GetSmartBotPawn(const std::vector<PlayerPiece*>& movablePieces, int diceNumber);

    // ---- Mania queue and picker ----
    // The queue is the rules' (the state's queue of this die's seat); the members above mirror
    // it for the panel and the log.
    void InitializeManiaQueue();
    // The queue panel shows the seat's queue as the state holds it (one the server handed out).
    void ShowManiaQueue();
    int QueueSeat() const;
    void MirrorManiaQueue();
    // After a capture or a pawn home the next Mania number is free.
    void MarkNextMoveBonus();
    int PeekNextDice() const;
    int ConsumeNextDice();
    void UpdateQueueUI();
    void UpdateMovesRemainingText();
    // Whether this die's queue is the one the shared panel shows (the local player's).
    bool DrawsTheQueuePanel() const;
    void HandleNextButtonClick();
    engine::Routine ExecuteMoveFromQueue(int diceValue);
    engine::Routine EndManiaGameByScore();
    // A chosen number in Mania counts like a queued one; false when it used the last move.
    bool CountManiaChosenNumber(int n);
    void SetupDicePickerUI();
    void SetForcedDice(int diceNumber);
    // The seat this die rolls for: its place among the seats' dice, 0 for the shared die.
    int SeatOfDie() const;

    // The die's own button and its number holder's (child 0) button.
    engine::Button* DieButton() const;
    engine::Button* HolderButton() const;
    engine::SceneObject* Child(size_t i) const;

private:
    void SetButtonsInteractable(bool on);
    void ShowFace(int n);
    void SetRollingAnimation(bool on);
    void PassTurnAfterEmptyRoll();
    bool rolling_ = false;
};
