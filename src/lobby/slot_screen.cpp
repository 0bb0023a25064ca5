/*
 * Lists the tables of one game type and runs the wait after the player joins one. SetGameType
 * shows a recent cached list at once and refreshes it in the background; otherwise FetchSlots
 * clears the rows and loads a new list. BuildRows turns currentSlots into rows and ties their taps
 * to SelectSlot and CancelSlot. SelectSlot sets activeWaitingSlotId, and MatchmakingLoop repeats
 * the join while that id is set, so clearing it through ResetWaitingState is how a cancel, a match
 * or a failed send ends the wait.
 */
#include "lobby/slot_screen.h"

#include <cmath>

#include "backend/api_definitions.h"
#include "backend/network_manager.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "lobby/drag_scroll.h"
#include "lobby/lobby_text.h"
#include "lobby/match_confirmation_screen.h"
#include "lobby/slot_item.h"
#include "online/socket_manager.h"
#include "shell/ui_manager.h"

using engine::Log;
using engine::Prefs;

namespace Ruvi::UI {

namespace {

// Tags the rows that BuildRows makes, so ExistingRows can tell them from other children of the
// container, such as a template kept there.
constexpr const char* CLONE_MARK = "(Clone)";

// Must agree with the rule in PlayerFindingScreen::SearchRoutine: a '4' anywhere in the name gives
// four seats, otherwise two.
int PlayerCountFor(const std::string& gameType) {
    return gameType.find('4') != std::string::npos ? 4 : 2;
}

std::string SlotsBody(const std::string& gameType) {
    return engine::DumpJson(engine::Json{{"gameMode", gameType}});
}

} // namespace

// Drops cached lists, dice marks and the waiting table, but leaves rows, routines and saved
// preferences alone. With the waiting id empty, a running MatchmakingLoop leaves at its next
// check.
void SlotScreen::ResetShared() {
    activeWaitingSlotId.clear();
    activeWaitingSlot.reset();
    slotCache.clear();
    cacheTimestamps.clear();
    advancedDiceSlots.clear();
}

// ---- showing and hiding

void SlotScreen::OnEnable() {
    // OnDisable removes these by position, so the order here and the count of five there must
    // change together with the list.
    subscriptions = {
        SocketManager::OnSlotCountsUpdated.AddListener(
            [this](const engine::Json& d) { HandleSlotCounts(d); }),
        SocketManager::OnMatchFound.AddListener([this](const engine::Json& d) { HandleMatchFound(d); }),
        SocketManager::OnMatchmakingCancelled.AddListener(
            [this](const std::string& m) { HandleMatchmakingCancelled(m); }),
        SocketManager::OnWaitingForPlayer.AddListener(
            [this](const std::string& r) { HandleWaitingForPlayer(r); }),
        SocketManager::OnRejoinAvailable.AddListener([this] { RefreshRejoinState(); }),
    };
    StopRoutine(periodicRefreshRoutine);
    periodicRefreshRoutine = StartRoutine(RefreshLoop());
    // A wait left over from an earlier visit is forgotten here; nothing goes to the server.
    ResetWaitingState();
}

void SlotScreen::OnDisable() {
    StopRoutine(retryRoutine);
    StopRoutine(matchmakingRetryRoutine);
    StopRoutine(periodicRefreshRoutine);
    // The vector is empty when there was no OnEnable before or the listeners are already gone, and
    // indexing it then would be out of range.
    if (subscriptions.size() == 5) {
        SocketManager::OnSlotCountsUpdated.RemoveListener(subscriptions[0]);
        SocketManager::OnMatchFound.RemoveListener(subscriptions[1]);
        SocketManager::OnMatchmakingCancelled.RemoveListener(subscriptions[2]);
        SocketManager::OnWaitingForPlayer.RemoveListener(subscriptions[3]);
        SocketManager::OnRejoinAvailable.RemoveListener(subscriptions[4]);
    }
    subscriptions.clear();
}

void SlotScreen::Start() {
    if (backButton) backButton->onClick.AddListener([this] { OnBack(); });
}

// ---- listing

void SlotScreen::SetGameType(const std::string& gameType) {
    // Set before anything else, because the cache functions and both requests read the game type
    // from this field.
    currentGameType = gameType;
    if (gameTitleText) gameTitleText->text = gameType + " - Select Slot";
    if (auto* scroll = gameObject().GetComponentInChildren<DragScroll>(true)) scroll->ScrollToTop();
    if (IsCacheValid(gameType)) {
        Log::Info("[SlotScreen] Cache HIT for '" + gameType + "' — showing cached slots instantly");
        ShowCachedSlots();
        // The cached list may be almost CACHE_EXPIRY_SECONDS old, so a request follows at once to
        // correct it.
        BackgroundRefresh();
        return;
    }
    Log::Info("[SlotScreen] Cache MISS for '" + gameType + "' — fetching from server");
    FetchSlots();
}

// A hit needs a stored list that isn't empty, a time stamp, and an age below CACHE_EXPIRY_SECONDS.
// An empty list counts as a miss and is fetched again.
bool SlotScreen::IsCacheValid(const std::string& gameType) const {
    auto list = slotCache.find(gameType);
    auto stamp = cacheTimestamps.find(gameType);
    if (list == slotCache.end() || list->second.empty() || stamp == cacheTimestamps.end()) return false;
    return engine::Time::realtimeSinceStartup() - stamp->second < CACHE_EXPIRY_SECONDS;
}

void SlotScreen::WriteCache(const std::vector<Slot>& slots) {
    slotCache[currentGameType] = slots;
    cacheTimestamps[currentGameType] = engine::Time::realtimeSinceStartup();
    Log::Info("[SlotScreen] Cache UPDATED for '" + currentGameType + "' — " + std::to_string(slots.size()) +
              " slots cached");
}

// Call it after IsCacheValid: the lookup with [] would add an empty list for an unknown game type.
void SlotScreen::ShowCachedSlots() {
    if (loadingIndicator) loadingIndicator->SetActive(false);
    if (errorText) errorText->gameObject().SetActive(false);
    // A retry countdown still running would end in FetchSlots and clear the rows shown here.
    StopRoutine(retryRoutine);
    currentSlots = slotCache[currentGameType];
    BuildRows();
}

// Reads the dice flag from the raw reply and keeps the ids in advancedDiceSlots. True or a number
// other than 0 sets the mark; false, 0, a missing flag or a text such as "1" removes it. Tables
// not in this reply keep the mark they had. It has to run before BuildRows, which reads the set
// for the badge.
void SlotScreen::NoteAdvancedDice(const std::string& reply) {
    auto tree = engine::ParseJson(reply);
    if (!tree || !tree->is_object()) return;
    auto list = tree->find("slotes");
    if (list == tree->end() || !list->is_array()) return;
    for (const auto& s : *list) {
        if (!s.is_object()) continue;
        engine::JsonRecord r(s, "Slot");
        const engine::Json* flag = r.Member("isAdvancedDice");
        const bool on = flag && ((flag->is_boolean() && flag->get<bool>()) ||
                                 (flag->is_number() && flag->get<double>() != 0));
        const std::string id = r.String("_id");
        if (on)
            advancedDiceSlots.insert(id);
        else
            advancedDiceSlots.erase(id);
    }
}

void SlotScreen::FetchSlots() {
    if (loadingIndicator) loadingIndicator->SetActive(true);
    if (errorText) errorText->gameObject().SetActive(false);
    for (engine::SceneObject* row : ExistingRows())
        gameObject().engine().Destroy(row);
    // The map points into the rows just destroyed, so its entries must go with them.
    activeSlotItems.clear();
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) {
        ShowError("Network not available", false);
        return;
    }
    const std::string gameType = currentGameType;
    StartRoutine(nm->PostRequest(
        APIDefinitions::GET_SLOTS, SlotsBody(gameType),
        [this, gameType](const std::string& reply) {
            Log::Info("[SlotScreen] Raw Response: " + reply);
            if (loadingIndicator) loadingIndicator->SetActive(false);
            auto parsed = engine::ReadRecord<SlotListResponse>(reply, "SlotListResponse");
            if (!parsed) {
                Log::Error("Slot Parse Error: " + parsed.error());
                ShowError("Failed to load slots", true);
                return;
            }
            auto tree = engine::ParseJson(reply);
            // The raw tree tells a missing list from an empty one. Just the log text differs; both
            // lead to a retry.
            const bool hasList = tree->contains("slotes") && (*tree)["slotes"].is_array();
            if (!hasList || parsed->slotes.empty()) {
                Log::Warning(std::string("[SlotScreen] ") +
                             (hasList ? "Empty slots list" : "Failed to parse slotes") + " for " + gameType);
                ShowError("Finding active slots...", true);
                return;
            }
            Log::Info("[SlotScreen] Successfully parsed " + std::to_string(parsed->slotes.size()) +
                      " slots.");
            NoteAdvancedDice(reply);
            currentSlots = parsed->slotes;
            WriteCache(currentSlots);
            BuildRows();
            // Ends a countdown left from an earlier failure, which would otherwise call FetchSlots
            // and wipe the new rows.
            StopRoutine(retryRoutine);
        },
        [this](const std::string& error) {
            Log::Error("Slot Fetch Error: " + error);
            ShowError("Connection issue. Retrying...", true);
        }));
}

