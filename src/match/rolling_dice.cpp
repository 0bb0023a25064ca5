#include "match/rolling_dice.h"

#include "engine/io/log.h"
#include "engine/io/random.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/match_sounds.h"
#include "match/player_piece.h"
#include "match/rules/dice.h"
#include "match/rules/moves.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

using namespace engine;

namespace {

bool SameNameIgnoringCase(const std::string& a, const char* b) {
    const std::string_view bv(b);
    if (a.size() != bv.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(bv[i])))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- lifecycle

void RollingDice::Awake() {
    const Vec2 s = gameObject().LocalScale();
    originalScale = {s.x, s.y, 1};
    Log::Info(match_log::Format("[DICE] {0} originalScale saved: {1}", gameObject().name, originalScale));
}

void RollingDice::Start() {
    SetupDicePickerUI();
    if (!diceQueueContainer) return;
    for (const auto& child : diceQueueContainer->Children()) {
        if (!SameNameIgnoringCase(child->name, "NextButton") && !SameNameIgnoringCase(child->name, "Next"))
            continue;
        if (auto* button = child->GetComponent<Button>()) {
            Ref<RollingDice> self(this);
            button->onClick.AddListener([self] {
                if (self) self->HandleNextButtonClick();
            });
            Log::Info("[DICE PANEL] Next button found and connected.");
        }
        break;
    }
}

void RollingDice::Describe(nlohmann::json& out) const {
    out["numberGot"] = numberGot;
    out["canDiceRoll"] = canDiceRoll;
    out["diceMaxRoll"] = diceMaxRoll;
    out["rolling"] = rolling_;
}

// ---------------------------------------------------------------- the parts of the die

SceneObject* RollingDice::Child(size_t i) const {
    return gameObject().GetChild(i);
}

Button* RollingDice::DieButton() const {
    return gameObject().GetComponent<Button>();
}

Button* RollingDice::HolderButton() const {
    SceneObject* holder = Child(0);
    return holder ? holder->GetComponent<Button>() : nullptr;
}

void RollingDice::SetButtonsInteractable(bool on) {
    if (Button* b = DieButton()) b->interactable = on;
    if (Button* b = HolderButton()) b->interactable = on;
}

void RollingDice::ShowFace(int n) {
    numberGot = n;
    if (numberedSpriteHolder && n >= 1 && n <= 6)
        numberedSpriteHolder->sprite = numberedSprites[static_cast<size_t>(n - 1)];
}

void RollingDice::SetRollingAnimation(bool on) {
    rolling_ = on;
    if (!animator) return;
    if (on) {
        // The face spins where the player looks, also when the holder was idle and hidden.
        animator->gameObject().SetActive(true);
        animator->SetEnabled(true);
        animator->Play(animator->defaultState);
    } else {
        animator->Stop();
        animator->SetEnabled(false);
        animator->gameObject().SetLocalRotation(0);
        animator->gameObject().SetLocalScale(1.0f);
    }
}

std::vector<PlayerPiece*> RollingDice::PiecesOfSeat(int seat) const {
    std::vector<PlayerPiece*> out;
    if (seat < 0 || seat > 3) return out;
    for (int i = 0; i < 4; ++i)
        if (PlayerPiece* p = playerPieces[static_cast<size_t>(seat * 4 + i)].get()) out.push_back(p);
    return out;
}

// ---------------------------------------------------------------- the local player's roll

int RollingDice::DrawNumber() {
    return match_rules::RollDie(GameManager::DiceSource());
}

bool RollingDice::SeatPawnsStill(int seat) const {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return true;
    for (PlayerPiece* p : PresentPieces(gm->GetPiecesForTurn(seat)))
        if (!p->IsStill()) return false;
    return true;
}

bool RollingDice::MayTakeTap() const {
    GameManager* gm = GameManager::gm.get();
    if (!gm || GameManager::gameEnd) return false;
    // A seat's own die rolls only on that seat's turn; the shared die of the offline board
    // rolls for whoever is on turn. Either way only for a person at this device: a bot's roll
    // is the bot's, and a tap on its die is nobody's extra roll.
    const int own = SeatOfDie();
    const bool shared = own < 0 || gm->rollingDiceMultiPlay[static_cast<size_t>(own)].get() != this;
    const int seat = shared ? gm->currentTurnIndex : own;
    return seat == gm->currentTurnIndex && GameManager::IsLocalHumanSeat(seat);
}

void RollingDice::RollDice() {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    // Only for the seat on turn, from a person at this device.
    if (!MayTakeTap()) {
        Log::Info(match_log::Format("[DICE] {0}: tap ignored, not a local player's turn on this die.",
                                    gameObject().name));
        return;
    }

    // Mania takes the next queued number instead of a roll.
    if ((isManiaQueueMode || GameManager::isMania) && forcedDiceNumber == 0) {
        Log::Info("[MANIA] RollDice clicked - redirecting to HandleNextButtonClick.");
        HandleNextButtonClick();
        return;
    }

    // A die that may be given a number unlocks for the seat on turn, but never in the middle
    // of a roll, an offer or a walk, so one turn never gets two rolls.
    if (GameManager::isAdvancedDice && !canDiceRoll) {
        const int localSeat = GameManager::LocalSeat();
        if (GameManager::onlineMultiPlay && (localSeat < 0 || localSeat != gm->currentTurnIndex)) {
            Log::Info("[DICE CONTROL] Forced roll BLOCKED \u2014 it's NOT our turn! Ignoring.");
            return;
        }
        bool busy = rolling_;
        for (PlayerPiece* p : PresentPieces(gm->GetPiecesForTurn(gm->currentTurnIndex)))
            busy = busy || p->moveNow || !p->Area() || !p->Area()->enabled();
        if (!busy) canDiceRoll = true;
    }

    // One roll at a time.
    if (!canDiceRoll) {
        Log::Warning(
            "RollDice ignored because canDiceRoll is FALSE. Waiting for turn or current roll to finish.");
        return;
    }

    // The roll begins; the turn timer stops while the die rolls.
    gm->stopCountdown();
    canDiceRoll = false;
    PlayMatchSound(MatchSound::Dice, true);

    IMatchLink* link = IMatchLink::Current();
    const bool open = link && link->IsOpen();
    // Advanced dice: the chosen number, or a uniform one when none was chosen.
    if (GameManager::isAdvancedDice) {
        const int n = forcedDiceNumber > 0 ? forcedDiceNumber : DrawNumber();
        forcedDiceNumber = 0;
        if (GameManager::isMania && !CountManiaChosenNumber(n)) return;
        if (GameManager::playingWithBots || !open)
            StartRoutine(ForcedRoll(n));
        else
            link->EmitEvent("roll-dice-forced,diceNumber:" + std::to_string(n));
        return;
    }

    // Against real players the server rolls.
    if (!GameManager::playingWithBots && open) {
        Log::Info("Emitting roll-dice event to server...");
        link->EmitEvent("roll-dice");
        return;
    }

    // Otherwise the device rolls.
    Log::Info("Rolling dice for bot/local play (Fallback)...");
    StartRoutine(rollDiceAnim());
}

Routine RollingDice::rollDiceAnim() {
    GameManager* gm = GameManager::gm.get();
    if (!gm) co_return;
    // The die spins and takes no more taps.
    const int turn = gm->currentTurnIndex;
    gm->handyAnimationTurnOnOff(false);
    canDiceRoll = false;
    if (GameManager::playingWithBots) {
        SetButtonsInteractable(false);
        if (GameManager::onlineMultiPlay)
            if (SceneObject* marker = Child(1)) marker->SetActive(false);
    } else if (Button* b = DieButton()) {
        b->colors.disabledColor = Color(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1);
        b->interactable = false;
    }
    SetRollingAnimation(true);

    // Half a second later it lands, if the turn is still this one; a pawn of the seat that
    //      is still being sent home gets there first, so that it can be offered from home.
    co_await Wait(0.5);
    co_await WaitUntil([this, turn] { return SeatPawnsStill(turn); });
    gm = GameManager::gm.get();
    if (!gm) co_return;
    SetRollingAnimation(false);
    gameObject().SetLocalScale(1.0f);
    if (SceneObject* holder = Child(0)) holder->SetActive(true);
    if (gm->currentTurnIndex != turn) co_return;

    // The number: the Mania queue's next one, or uniform 1 to 6 for every seat.
    int n = 0;
    if (isManiaQueueMode && GameManager::isMania) {
        n = ConsumeNextDice();
        Log::Info(match_log::Format("Mania Mode: Using dice from queue: {0}", n));
        if (n == -1) {
            Log::Info("Queue exhausted - game ending");
            co_return;
        }
    } else {
        n = DrawNumber();
    }

    // Show it and offer the pawns.
    ShowFace(n);
    gm->numOfStepsToMove = n;
    const PieceArray* pieces = gm->GetPiecesForTurn(gm->currentTurnIndex);
    std::vector<PlayerPiece*> movable;
    if (!pieces)
        Log::Warning(
            match_log::Format("[rollDiceAnim] No pieces found for TurnIndex {0}!", gm->currentTurnIndex));
    else
        movable = OfferMovablePieces(PresentPieces(pieces), n);
    // A single movable pawn on the route moves by itself; one at home waits for its tap, and
    // the turn timer goes on while the player chooses.
    if (movable.size() == 1 && !movable[0]->inHome)
        movable[0]->MakeMove("RollingDice.rollDiceAnim");
    else if (!movable.empty())
        gm->ResetCountDown(false);

    // Nothing to move: the turn passes after a moment.
    if (movable.empty()) {
        co_await Wait(0.8);
        PassTurnAfterEmptyRoll();
    }
}

Routine RollingDice::ForcedRoll(int number) {
    GameManager* gm = GameManager::gm.get();
    if (!gm) co_return;
    Log::Info(match_log::Format("[DICE CONTROL] Executing forced roll animation for number: {0}", number));
    const int turn = gm->currentTurnIndex;
    gm->handyAnimationTurnOnOff(false);
    canDiceRoll = false;
    SetRollingAnimation(true);
    co_await Wait(0.9);
    co_await WaitUntil([this, turn] { return SeatPawnsStill(turn); });
    gm = GameManager::gm.get();
    if (!gm) co_return;
    SetRollingAnimation(false);
    if (gm->currentTurnIndex != turn) {
        Log::Info("[DICE CONTROL] Turn changed during animation. Aborting.");
        co_return;
    }
    ShowFace(number);
    gm->numOfStepsToMove = number;
    std::vector<PlayerPiece*> movable = OfferMovablePieces(PiecesOfSeat(gm->currentTurnIndex), number);
    if (movable.size() == 1 && !GameManager::onlineMultiPlay)
        movable[0]->MakeMove("RollingDice.ForcedRoll");
    else if (!movable.empty())
        gm->ResetCountDown(false);
    if (movable.empty()) {
        co_await Wait(0.8);
        PassTurnAfterEmptyRoll();
    }
}

void RollingDice::PassTurnAfterEmptyRoll() {
    GameManager* gm = GameManager::gm.get();
    if (!gm) return;
    if (!GameManager::AgainstRealPlayers()) {
        gm->changeTurn();
        return;
    }
    SetDefaultImageDice();
    if (IMatchLink* link = IMatchLink::Current()) link->EmitSkipTurn();
}

std::vector<PlayerPiece*> RollingDice::OfferMovablePieces(const std::vector<PlayerPiece*>& pieces, int n,
                                                          bool showMarker) {
    std::vector<PlayerPiece*> movable;
    GameManager* gm = GameManager::gm.get();
    if (n == 6) ++diceMaxRoll;
    if (!gm || pieces.empty()) return movable;
    // The rules say which pawns the number lets move (none on the turn's third six); the board
    // offers those that are shown and stand still.
    const int seat = pieces.front()->myTurnIndex;
    for (const int pawn : match_rules::MovablePawns(gm->state, seat, n)) {
        PlayerPiece* p = gm->PieceAt(seat, pawn);
        if (!p || std::find(pieces.begin(), pieces.end(), p) == pieces.end()) continue;
        if (!p->gameObject().activeInHierarchy() || !p->IsStill()) continue;
        p->Offer(showMarker);
        movable.push_back(p);
    }
    return movable;
}

// ---------------------------------------------------------------- looks between rolls

void RollingDice::canTurnAgain() {
    Log::Info(match_log::Format("canTurnAgain called on {0}. playingWithBots: {1}, onlineMultiPlay: {2}",
                                gameObject().name, GameManager::playingWithBots,
                                GameManager::onlineMultiPlay));
    canDiceRoll = true;
    GameManager* gm = GameManager::gm.get();
    if (gm) gm->handyAnimationTurnOnOff(true);
    SetButtonsInteractable(true);
    if (!GameManager::onlineMultiPlay) return;
    if (gm) gm->ResetCountDown(true);
    if (SceneObject* marker = Child(1)) marker->SetActive(true);
    if (auto* img = gameObject().GetComponent<Image>(); img && OriginalSprite) img->sprite = OriginalSprite;
    if (SceneObject* holder = Child(0)) holder->SetActive(true);
}

void RollingDice::SetDefaultImageDice() {
    if (isShowingOpponentResult) {
        Log::Info("[DICE] SetDefaultImageDice SKIPPED \u2014 opponent result is being shown on " +
                  gameObject().name);
        return;
    }
    if (auto* img = gameObject().GetComponent<Image>(); img && defaultImage) img->sprite = defaultImage;
    if (SceneObject* holder = Child(0)) holder->SetActive(false);
}

void RollingDice::SetOriginalSprite() {
    if (GameManager::onlineMultiPlay && numberedSpriteHolder && defaultDiceSprite)
        numberedSpriteHolder->sprite = defaultDiceSprite;
}

void RollingDice::TurnMiss() {
    if (!GameManager::onlineMultiPlay) return;
    canDiceRoll = false;
    SetButtonsInteractable(false);
    if (SceneObject* marker = Child(1)) marker->SetActive(false);
}
