/*
 * Keeps one navigator alive across scenes and has it show one home-scene panel at a time. A show
 * request first makes sure the home scene is active, then fills the empty panel fields by
 * searching the scene, and ends in SwitchToPanel, which hides the other known panels. Screens that
 * need arguments get them after the switch, through the interfaces in screen_links.h. When the
 * home scene has to be loaded first, the request ends there and the scene-loaded listener opens
 * the home panel.
 */
#include "shell/ui_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/rect_transform.h"
#include "engine/io/log.h"
#include "engine/ui/ui.h"
#include "match_screen/sound_manager.h"
#include "shell/feel.h"
#include "shell/screen_links.h"

using engine::Log;
using engine::SceneObject;

namespace Ruvi::UI {

engine::Ref<UIManager> UIManager::Instance;

namespace {

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The cast matters too: tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The screen class each base name falls back to when no object is named after it.
const char* ScreenClassFor(const std::string& baseName) {
    static const std::pair<const char*, const char*> TABLE[] = {
        {"GameHistory", "GameHistoryScreen"},
        {"TransactionHistory", "TransactionHistoryScreen"},
        {"HelpSupport", "SupportScreen"},
        {"Support", "SupportScreen"},
        {"EditProfile", "EditProfileScreen"},
        {"AddMoney", "AddMoneyScreen"},
        {"Withdrawal", "WithdrawalScreen"},
        {"Wallet", "WalletScreen"},
        {"Profile", "ProfileScreen"},
        {"Home", "HomeScreen"},
        {"Slot", "SlotScreen"},
        {"PlayerFinding", "PlayerFindingScreen"},
    };
    for (const auto& [base, cls] : TABLE)
        if (baseName == base) return cls;
    // No fallback class, as for "Refer" or "Withwral"; Discover then relies on names alone.
    return nullptr;
}

} // namespace

void UIManager::Awake() {
    // A second navigator destroys its own object and returns before it registers a listener. An
    // instance already pending destruction does not count, so its successor can take over.
    if (Instance && Instance.get() != this && !Instance->IsDestroyPending()) {
        gameObject().engine().Destroy(&gameObject());
        return;
    }
    Instance = this;
    // Detached first, so that the object does not depend on a parent that belongs to the scene.
    gameObject().SetParent(nullptr);
    gameObject().engine().DontDestroyOnLoad(&gameObject());
    if (!gameObject().GetComponent<::SoundManager>()) gameObject().AddComponent<::SoundManager>();
    // The listener captures this, so OnDestroy has to remove it before the object is gone.
    sceneListener = gameObject().engine().AddSceneLoadedListener(
        [this](const std::string& scene) { OnSceneLoaded(scene); });
}

void UIManager::OnDestroy() {
    if (sceneListener) gameObject().engine().RemoveSceneLoadedListener(sceneListener);
    sceneListener = 0;
    // A rejected duplicate also passes through here and must not clear the surviving navigator's
    // reference.
    if (Instance.get() == this) Instance.reset();
}

void UIManager::OnSceneLoaded(const std::string& scene) {
    if (scene != homeSceneName) return;
    engine::Engine& e = gameObject().engine();
    // The home scene may have a "Canvas" of its own; the persistence test below keeps that one
    // visible.
    SceneObject* carried = e.Find("PelmoAuth_Canvas");
    if (!carried) carried = e.Find("Canvas");
    // A sign-in canvas that survived the load would cover the home screen.
    if (carried && carried->IsPersistent()) carried->SetActive(false);
    // Runs after the load because IsPanelRoot accepts objects only while the home scene is active.
    AutoDiscoverPanels();
    if (homePanel) SwitchToPanel(homePanel.get());
}

// ---- scenes

void UIManager::LoadHomeScene() {
    engine::Engine& e = gameObject().engine();
    if (e.ActiveSceneName() != homeSceneName) e.LoadScene(homeSceneName);
}

void UIManager::LoadLoginScene() {
    Log::Info("[UIManager] Loading Login Scene");
    engine::Engine& e = gameObject().engine();
    if (e.ActiveSceneName() != authSceneName) e.LoadScene(authSceneName);
}

// The caller's request is not stored. ShowWallet from the sign-in scene, for example, starts the
// load and ends on the home panel.
bool UIManager::InHomeScene() {
    if (gameObject().engine().ActiveSceneName() == homeSceneName) return true;
    LoadHomeScene();
    return false;
}

// Takes the field by reference because discovery may fill it; a raw pointer read by the caller
// beforehand would still be null.
void UIManager::Show(PanelRef& panel) {
    AutoDiscoverPanels();
    SwitchToPanel(panel.get());
}

// ---- screens

void UIManager::ShowHome() {
    Log::Info("[UIManager] ShowHome called.");
    if (gameObject().engine().ActiveSceneName() != homeSceneName) {
        Log::Info("[UIManager] Home scene not active. Loading: " + homeSceneName);
        LoadHomeScene();
        return;
    }
    Log::Info("[UIManager] Home scene already active. Switching to home panel.");
    Show(homePanel);
}

void UIManager::ShowAuth() {
    LoadLoginScene();
}

void UIManager::ShowWallet() {
    if (InHomeScene()) Show(walletPanel);
}

void UIManager::ShowProfile() {
    if (InHomeScene()) Show(profilePanel);
}

void UIManager::ShowRefer() {
    if (InHomeScene()) Show(referPanel);
}

void UIManager::ShowSlotScreen(const std::string& gameType) {
    if (!InHomeScene()) return;
    Show(slotPanel);
    // If the slot panel was not found, SwitchToPanel has left the earlier panel current, and there
    // is no screen to receive the game type.
    if (!slotPanel || currentActivePanel.get() != slotPanel.get()) return;
    if (auto* screen = slotPanel->GetComponent<ISlotScreenLink>()) screen->SetGameType(gameType);
}

void UIManager::ShowPlayerFinding(const std::string& gameType, const Slot& slot) {
    if (!InHomeScene()) return;
    Show(playerFindingPanel);
    if (!playerFindingPanel || currentActivePanel.get() != playerFindingPanel.get()) return;
    if (auto* screen = playerFindingPanel->GetComponent<IPlayerFindingLink>())
        screen->StartMatchmaking(gameType, slot);
}

void UIManager::ShowMatchConfirmation(const std::string& opponentName, float entryFee) {
    Log::Info("UIManager: ShowMatchConfirmation requested for " + opponentName);
    if (!InHomeScene()) return;
    // Discovery and switch are done separately here instead of through Show, so that a missing
    // panel is reported and the function returns before the pointer is used.
    AutoDiscoverPanels();
    if (!MatchConfirmationPanel) {
        Log::Error("UIManager: MatchConfirmationPanel is NULL! Cannot show confirmation UI.");
        return;
    }
    SwitchToPanel(MatchConfirmationPanel.get());
    if (auto* screen = MatchConfirmationPanel->GetComponent<IMatchConfirmationLink>())
        screen->SetupMatch(opponentName, entryFee);
}

// This and the next four show calls skip InHomeScene, so they do not load a scene. With the field
// unset and another scene active, discovery finds nothing and SwitchToPanel logs the null panel.
void UIManager::ShowGameHistory() {
    Show(gameHistoryPanel);
}
void UIManager::ShowTransactionHistory() {
    Show(transactionHistoryPanel);
}
void UIManager::ShowHelpSupport() {
    Show(helpSupportPanel);
}
void UIManager::ShowEditProfile() {
    Show(editProfilePanel);
}
void UIManager::ShowAddMoney() {
    Show(addMoneyPanel);
}

void UIManager::ShowWithdrawal() {
    Log::Info("[UIManager] ShowWithdrawal requested");
    AutoDiscoverPanels();
    // Discovery has already tried "Withdrawal" and "Withwral". The further spellings use the name
    // search alone, and a hit is stored in the field so later calls skip this step.
    if (!withdrawalPanel) {
        for (const char* name : {"WithdrawalPanel", "WithrawPanel", "WithdrawPanel"})
            if (SceneObject* hit = FindObjectUltimate(name)) {
                withdrawalPanel = hit;
                break;
            }
        if (!withdrawalPanel)
            Log::Error("[UIManager] Withdrawal panel still NULL after exhaustive discovery!");
        else
            Log::Info("[UIManager] Withdrawal panel discovered via typo-tolerant search: " +
                      withdrawalPanel->name);
    }
    // May still be null; SwitchToPanel then logs an error and leaves the current panel on show.
    SwitchToPanel(withdrawalPanel.get());
}

// Returns pointers to the fields themselves, so the list follows later discoveries. A new panel
// field has to be added here as well as in AutoDiscoverPanels, or switching away will not hide it.
// loadingPanel is absent, so a panel switch leaves the loading display as it is.
std::vector<UIManager::PanelRef*> UIManager::KnownPanels() {
    return {&homePanel,
            &walletPanel,
            &profilePanel,
            &referPanel,
            &slotPanel,
            &playerFindingPanel,
            &gameHistoryPanel,
            &transactionHistoryPanel,
            &helpSupportPanel,
            &editProfilePanel,
            &addMoneyPanel,
            &withdrawalPanel,
            &MatchConfirmationPanel};
}

void UIManager::SwitchToPanel(SceneObject* newPanel) {
    // Checked before anything is hidden, so a failed request does not blank the screen.
    if (!newPanel) {
        Log::Error("[UIManager] SwitchToPanel failed: Requested panel is NULL!");
        return;
    }
    Log::Info("[UIManager] SwitchToPanel: Showing " + GetPath(newPanel));
    // The old panels go first, so two known panels are not active together. The new one is skipped
    // and does not get switched off and on when it is already showing.
    for (PanelRef* panel : KnownPanels())
        if (*panel && panel->get() != newPanel) (*panel)->SetActive(false);
    newPanel->SetActive(true);
    currentActivePanel = newPanel;
    UIFeelEnhancer::EnhanceAllButtons(newPanel);
}

void UIManager::AnimatePanelSwitch(SceneObject*, SceneObject* to) {
    SwitchToPanel(to);
}

void UIManager::ShowPanelByName(const std::string&) {
    ShowHome();
}

void UIManager::ShowLoading(const std::string&) {
    if (loadingPanel) loadingPanel->SetActive(true);
}

void UIManager::HideLoading() {
    if (loadingPanel) loadingPanel->SetActive(false);
}

std::string UIManager::GetPath(const SceneObject* obj) {
    return obj ? obj->Path() : "NULL";
}

// ---- discovery

void UIManager::AutoDiscoverPanels() {
    auto fill = [this](PanelRef& field, const char* base) {
        // A field that is already set wins over the search; empty ones are searched for again on
        // each call.
        if (!field) field = Discover(base);
    };
    fill(homePanel, "Home");
    fill(walletPanel, "Wallet");
    fill(profilePanel, "Profile");
    fill(referPanel, "Refer");
    fill(slotPanel, "Slot");
    fill(playerFindingPanel, "PlayerFinding");
    fill(gameHistoryPanel, "GameHistory");
    fill(transactionHistoryPanel, "TransactionHistory");
    fill(helpSupportPanel, "HelpSupport");
    fill(addMoneyPanel, "AddMoney");
    if (!withdrawalPanel) withdrawalPanel = Discover("Withdrawal");
    if (!withdrawalPanel) withdrawalPanel = Discover("Withwral");
    fill(editProfilePanel, "EditProfile");
    // The bare name is enough here: "MatchConfirmationPanel" contains it and is accepted as a
    // partial match.
    if (!MatchConfirmationPanel) MatchConfirmationPanel = FindObjectUltimate("MatchConfirmation");
    if (!MatchConfirmationPanel) MatchConfirmationPanel = FindByComponent("MatchConfirmationScreen");
}

// Goes from the most specific name to the least: "Home" tries "HomePanel", "HomeScreen", "Home",
// then an object carrying a HomeScreen component. Since each step also accepts partial matches,
// "MySlotPanel" is returned before an object named plain "Slot" is looked for.
SceneObject* UIManager::Discover(const std::string& baseName) {
    if (SceneObject* o = FindObjectUltimate(baseName + "Panel")) return o;
    if (SceneObject* o = FindObjectUltimate(baseName + "Screen")) return o;
    if (SceneObject* o = FindObjectUltimate(baseName)) return o;
    if (const char* cls = ScreenClassFor(baseName)) {
        if (SceneObject* o = FindByComponent(cls)) {
            Log::Info("[UIManager] Discovered " + baseName + " panel via Component fallback.");
            return o;
        }
    }
    Log::Warning("[UIManager] Could not discover panel for: " + baseName);
    return nullptr;
}

bool UIManager::IsPanelRoot(const SceneObject& obj) const {
    const engine::Engine& e = gameObject().engine();
    if (e.ActiveSceneName() != homeSceneName || obj.IsPersistent() || obj.IsDestroyPending()) return false;
    const SceneObject* parent = obj.Parent();
    // The parent has to be a root with a canvas: Canvas/HomePanel passes, while
    // Canvas/HomePanel/Header fails because Header's parent has a parent itself.
    if (!parent || parent->Parent() || !parent->canvas()) return false;
    return obj.GetComponent<engine::Selectable>() == nullptr;
}

// The walk runs to the end, so an equal name found late still beats a partial one found early.
// Searching "Wallet" over "WalletBar" and then "wallet" returns "wallet"; within each kind the
// first one visited is kept.
SceneObject* UIManager::FindObjectUltimate(const std::string& name) {
    SceneObject* exact = nullptr;
    SceneObject* partial = nullptr;
    std::vector<std::string> passed;
    gameObject().engine().VisitAll([&](SceneObject& o) {
        if (o.IsPersistent()) return;
        const bool equal = EqualsIgnoringCase(o.name, name);
        const bool contains = !equal && o.name.find(name) != std::string::npos;
        if (!equal && !contains) return;
        if (!IsPanelRoot(o)) {
            // Held back until the walk ends, because a later object may still turn out to be the
            // panel.
            passed.push_back(o.Path());
            return;
        }
        if (equal && !exact) exact = &o;
        if (contains && !partial) partial = &o;
    });
    // Said only when it mattered: a name that found its panel has no need of the rest.
    if (!exact && !partial)
        for (const std::string& path : passed)
            Log::Warning("[UIManager] Passed over " + path + " for " + name +
                         ": not a panel of the home scene");
    if (exact) return exact;
    if (partial) Log::Info("[UIManager] Partial match found for " + name + ": " + partial->name);
    return partial;
}

SceneObject* UIManager::FindByComponent(const std::string& typeName) {
    SceneObject* hit = nullptr;
    gameObject().engine().VisitAll([&](SceneObject& o) {
        // The visitor cannot stop the walk, so the remaining objects are skipped here once there
        // is a hit.
        if (hit) return;
        for (const auto& c : o.Components())
            if (!c->IsDestroyPending() && typeName == c->TypeName() && IsPanelRoot(o)) {
                hit = &o;
                return;
            }
    });
    return hit;
}

} // namespace Ruvi::UI

namespace Ruvi::UI {

engine::Ref<ScenePanelManager> ScenePanelManager::Instance;

void ScenePanelManager::Start() {
    Instance = this;
    Log::Info("[ScenePanelManager] Initialized in scene: " + gameObject().engine().ActiveSceneName());
}

void ScenePanelManager::OnDestroy() {
    // When the next scene's holder has started before this one is destroyed, Instance already
    // points to the newer holder and must stay.
    if (Instance.get() == this) Instance.reset();
}

} // namespace Ruvi::UI
