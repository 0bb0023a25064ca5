#include "shell/ui_manager.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/ui.h"
#include "engine_fixture.h"
#include "match_screen/sound_manager.h"
#include "shell/screen_links.h"

using engine::SceneObject;
using Ruvi::UI::UIManager;

namespace {

// A screen as the lobby's carry them: found by its type name, handed its arguments.
struct WalletScreen : engine::Component {
    const char* TypeName() const override { return "WalletScreen"; }
};
// Reports the type name "SlotScreen", not its own, so the navigator takes it for the real screen,
// and keeps the game type it is handed for the test to read.
struct SlotScreenProbe : engine::Component, Ruvi::UI::ISlotScreenLink {
    const char* TypeName() const override { return "SlotScreen"; }
    std::string gameType;
    void SetGameType(const std::string& g) override { gameType = g; }
};

// What the home scene holds for one case: objects by kind.
struct Item {
    const char* name;
    // BuildHome turns the kind into a place: Panel is a hidden child of the canvas, Button and
    // Nested sit under HomePanel, Persistent is a root object that outlives the scene, and
    // WalletComponent is an active canvas child known only by its component.
    enum Kind { Panel, Button, Nested, Persistent, WalletComponent } kind;
};

// When nothing fits, expected is "HomePanel", the panel already showing, and logged tells which
// rule turned the candidate down. For example, "WALLETPANEL" matches as a whole name in any case,
// but "xwalletpanelx" only contains the name, and that looser pass respects case.
struct DiscoveryCase {
    const char* name;
    std::vector<Item> items;
    const char* show;     // "Home", "Wallet", "Refer", "Slot", "MatchConfirmation"
    const char* expected; // the panel shown; "Home" stays when nothing fits
    const char* logged;
};
RUVI_CASE_PRINTS_NAME(DiscoveryCase)

const DiscoveryCase DISCOVERY_CASES[] = {
    {"ScreenNameBeforeBareName",
     {{"Wallet", Item::Panel}, {"WalletScreen", Item::Panel}},
     "Wallet",
     "WalletScreen",
     "[UIManager] SwitchToPanel: Showing HomeCanvas/WalletScreen"},
    {"FirstPassIgnoresCase",
     {{"WALLETPANEL", Item::Panel}},
     "Wallet",
     "WALLETPANEL",
     "Showing HomeCanvas/WALLETPANEL"},
    {"SecondPassKeepsCase",
     {{"xwalletpanelx", Item::Panel}},
     "Wallet",
     "HomePanel",
     "[UIManager] Could not discover panel for: Wallet"},
    {"PartialMatchIsLogged",
     {{"MatchConfirmationPanel", Item::Panel}},
     "MatchConfirmation",
     "MatchConfirmationPanel",
     "[UIManager] Partial match found for MatchConfirmation: MatchConfirmationPanel"},
    {"NavigationButtonIsNoPanel",
     {{"ReferNavButton", Item::Button}},
     "Refer",
     "HomePanel",
     "[UIManager] Passed over HomeCanvas/HomePanel/ReferNavButton for Refer: not a panel of the home scene"},
    {"RealPanelBesideTheButton",
     {{"ReferNavButton", Item::Button}, {"ReferPanel", Item::Panel}},
     "Refer",
     "ReferPanel",
     "Showing HomeCanvas/ReferPanel"},
    {"StoredTemplateIsNoPanel",
     {{"WalletPanel", Item::Nested}},
     "Wallet",
     "HomePanel",
     "[UIManager] SwitchToPanel failed: Requested panel is NULL!"},
    {"CarriedOverObjectIsNoPanel",
     {{"WalletPanel", Item::Persistent}},
     "Wallet",
     "HomePanel",
     "[UIManager] Could not discover panel for: Wallet"},
    {"ScreenComponentFallback",
     {{"Banana", Item::WalletComponent}},
     "Wallet",
     "Banana",
     "[UIManager] Discovered Wallet panel via Component fallback."},
};

class Navigator : public ruvi_test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        eng->RegisterScene("PelmoAuth", [](engine::Engine& e) {
            SceneObject* c = e.CreateObject("AuthCanvas");
            c->AddComponent<engine::RectTransform>();
            c->AddComponent<engine::Canvas>();
        });
        // Captures the fixture, so items is read when the scene loads and not here; a change to
        // the list after loading has no effect on the scene already built.
        eng->RegisterScene("PelmoHome", [this](engine::Engine& e) { BuildHome(e); });
        ui = eng->CreateObject("UIManager")->AddComponent<UIManager>();
    }
    SceneObject* Child(SceneObject* parent, const std::string& name) {
        SceneObject* o = eng->CreateObject(name, parent);
        o->AddComponent<engine::RectTransform>();
        return o;
    }
    void BuildHome(engine::Engine& e) {
        SceneObject* canvas = e.CreateObject("HomeCanvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        SceneObject* home = Child(canvas, "HomePanel");
        Child(canvas, "LoadingOverlay");
        for (const Item& item : items) {
            switch (item.kind) {
            case Item::Panel:
                Child(canvas, item.name)->SetActive(false);
                break;
            case Item::Button:
                Child(home, item.name)->AddComponent<engine::Button>();
                break;
            case Item::Nested:
                Child(home, item.name)->SetActive(false);
                break;
            case Item::Persistent:
                // Created without a parent, so it lies outside HomeCanvas and ActivePanels does
                // not list it.
                e.DontDestroyOnLoad(Child(nullptr, item.name));
                break;
            case Item::WalletComponent:
                // Left active, unlike a Panel item, so the check for HomePanel alone right after
                // loading also requires the navigator to have hidden it.
                Child(canvas, item.name)->AddComponent<WalletScreen>();
                break;
            }
        }
        SceneObject* slot = Child(canvas, "SlotPanel");
        slot->AddComponent<SlotScreenProbe>();
        slot->SetActive(false);
    }
    // A name without a line here shows nothing, and the case would then still find HomePanel
    // active.
    void Show(const std::string& what) {
        if (what == "Home") ui->ShowHome();
        if (what == "Wallet") ui->ShowWallet();
        if (what == "Refer") ui->ShowRefer();
        if (what == "MatchConfirmation") ui->ShowMatchConfirmation("Bilal", 10);
    }
    // The panels of the canvas that are active.
    std::vector<std::string> ActivePanels() const {
        std::vector<std::string> out;
        // Looks at direct children only, so items under HomePanel never appear. The tests compare
        // with a list of one name, so a second panel left open fails them.
        for (const auto& c : eng->Find("HomeCanvas", true)->Children())
            if (c->activeSelf() && c->name != "LoadingOverlay") out.push_back(c->name);
        return out;
    }

    UIManager* ui = nullptr;
    std::vector<Item> items;
};