// Unlike FetchSlots, this leaves the rows in place while it waits. A failed request, an unreadable
// reply or an empty list changes nothing on screen.
void SlotScreen::BackgroundRefresh() {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm || currentGameType.empty()) return;
    StartRoutine(nm->PostRequest(
        APIDefinitions::GET_SLOTS, SlotsBody(currentGameType),
        [this](const std::string& reply) {
            Log::Info("[SlotScreen] Background refresh response received");
            auto parsed = engine::ReadRecord<SlotListResponse>(reply, "SlotListResponse");
            if (!parsed) {
                Log::Warning("[SlotScreen] Background refresh parse error (non-critical): " + parsed.error());
                return;
            }
            if (parsed->slotes.empty()) return;
            NoteAdvancedDice(reply);
            if (SlotListsDiffer(parsed->slotes, currentSlots)) {
                Log::Info("[SlotScreen] Background refresh: Data CHANGED — updating UI silently");
                currentSlots = parsed->slotes;
                WriteCache(currentSlots);
                BuildRows();
                return;
            }
            Log::Info("[SlotScreen] Background refresh: Data UNCHANGED — no UI update needed");
            // The list is the same, but writing it again renews the time stamp, so the cache
            // expires counting from this reply.
            WriteCache(currentSlots);
        },
        [](const std::string& error) {
            Log::Warning("[SlotScreen] Background refresh failed (non-critical): " + error);
        }));
}

