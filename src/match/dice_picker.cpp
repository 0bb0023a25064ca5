// The dice picker: a seat that may choose its numbers (advanced dice) picks one of six faces,
// on its own turn only, and the die rolls that number. The panel shows for such a seat on the
// device that plays it.
#include "engine/io/log.h"
#include "match/game_manager.h"
#include "match/match_link.h"
#include "match/match_log.h"
#include "match/rolling_dice.h"

#include <algorithm>

using namespace engine;

void RollingDice::SetupDicePickerUI() {
    // A board without a picker.
    if (!dicePickerPanel) {
        Log::Info("[DICE CONTROL] DicePickerPanel not assigned, skipping setup.");
        return;
    }
    GameManager* gm = GameManager::gm.get();
    // Whether this die's seat may pick.
    const int seat = SeatOfDie();
    const bool mayPick = seat >= 0 && GameManager::playerAdvancedDice[static_cast<size_t>(seat)] == 1;
    // Whose turn it is.
    bool myTurn = false;
    IMatchLink* link = IMatchLink::Current();
    if (GameManager::onlineMultiPlay && link && !link->MySocketId().empty()) {
        const int own = std::max(0, GameManager::LocalSeat());
        myTurn = gm && seat == gm->currentTurnIndex && seat == own;
        if (seat != own) {
            if (mayPick) dicePickerPanel->SetActive(false);
            return;
        }
    } else {
        myTurn = gm && seat == gm->currentTurnIndex;
    }
    // The panel shows exactly for a seat that may pick.
    dicePickerPanel->SetActive(mayPick);
    if (!mayPick) return;

    // The faces, found once.
    if (dicePickerImages.empty()) {
        SceneObject* root = dicePickerPanel->Find("Content");
        if (!root) root = dicePickerPanel->Find("Grid");
        if (!root) root = dicePickerPanel.get();
        std::vector<SceneObject*> stack{root};
        while (!stack.empty() && dicePickerImages.size() < 6) {
            SceneObject* o = stack.back();
            stack.pop_back();
            for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
                stack.push_back(it->get());
            if (o == root || o == dicePickerPanel.get()) continue;
            const std::string& n = o->name;
            if (n.find("NextDice") != std::string::npos || n.find("Preview") != std::string::npos ||
                n.find("Label") != std::string::npos || n.find("Bg") != std::string::npos)
                continue;
            auto* img = o->GetComponent<Image>();
            if (img && img->sprite) dicePickerImages.emplace_back(img);
        }
    }

    // Each face rolls its number, on this seat's turn only.
    for (size_t k = 0; k < dicePickerImages.size(); ++k) {
        Image* img = dicePickerImages[k].get();
        if (!img) continue;
        img->sprite = numberedSprites[k];
        auto* button = img->gameObject().GetComponent<Button>();
        if (!button) button = img->gameObject().AddComponent<Button>();
        button->interactable = myTurn;
        img->color.a = myTurn ? 1.0f : 0.4f;
        img->gameObject().SetLocalScale(1.0f);
        button->onClick.RemoveAllListeners();
        if (!myTurn) continue;
        Ref<RollingDice> self(this);
        const int face = static_cast<int>(k) + 1;
        const std::string name = gameObject().name;
        button->onClick.AddListener([self, face, name] {
            Log::Info(match_log::Format("\U0001F3AF [DICE CONTROL] {0} button {1} clicked!", name, face));
            if (self) self->SetForcedDice(face);
        });
    }
}

void RollingDice::SetForcedDice(int diceNumber) {
    if (diceNumber < 1 || diceNumber > 6) return;
    forcedDiceNumber = diceNumber;
    Log::Info(
        match_log::Format("\U0001F3AF [DICE CONTROL] {0} Dice set to: {1}", gameObject().name, diceNumber));
    for (size_t k = 0; k < dicePickerImages.size(); ++k) {
        Image* img = dicePickerImages[k].get();
        if (!img) continue;
        const bool chosen = static_cast<int>(k) + 1 == diceNumber;
        img->color.a = chosen ? 1.0f : 0.4f;
        img->gameObject().SetLocalScale(chosen ? 1.2f : 1.0f);
    }
    RollDice();
}

void GameManager::RefreshDiceControlUI() {
    if (onlineMultiPlay) {
        const int own = LocalSeat();
        RollingDice* die = own >= 0 && rollingDiceMultiPlay[static_cast<size_t>(own)]
                               ? rollingDiceMultiPlay[static_cast<size_t>(own)].get()
                               : rollingDiceMultiPlay[0].get();
        if (die) die->SetupDicePickerUI();
        return;
    }
    // Offline the shared die is the one that rolls; the seats' own dice are not on the board.
    if (rollingDice) rollingDice->SetupDicePickerUI();
}
