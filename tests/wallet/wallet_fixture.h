// The real home scene against the real backend of ruvi-server in this process, over loopback:
// a store the test fills through the wallet's own operations (deposits recorded and decided,
// withdrawals held and refused), the routes the app calls, and a player signed in by token.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "backend/network_manager.h"
#include "backend/routes.h"
#include "engine/core/rect_transform.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/ui/ui.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "lobby/slot_screen.h"
#include "net/game_server.h"
#include "online/socket_manager.h"
#include "scenes/scenes.h"
#include "shell/ui_manager.h"
#include "store/play_limits.h"
#include "store/sql_accounts.h"
#include "store/sqlite_store.h"
#include "store/wallet.h"

namespace wallet_test {

namespace store = server::store;

inline constexpr const char* HOME = "HomeCanvas/HomePanel";
inline constexpr const char* WALLET = "HomeCanvas/WalletPanel";
inline constexpr const char* HISTORY = "HomeCanvas/TransactionHistoryPanel";

// Helpers come in two groups: Deposit, GrantWinnings, VerifyIdentity and Withdrawal write straight
// to the database behind the listener, while OpenHome, OpenWallet, BackHome and Tap drive the
// interface, which reaches that database over HTTP. Both act for the one player, asha.
class WalletTest : public ruvi_test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        // Dates read in India's time, whatever the machine's zone.
        if (const char* tz = std::getenv("TZ")) savedTz = tz;
        // POSIX zone strings count hours west of Greenwich as positive, so -5:30 means UTC+5:30.
        // tzset makes the C library pick up the new value.
        setenv("TZ", "IST-5:30", 1);
        tzset();
        std::filesystem::create_directories(dir);
        db = std::make_unique<store::SqliteStore>((dir / "server.sqlite").string());
        accounts = std::make_unique<store::SqlAccounts>(db->Database());
        sms = std::make_unique<server::backend::LogSmsSender>([](const std::string&) {});
        settings = std::make_unique<server::backend::SettingsFile>((dir / "backend.json").string(),
                                                                   [](const std::string&) {});
        // The context carries raw pointers to objects the fixture owns, so they have to exist
        // before the routes are added and outlive the listener that serves them.
        context.store = db.get();
        context.accounts = accounts.get();
        context.sms = sms.get();
        context.settings = settings.get();
        context.dataDir = dir;
        context.log = [](const std::string&) {};
        server::backend::AddBackendRoutes(router, context);
        server::net::ServerOptions options;
        // Port 0 lets the system choose a free port, so runs side by side do not clash. Start()
        // returns the port that goes into the URL.
        options.port = 0;
        options.tickMs = 0;
        options.serveGame = false;
        options.router = &router;
        options.log = [](const std::string&) {};
        listener = std::make_unique<server::net::GameServer>(*db, options);
        url = "http://127.0.0.1:" + std::to_string(listener->Start());
        UseBackend(url);