// Waits first, since SetGameType has its own load. It has no end of its own and runs until
// OnDisable stops it.
engine::Routine SlotScreen::RefreshLoop() {
    while (true) {
        co_await engine::Wait(REFRESH_SECONDS);
        if (gameObject().activeInHierarchy() && !currentGameType.empty()) {
            Log::Info("[SlotScreen] Periodic refresh for: " + currentGameType);
            BackgroundRefresh();
        }
    }
}

// Without autoRetry the loading indicator is hidden and the message stays. With it, the indicator
// is left as it is and RetryCountdown takes over the text.
void SlotScreen::ShowError(const std::string& message, bool autoRetry) {
    if (!autoRetry && loadingIndicator) loadingIndicator->SetActive(false);
    if (errorText) {
        errorText->gameObject().SetActive(true);
        errorText->text = message;
    } else {
        Log::Warning("Slot Error: " + message + " (ErrorText UI missing)");
    }
    if (!autoRetry) return;
    // Restarts the countdown, so repeated failures leave one pending retry and not several.
    StopRoutine(retryRoutine);
    retryRoutine = StartRoutine(RetryCountdown());
}

// Rounds up, so with 3 seconds left it shows 3s, 2s, 1s and then fetches. If the error text is
// hidden meanwhile, the countdown goes on without writing.
engine::Routine SlotScreen::RetryCountdown() {
    double remaining = RETRY_SECONDS;
    while (remaining > 0) {
        if (errorText && errorText->gameObject().activeInHierarchy())
            errorText->text =
                "Retrying in " + std::to_string(static_cast<int>(std::ceil(remaining))) + "s...";
        co_await engine::Wait(1.0);
        remaining -= 1;
    }
    FetchSlots();
}

