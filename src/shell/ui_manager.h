// The lobby's one navigator: it loads the sign-in or the home scene, finds the home scene's
// panels by name (or by the screen they carry), shows exactly one of them and hands it its
// arguments. It lives for the whole run and carries the sound player the buttons click with.
// It is Ruvi::UI::UIManager; the board's screen controller is the global ::UIManager.
#pragma once

#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "engine/core/engine.h"

namespace Ruvi::UI {

class UIManager : public engine::Component {
public:
    using PanelRef = engine::Ref<engine::SceneObject>;

    static engine::Ref<UIManager> Instance;

    std::string authSceneName = "PelmoAuth";
    std::string homeSceneName = "PelmoHome";

    PanelRef homePanel, walletPanel, profilePanel, referPanel, loadingPanel, slotPanel, playerFindingPanel,
        gameHistoryPanel, transactionHistoryPanel, helpSupportPanel, editProfilePanel, addMoneyPanel,
        withdrawalPanel, MatchConfirmationPanel, currentActivePanel;

    const char* TypeName() const override { return "UIManager"; }
    void Awake() override;
    void OnDestroy() override;

    // ---- scenes
    void LoadHomeScene();
    void LoadLoginScene();

    // ---- screens
    void ShowHome();
    void ShowAuth();
    void ShowWallet();
    void ShowProfile();
    void ShowRefer();
    void ShowSlotScreen(const std::string& gameType);
    void ShowPlayerFinding(const std::string& gameType, const Slot& slot);
    void ShowMatchConfirmation(const std::string& opponentName, float entryFee);
    void ShowGameHistory();
    void ShowTransactionHistory();
    void ShowHelpSupport();
    void ShowEditProfile();
    void ShowAddMoney();
    void ShowWithdrawal();

    void SwitchToPanel(engine::SceneObject* newPanel);
    void AnimatePanelSwitch(engine::SceneObject* from, engine::SceneObject* to);
    void ShowPanelByName(const std::string& name);
    void ShowLoading(const std::string& msg = "");
    void ShowLoadingIndicator() { ShowLoading(); }
    void HideLoading();
    void HideLoadingIndicator() { HideLoading(); }
    void ShowToast(const std::string&) {}
    engine::SceneObject* GetCurrentPanel() const { return currentActivePanel.get(); }
    static std::string GetPath(const engine::SceneObject* obj);

    // ---- discovery
    void AutoDiscoverPanels();
    engine::SceneObject* Discover(const std::string& baseName);
    // By name in the home scene: equal ignoring case first, then containing it (case-sensitive).
    // Only panel roots count (see IsPanelRoot); anything else that matches is logged and passed.
    engine::SceneObject* FindObjectUltimate(const std::string& name);
    // The first object carrying a component of that type name that is a panel root.
    engine::SceneObject* FindByComponent(const std::string& typeName);
    // A panel is a direct child of a root canvas of the active home scene and takes no taps
    // itself: a navigation button, a row template or an object carried over from another
    // scene would blank the screen with no way back.
    bool IsPanelRoot(const engine::SceneObject& obj) const;

    // The known panels in the order SwitchToPanel hides them.
    std::vector<PanelRef*> KnownPanels();

private:
    void OnSceneLoaded(const std::string& scene);
    // The scene check of the show operations: false (and the home scene loading) when another
    // scene is active.
    bool InHomeScene();
    void Show(PanelRef& panel);
    int sceneListener = 0;
};

} // namespace Ruvi::UI

namespace Ruvi::UI {

// A scene's own holder of panel references; the latest one started is the instance.
class ScenePanelManager : public engine::Component {
public:
    static engine::Ref<ScenePanelManager> Instance;
    engine::Ref<engine::SceneObject> homePanel, walletPanel, profilePanel, referPanel, loadingPanel,
        slotPanel, playerFindingPanel, gameHistoryPanel, transactionHistoryPanel, helpSupportPanel,
        editProfilePanel, addMoneyPanel, withdrawalPanel;

    const char* TypeName() const override { return "ScenePanelManager"; }
    void Start() override;
    void OnDestroy() override;
};

} // namespace Ruvi::UI