        // The token the server issued for this user is the one put into the preferences, so the
        // app starts out signed in. The preferences are opened in memory first, which keeps the
        // token out of any real preferences.
        asha = db->AddUser("Asha", 0, false);
        engine::Prefs::OpenInMemory();
        engine::Prefs::SetString("AuthToken", asha.token);
        // These two are shared across the process, so they are reset here and again in TearDown to
        // keep one test's state out of the next.
        SocketManager::ResetShared();
        Ruvi::UI::SlotScreen::ResetShared();
        scenes::RegisterAll(*eng);
        if (!eng->HasScene("PelmoAuth")) eng->RegisterScene("PelmoAuth", [](engine::Engine&) {});
        // The clock lambda reads the member each time it is called, so setting `now` before an
        // operation decides the time the wallet sees.
        wallet = std::make_unique<store::Wallet>(db->Database(), [this] { return now; });
        // A player confirms being 18 or older before a first deposit.
        EXPECT_EQ(store::PlayLimits(db->Database()).ConfirmAdult(asha.user.id), store::PlayLimitResult::Done);
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Released in reverse order of creation: the listener goes before the settings, sender and
        // accounts its routes use, and the database goes last because the others were built on it.
        // The directory is removed only once the database is closed.
        wallet.reset();
        listener.reset();
        settings.reset();
        sms.reset();
        accounts.reset();
        db.reset();
        SocketManager::ResetShared();
        Ruvi::UI::SlotScreen::ResetShared();
        // Default settings replace the loopback URL, which stops working when the listener is
        // gone.
        engine::Settings::Install(engine::Settings{});
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        std::filesystem::remove_all(dir);
    }

    static void UseBackend(const std::string& backendUrl) {
        engine::Settings s;
        s.backendUrl = backendUrl;
        engine::Settings::Install(s);
    }

    // ---- the server's side, as the routes and the operator's commands change it

    // A deposit the player recorded at `at`, decided by the operator when asked.
    std::string Deposit(int64_t at, store::Minor paise, const std::string& decision = "") {
        // The clock stays at this time after the call, until another helper or the test moves it.
        now = at;
        store::Deposit made;
        // The counter gives each deposit its own reference: the first call yields UTR100000, and
        // the next one UTR100001 if no grant came between.
        const std::string reference = "UTR" + std::to_string(100000 + references++);
        EXPECT_EQ(wallet->CreateDeposit(
                      {asha.user.id, wallet->DepositMethods().at(0).id, paise, reference, ""}, &made),
                  store::WalletResult::Done);
        // Any decision other than "approve" or "reject", including the default empty one, leaves
        // the deposit as recorded.
        if (decision == "approve") {
            EXPECT_EQ(wallet->ApproveDeposit(made.id), store::WalletResult::Done);
        }
        if (decision == "reject") {
            EXPECT_EQ(wallet->RejectDeposit(made.id), store::WalletResult::Done);
        }
        return made.id;
    }
    // Posts both sides of a transfer so the entries sum to zero: 5000 paise puts -5000 on the
    // grants account and +5000 on the player's winnings. The counter keeps the key unique, so two
    // equal grants both count as new.
    void GrantWinnings(store::Minor paise) {
        ASSERT_EQ(db->Post({"grant:" + std::to_string(references++),
                            "grant",
                            {{store::WORLD_GRANTS, -paise}, {store::WinningsAccount(asha.user.id), paise}},
                            ""}),
                  store::MoveResult::Applied);
    }
    void VerifyIdentity() {
        ASSERT_EQ(wallet->SubmitIdentityProof(asha.user.id, "id.png", "image/png"),
                  store::WalletResult::Done);
        ASSERT_EQ(wallet->ApproveIdentity(asha.user.id), store::WalletResult::Done);
    }
    // Works like Deposit, but the decisions are "reject" and "paid". EXPECT is used because
    // gtest's ASSERT macros cannot return from a function that has a value to give back.
    std::string Withdrawal(int64_t at, store::Minor paise, const std::string& decision = "") {
        now = at;
        store::Withdrawal made;
        EXPECT_EQ(wallet->RequestWithdrawal(
                      {asha.user.id, wallet->WithdrawMethods().at(0).id, paise, R"({"upiId":"asha@okaxis"})"},
                      &made),
                  store::WalletResult::Done);
        if (decision == "reject") {
            EXPECT_EQ(wallet->RejectWithdrawal(made.id), store::WalletResult::Done);
        }
        if (decision == "paid") {
            EXPECT_EQ(wallet->MarkWithdrawalPaid(made.id), store::WalletResult::Done);
        }
        return made.id;
    }

    // ---- the app's side

    // The home scene with its first replies in, so that taps reach it.
    void OpenHome() {
        // Created once per engine, so a second call in the same test keeps the existing manager
        // and its token.
        if (!NetworkManager::Instance) {
            auto* nm = eng->CreateObject("NetworkManager")->AddComponent<NetworkManager>();
            nm->SetAuthToken(asha.token);
        }
        ASSERT_TRUE(eng->LoadSceneNow("PelmoHome"));
        ASSERT_NE(Ruvi::UI::UIManager::Instance.get(), nullptr);
        eng->Tick();
        const bool settled =
            Pump([&] { return Logged("Profile: {") && !Active("OverlayCanvas/HomeLoadingOverlay"); });
        // On a timeout, the log since the test's start is added to the failure output, showing how
        // far loading got.
        if (!settled)
            for (const engine::LogLine& l : engine::Log::Since(logStart))
                ADD_FAILURE() << l.text;
        ASSERT_TRUE(settled);
        eng->StepFrames(2);
    }
    // The wallet opened from the home screen's balance chip, its two replies in.
    void OpenWallet() {
        OpenHome();
        Tap(std::string(HOME) + "/Header/BalanceButton");
        ASSERT_TRUE(Active(WALLET));
        ASSERT_TRUE(
            Pump([&] { return TextOf(std::string(WALLET) + "/TotalCard/Updated") == "Updated just now"; }));
        eng->StepFrames(2);
    }

    // Back on home through the wallet's back button, once the home's own refresh is in.
    void BackHome() {
        // Taken before the tap, because OpenHome already left a "Profile: {" line in the log. Only
        // a line after this mark proves that the new refresh arrived.
        const uint64_t mark = engine::Log::LastSeq();
        Tap(std::string(WALLET) + "/TitleBar/BackButton");
        ASSERT_TRUE(Active(HOME));
        ASSERT_TRUE(Pump([&] {
            return engine::Log::Contains("Profile: {", mark) && !Active("OverlayCanvas/HomeLoadingOverlay");
        }));
        eng->StepFrames(2);
    }

    bool Pump(const std::function<bool()>& done) { return ruvi_test::PumpUntil(*eng, done, 10); }
    // A missing object fails the test but still returns null, so callers check before using it.
    engine::SceneObject* Obj(const std::string& path) const {
        engine::SceneObject* o = eng->Find(path, true);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    engine::Text* Label(const std::string& path) const {
        engine::SceneObject* o = Obj(path);
        return o ? o->GetComponent<engine::Text>() : nullptr;
    }
    // A missing label gives a text naming its path, so a comparison fails readably instead of
    // dereferencing null.
    std::string TextOf(const std::string& path) const {
        engine::Text* t = Label(path);
        return t ? t->text : "<no text at " + path + ">";
    }
    // Unlike Obj, a missing object is just false here, with no failure recorded, so Pump can poll
    // for something that does not exist yet.
    bool Active(const std::string& path) const {
        engine::SceneObject* o = eng->Find(path, true);
        return o && o->activeInHierarchy();
    }
    // Taps the screen position at the centre of the object's rectangle rather than calling its
    // handler, then ticks once so the input is processed.
    void Tap(const std::string& path) {
        engine::SceneObject* o = Obj(path);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        eng->Tap(o->rectTransform()->WorldRect().Center());
        eng->Tick();
    }
    // The rows a list shows, in order.
    std::vector<engine::SceneObject*> Rows(const std::string& list) const {
        std::vector<engine::SceneObject*> out;
        if (engine::SceneObject* o = Obj(list))
            for (const auto& child : o->Children())
                if (child->name == "HistoryRow" && child->activeSelf() && !child->IsDestroyPending())
                    out.push_back(child.get());
        return out;
    }

    // The random suffix gives each fixture its own directory, so tests running at once do not
    // share a database.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ruvi-wallet-ui-" + store::RandomHex(6));
    std::unique_ptr<store::SqliteStore> db;
    std::unique_ptr<store::SqlAccounts> accounts;
    std::unique_ptr<server::backend::LogSmsSender> sms;
    std::unique_ptr<server::backend::SettingsFile> settings;
    server::backend::BackendContext context;
    server::backend::Router router;
    std::unique_ptr<server::net::GameServer> listener;
    std::unique_ptr<store::Wallet> wallet;
    std::string url;
    store::NewUser asha;
    int64_t now = 1736062200; // 05 Jan 2025, 07:30 UTC
    // Shared by deposits and grants, so a number is never used twice within a test.
    int references = 0;
    // Empty when TZ was not set at all, in which case TearDown unsets it rather than leaving an
    // empty value.
    std::optional<std::string> savedTz;
};

} // namespace wallet_test