// ---- rows

std::vector<engine::SceneObject*> SlotScreen::ExistingRows() const {
    std::vector<engine::SceneObject*> rows;
    if (!slotsContainer) return rows;
    // Rows already marked for destruction may still be in the container after FetchSlots, and
    // reusing one would lose it. The result keeps the container's order, which BuildRows uses to
    // match rows to tables.
    for (const auto& child : slotsContainer->Children())
        if (child->name.find(CLONE_MARK) != std::string::npos && !child->IsDestroyPending())
            rows.push_back(child.get());
    return rows;
}

// Matches rows to tables by index and makes or destroys just the difference. With 3 rows and 5
// tables, rows 0 to 2 are reused and two are made; with 3 rows and 2 tables, the row at index 2 is
// destroyed.
void SlotScreen::BuildRows() {
    if (!slotItemTemplate || !slotsContainer) {
        Log::Error("[SlotScreen] Slot row template or container missing; no rows built");
        return;
    }
    engine::Engine& e = gameObject().engine();
    std::vector<engine::SceneObject*> rows = ExistingRows();
    // A reused row may now show another table, so the id lookup is built anew.
    activeSlotItems.clear();
    for (size_t i = 0; i < currentSlots.size(); ++i) {
        const Slot& slot = currentSlots[i];
        engine::SceneObject* row = i < rows.size() ? rows[i] : nullptr;
        if (!row) {
            row = e.Instantiate(slotItemTemplate.get(), slotsContainer.get());
            row->name = slotItemTemplate->name + CLONE_MARK;
            row->SetLocalScale(1.0f);
            if (auto* rt = row->rectTransform()) rt->anchoredPosition = {0, 0};
            // Shows the row even if the template it was copied from is inactive.
            row->SetActive(true);
        }
        auto* item = row->GetComponent<SlotItem>();
        if (!item) {
            Log::Error("[SlotScreen] Row " + row->name + " has no SlotItem");
            continue;
        }
        item->Setup(
            slot, [this](const Slot& s) { SelectSlot(s); }, [this](const Slot& s) { CancelSlot(s); },
            advancedDiceSlots.count(slot._id) != 0);
        // A table without an id still gets a row, but count, waiting and rejoin updates find rows
        // through this map and won't reach it.
        if (!slot._id.empty()) activeSlotItems[slot._id] = item;
    }
    for (size_t i = currentSlots.size(); i < rows.size(); ++i)
        e.Destroy(rows[i]);
    if (auto* layout = slotsContainer->GetComponent<engine::VerticalLayoutGroup>()) layout->Rebuild();
}

// ---- joining and waiting