class NavigatorDiscovery : public Navigator, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(NavigatorDiscovery, ShowsThePanelItsNameOrScreenNamesAndNothingElse) {
    const DiscoveryCase& c = GetParam();
    items = c.items;
    ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
    // Fixes the starting point: without it, a case that expects "HomePanel" could not tell a
    // refused request from a wrong start.
    ASSERT_EQ(ActivePanels(), std::vector<std::string>{"HomePanel"});
    Show(c.show);
    EXPECT_EQ(ActivePanels(), std::vector<std::string>{c.expected});
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
}

INSTANTIATE_TEST_SUITE_P(Scenes, NavigatorDiscovery, ::testing::ValuesIn(DISCOVERY_CASES), CaseName());

TEST_F(Navigator, SwitchingHidesEveryKnownPanelButLeavesTheOverlayAlone) {
    items = {{"WalletPanel", Item::Panel}, {"ProfilePanel", Item::Panel}};
    ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
    ui->loadingPanel = eng->Find("HomeCanvas/LoadingOverlay");
    ui->ShowLoading("Fetching Info...");
    ui->ShowWallet();
    // Switched on behind the navigator's back while the wallet is current, so hiding only the
    // current panel would leave this one open.
    eng->Find("HomeCanvas/ProfilePanel", true)->SetActive(true);
    ui->ShowSlotScreen("LudoTimer");
    EXPECT_EQ(ActivePanels(), std::vector<std::string>{"SlotPanel"});
    EXPECT_TRUE(eng->Find("HomeCanvas/LoadingOverlay", true)->activeSelf());
    EXPECT_EQ(eng->Find("HomeCanvas/SlotPanel", true)->GetComponent<SlotScreenProbe>()->gameType,
              "LudoTimer");
    EXPECT_EQ(ui->GetCurrentPanel()->name, "SlotPanel");
    // A null panel must leave the current one showing, not an empty canvas.
    ui->SwitchToPanel(nullptr);
    EXPECT_EQ(ActivePanels(), std::vector<std::string>{"SlotPanel"});
    ui->HideLoading();
    EXPECT_FALSE(eng->Find("HomeCanvas/LoadingOverlay", true)->activeSelf());
}

TEST_F(Navigator, FromTheSignInSceneAShowLoadsHomeAndShowsTheHomePanel) {
    items = {{"WalletPanel", Item::Panel}};
    ASSERT_TRUE(eng->LoadSceneNow("PelmoAuth"));
    // From sign-in this only starts loading home. The request for the wallet is not carried over,
    // so HomePanel shows after the tick and the wallet has to be asked for again.
    ui->ShowWallet();
    eng->Tick();
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome");
    EXPECT_EQ(ActivePanels(), std::vector<std::string>{"HomePanel"});
    ui->ShowWallet();
    EXPECT_EQ(ActivePanels(), std::vector<std::string>{"WalletPanel"});
    // With home already active this call is expected to return to HomePanel, even though
    // WalletPanel exists and is showing.
    ui->ShowPanelByName("Wallet");
    EXPECT_EQ(ActivePanels(), std::vector<std::string>{"HomePanel"});
    EXPECT_TRUE(Logged("[UIManager] Home scene already active. Switching to home panel."));
    ui->ShowAuth();
    eng->Tick();
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoAuth");
    EXPECT_TRUE(Logged("[UIManager] Loading Login Scene"));
}

TEST_F(Navigator, OneLivesForTheRunCarriesTheSoundPlayerAndPutsAwayACarriedSignInCanvas) {
    // A second navigator must not take over: after the tick the shared instance is still the first
    // one.
    UIManager* second = eng->CreateObject("UIManager")->AddComponent<UIManager>();
    eng->Tick();
    EXPECT_EQ(UIManager::Instance.get(), ui);
    EXPECT_TRUE(second == nullptr || eng->Find("UIManager") == &ui->gameObject());
    EXPECT_NE(ui->gameObject().GetComponent<::SoundManager>(), nullptr);
    // Stands for a sign-in canvas that survived the scene change; loading home has to hide it, or
    // it would stay over the home panel.
    SceneObject* carried = Child(nullptr, "PelmoAuth_Canvas");
    eng->DontDestroyOnLoad(carried);
    ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
    EXPECT_FALSE(carried->activeSelf());
    EXPECT_TRUE(ui->gameObject().IsPersistent());
    EXPECT_EQ(ActivePanels(), std::vector<std::string>{"HomePanel"});
}

} // namespace