void SlotScreen::SelectSlot(const Slot& slot) {
    // One wait at a time: activeWaitingSlotId holds a single table, so a second join is refused
    // until the first wait ends.
    if (!activeWaitingSlotId.empty()) {
        ShowError("Pehle se ek game ka wait ho raha hai. Cancel karo pehle.", false);
        return;
    }
    // Comes before the balance check, so a low balance doesn't keep the player out of a match
    // already running.
    if (!SocketManager::ActiveRejoinSlotId.empty() && SocketManager::ActiveRejoinSlotId == slot._id) {
        Log::Info("[SlotScreen] User clicked REJOIN for slot: " + slot._id + ". Rejoining game...");
        // The result screen reads the fee of the match it ends, also after a rejoin.
        Prefs::SetString("selectedSlotId", slot._id);
        Prefs::SetFloat("selectedEntryFee", slot.entryFee);
        Prefs::Save();
        if (SocketManager* sm = SocketManager::Instance()) (void)sm->RejoinGame();
        return;
    }
    float balance = Prefs::GetFloat("UserCoins");
    // Written as a negation so that NaN takes the fallback as well as zero and negative values.
    // With UserCoins 0, UserAmount 30 and UserDepositAmount 20 the balance is 50, and a fee of
    // exactly 50 passes.
    if (!(balance > 0)) balance = Prefs::GetFloat("UserAmount") + Prefs::GetFloat("UserDepositAmount");
    if (balance < slot.entryFee) {
        Log::Warning("Insufficient balance to join slot. Balance: " + MoneyText(balance) +
                     ", Fee: " + MoneyText(slot.entryFee));
        ShowError("Insufficient balance! Required: ₹" + MoneyText(slot.entryFee), false);
        return;
    }
    Log::Info("[SlotScreen] Joining slot: " + slot._id + " for game: " + currentGameType);
    Prefs::SetString("selectedSlotId", slot._id);
    // SlotItem::Setup compares this saved id with its own table, so a row rebuilt during the wait
    // shows CANCEL again.
    Prefs::SetString("ActiveWaitingSlotId", slot._id);
    Prefs::SetFloat("selectedEntryFee", slot.entryFee);
    Prefs::Save();
    // Must be set before MatchmakingLoop starts, because the loop runs just while this id is not
    // empty.
    activeWaitingSlotId = slot._id;
    activeWaitingSlot = slot;
    if (auto it = activeSlotItems.find(slot._id); it != activeSlotItems.end() && it->second)
        it->second->SetWaitingState(true);
    StopRoutine(matchmakingRetryRoutine);
    matchmakingRetryRoutine = StartRoutine(MatchmakingLoop(slot));
}

// Takes the table by value, since the routine outlives the row callback's reference and BuildRows
// may replace the list meanwhile.
engine::Routine SlotScreen::MatchmakingLoop(Slot slot) {
    const int playerCount = PlayerCountFor(currentGameType);
    while (!activeWaitingSlotId.empty()) {
        Log::Info("[SlotScreen] Starting matchmaking attempt for slot: " + slot._id);
        SocketManager* sm = SocketManager::Instance();
        if (!sm) {
            Log::Error("[SlotScreen] SocketManager instance not found!");
            co_return;
        }
        // Awaited, unlike in PlayerFindingScreen: false means the join was not sent, and the wait
        // ends at once instead of running out.
        const bool sent = co_await sm->JoinGame(slot._id, playerCount, currentGameType);
        if (!sent) {
            Log::Error("[SlotScreen] JoinGame failed to send! Socket error or missing PlayerId.");
            ShowError("Join failed. Check connection.", false);
            ResetWaitingState();
            co_return;
        }
        double waited = 0;
        // Checked each frame, so a cleared id ends the wait on the next one. If the time runs out
        // with the id still set, the outer loop joins again.
        while (waited < MATCHMAKING_TIMEOUT_SECONDS && !activeWaitingSlotId.empty()) {
            co_await engine::NextFrame();
            waited += engine::Time::deltaTime();
        }
        if (!activeWaitingSlotId.empty())
            Log::Info("[SlotScreen] Matchmaking timeout (60s). Retrying automatically...");
    }
}

// The table is used just for the log, as the cancel message carries no id. Local state is reset
// without waiting for an answer; if the server then reports the cancel, the same reset runs again
// on empty state.
void SlotScreen::CancelSlot(const Slot& slot) {
    Log::Info("[SlotScreen] Cancel matchmaking for slot: " + slot._id);
    if (SocketManager* sm = SocketManager::Instance()) sm->EmitCancelMatchmaking();
    ResetWaitingState();
}

void SlotScreen::ResetWaitingState() {
    // The row is found through the id, so its button has to be reset before the id is cleared.
    // With no wait active this step is skipped and the rest still clears the saved id.
    if (!activeWaitingSlotId.empty())
        if (auto it = activeSlotItems.find(activeWaitingSlotId); it != activeSlotItems.end() && it->second)
            it->second->SetWaitingState(false);
    activeWaitingSlotId.clear();
    activeWaitingSlot.reset();
    StopRoutine(matchmakingRetryRoutine);
    Prefs::SetString("ActiveWaitingSlotId", "");
    Prefs::Save();
}

void SlotScreen::OnBack() {
    if (!activeWaitingSlotId.empty()) {
        Log::Info("[SlotScreen] Back clicked while waiting — cancelling matchmaking automatically.");
        // Stands in when the id is known but the full table isn't; CancelSlot reads no more than
        // the id.
        Slot waiting;
        waiting._id = activeWaitingSlotId;
        CancelSlot(activeWaitingSlot ? *activeWaitingSlot : waiting);
    }
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowHome();
}

// ---- game-server events

void SlotScreen::HandleSlotCounts(const engine::Json& data) {
    if (!data.is_object() || data.value("event", std::string()) != "slot-counts-updated") return;
    auto counts = data.find("counts");
    if (counts == data.end() || !counts->is_object()) return;
    for (const auto& [id, value] : counts->items()) {
        auto row = activeSlotItems.find(id);
        // Ids without a row in the current list and values that aren't numbers are skipped, and
        // the other counts still apply.
        if (row == activeSlotItems.end() || !row->second || !value.is_number()) continue;
        const int n = value.get<int>();
        for (Slot& slot : currentSlots) {
            if (slot._id != id) continue;
            // The stored list changes along with the row, because BuildRows fills rows from it and
            // would otherwise bring the old count back. A count of 1 for a two-seat table shows as
            // 1/2.
            slot.currentPlayers = n;
            row->second->UpdatePlayerCount(n, slot.player);
            break;
        }
    }
}

void SlotScreen::HandleMatchFound(const engine::Json& data) {
    Log::Info("[SlotScreen] ✅ Match Found / Game Starting! Resetting slot state.");
    // Read before ResetWaitingState, which empties activeWaitingSlot. With no table held, the fee
    // saved by SelectSlot is used.
    const float slotFee =
        activeWaitingSlot ? activeWaitingSlot->entryFee : Prefs::GetFloat("selectedEntryFee");
    ResetWaitingState();
    // The server asks each player to confirm: open the round, as the waiting screen does.
    const MatchOffer offer = ReadMatchOffer(data, Prefs::GetString("PlayerId"));
    // Has to be in place before the confirmation screen opens. The fee named in the offer wins; if
    // there is none, a table fee of 50 is shown as 50.
    MatchConfirmationScreen::pendingOffer = offer;
    if (UIManager* ui = UIManager::Instance.get())
        ui->ShowMatchConfirmation(offer.opponentName, offer.entryFee.value_or(slotFee));
}

void SlotScreen::HandleMatchmakingCancelled(const std::string& message) {
    Log::Info("[SlotScreen] Matchmaking cancelled by server: " + message);
    ResetWaitingState();
}

void SlotScreen::HandleWaitingForPlayer(const std::string& roomId) {
    Log::Info("[SlotScreen] Waiting in room: " + roomId);
}

// Can just switch the rejoin look on. An empty id returns early, and the look goes away when Setup
// next compares the ids.
void SlotScreen::RefreshRejoinState() {
    const std::string id = SocketManager::ActiveRejoinSlotId;
    if (id.empty()) return;
    Log::Info("[SlotScreen] RefreshRejoinState triggered for slot: " + id);
    if (auto it = activeSlotItems.find(id); it != activeSlotItems.end() && it->second)
        it->second->SetRejoinState(true);
}

} // namespace Ruvi::UI
