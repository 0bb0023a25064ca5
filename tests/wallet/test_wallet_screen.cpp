// The wallet panel and the full history on the real home scene, against the real backend:
// what the player sees after the operator decides, in which order and colour, and what stays
// when a refresh fails.
#include "wallet/wallet_screen.h"

#include "lobby/drag_scroll.h"
#include "wallet/transaction_history_screen.h"
#include "wallet/wallet_records.h"
#include "wallet_fixture.h"

using namespace wallet_test;
using Ruvi::UI::PENDING_GREY;
using Ruvi::UI::REJECTED_RED;
using Ruvi::UI::SUCCESS_GREEN;

namespace {

const std::string TOTAL = std::string(WALLET) + "/TotalCard/TotalBalance";
const std::string DEPOSIT = std::string(WALLET) + "/DepositCard/Value";
const std::string WINNINGS = std::string(WALLET) + "/WinningsCard/Value";
const std::string UPDATED = std::string(WALLET) + "/TotalCard/Updated";
const std::string RETRY = std::string(WALLET) + "/TotalCard/RetryButton";
const std::string COINS = std::string(WALLET) + "/TotalCard/CoinsPill/Coins";
const std::string RECENT = std::string(WALLET) + "/RecentList";
const std::string HISTORY_LIST = std::string(HISTORY) + "/HistoryList";
const std::string CHIP = std::string(HOME) + "/Header/BalanceButton/Balance";

// A missing child, or one without a Text, yields a marker such as "<no Amount>", so the failed
// comparison names the part instead of dereferencing null.
std::string RowText(engine::SceneObject* row, const char* part) {
    engine::SceneObject* o = row->Find(part);
    auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : std::string("<no ") + part + ">";
}
// Clear stands in for the colour of a missing part, for the same reason.
engine::Color RowColor(engine::SceneObject* row, const char* part) {
    engine::SceneObject* o = row->Find(part);
    auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->color : engine::Color::Clear();
}

// The total is the approved deposit plus the winnings: 125055 + 10010 = 135065 paise. The second
// deposit stays out until it is approved halfway through, which lets the last part tell a fresh
// fetch from numbers left over from the first visit.
TEST_F(WalletTest, ADepositTheOperatorApprovedShowsToThePaisaOnTheWalletAndTheHomeChip) {
    Deposit(now, 125055, "approve"); // ₹1,250.55
    Deposit(now + 5, 9999);          // waiting: not in the balance
    GrantWinnings(10010);            // ₹100.10
    OpenWallet();
    EXPECT_EQ(TextOf(TOTAL), "₹1,350.65");
    EXPECT_EQ(TextOf(DEPOSIT), "₹1,250.55");
    EXPECT_EQ(TextOf(WINNINGS), "₹100.10");
    EXPECT_FALSE(Active(COINS)) << "no coins, no coin line";
    EXPECT_FALSE(Active(RETRY));
    const engine::Color freshTotal = Label(TOTAL)->color;
    EXPECT_NE(freshTotal, Ruvi::UI::WalletScreen::STALE_COLOR);
    EXPECT_EQ(TextOf(CHIP), "₹1,350.65") << "home and wallet agree";
    // The rfind with position 0 is a prefix test: a line logged by the wallet screen since
    // logStart fails the test and prints its text.
    for (const engine::LogLine& l : engine::Log::Since(logStart))
        if (l.text.rfind("[WalletScreen]", 0) == 0) ADD_FAILURE() << "the wallet logs no reply: " << l.text;

    // The age line follows the virtual clock.
    eng->Step(125);
    eng->Tick();
    // 125 s holds two whole minutes; the five seconds left over are dropped.
    EXPECT_EQ(TextOf(UPDATED), "Updated 2 min ago");

    // Back home and in again through the Wallet button: a fresh fetch sees the next approval.
    BackHome();
    // The first deposit was approved when it was made, so the 9999 paise one is the first still
    // pending.
    ASSERT_EQ(wallet->ApproveDeposit(wallet->PendingDeposits().at(0).id), store::WalletResult::Done);
    Tap(std::string(HOME) + "/BottomNav/WalletNavButton");
    ASSERT_TRUE(Active(WALLET));
    // The reply arrives some frames after the panel opens, so the new total is waited for: 135065
    // + 9999 = 145064 paise.
    ASSERT_TRUE(Pump([&] { return TextOf(TOTAL) == "₹1,450.64"; })) << TextOf(TOTAL);
    EXPECT_EQ(TextOf(DEPOSIT), "₹1,350.54");
    EXPECT_TRUE(Pump([&] { return TextOf(UPDATED) == "Updated just now"; })) << TextOf(UPDATED);
}

TEST_F(WalletTest, RecentRowsMergeDepositsAndWithdrawalsByDateSignedAndColouredByStatus) {
    VerifyIdentity();
    // The winnings come first because the two withdrawals below are taken from them.
    GrantWinnings(100000);
    // One start time for the six entries keeps their dates at fixed offsets; t0 itself reads as 05
    // Jan 2025, 01:00 PM.
    const int64_t t0 = now;
    Deposit(t0, 10000, "approve");          // oldest: falls off the five recent rows
    Deposit(t0 + 60, 5000, "approve");      // 05 Jan 2025, 01:01 PM
    Deposit(t0 + 600, 2500, "reject");      // 01:10 PM
    Withdrawal(t0 + 3600, 15000, "reject"); // 02:00 PM
    Deposit(t0 + 7200, 7525);               // 03:00 PM
    Withdrawal(t0 + 86400, 20000);          // the next day
    OpenWallet();

    const std::vector<engine::SceneObject*> rows = Rows(RECENT);
    // Six entries were made but five rows are expected. This has to be an ASSERT, since the loop
    // below indexes expected[] by row and rows[1] is read after it.
    ASSERT_EQ(rows.size(), 5u);
    struct Expect {
        const char* type;
        const char* amount;
        const char* status;
        engine::Color color;
        const char* date;
        float rotation;
    };
    // Newest first, so the order is the reverse of the calls above. The icon is turned 180 degrees
    // for withdrawals, and the amount shares its colour with the status badge.
    const Expect expected[] = {
        {"Withdrawal", "-₹200.00", "Pending", PENDING_GREY, "06 Jan 2025, 01:00 PM", 180},
        {"Deposit", "₹75.25", "Pending", PENDING_GREY, "05 Jan 2025, 03:00 PM", 0},
        {"Withdrawal", "₹150.00", "Rejected", REJECTED_RED, "05 Jan 2025, 02:00 PM", 180},
        {"Deposit", "₹25.00", "Rejected", REJECTED_RED, "05 Jan 2025, 01:10 PM", 0},
        {"Deposit", "+₹50.00", "Approved", SUCCESS_GREEN, "05 Jan 2025, 01:01 PM", 0},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Expect& e = expected[i];
        EXPECT_EQ(RowText(rows[i], "Type"), e.type);
        EXPECT_EQ(RowText(rows[i], "Amount"), e.amount);
        EXPECT_EQ(RowText(rows[i], "StatusBadge/Status"), e.status);
        EXPECT_EQ(RowColor(rows[i], "Amount"), e.color);
        EXPECT_EQ(RowColor(rows[i], "StatusBadge/Status"), e.color);
        EXPECT_EQ(RowText(rows[i], "Date"), e.date);
        EXPECT_FLOAT_EQ(rows[i]->Find("Icon")->LocalRotation(), e.rotation);
        EXPECT_NE(RowText(rows[i], "Detail"), "");
    }
    // Row 1 is the waiting ₹75.25 deposit.
    EXPECT_EQ(RowText(rows[1], "Detail"), "UPI UTR100004") << "the deposit's method and payment reference";
    // ₹1,000 granted, ₹200 held for the waiting withdrawal; ₹150 came back when refused.
    EXPECT_EQ(TextOf(WINNINGS), "₹800.00");
    // The two approved deposits, ₹100 and ₹50. The oldest counts here though its row is no longer
    // listed, while the rejected and waiting ones do not.
    EXPECT_EQ(TextOf(DEPOSIT), "₹150.00");
    EXPECT_FALSE(Active(std::string(WALLET) + "/EmptyHistory"));
}

TEST_F(WalletTest, AFailedRefreshKeepsTheOldNumbersMarkedStaleAndRetryBringsThemBack) {
    Deposit(now, 25050, "approve");
    OpenWallet();
    ASSERT_EQ(TextOf(TOTAL), "₹250.50");
    ASSERT_EQ(Rows(RECENT).size(), 1u);
    const engine::Color freshTotal = Label(TOTAL)->color;
    // If the fresh colour equalled the stale one, the colour checks after the failure would prove
    // nothing.
    ASSERT_NE(freshTotal, Ruvi::UI::WalletScreen::STALE_COLOR);

    // The backend goes away (a port nothing listens on) and the player comes back to the wallet.
    BackHome();
    UseBackend("http://127.0.0.1:1");
    Tap(std::string(HOME) + "/Header/BalanceButton");
    const bool failed = Pump([&] { return Active(RETRY); });
    // When the retry button never shows, the log is printed before the ASSERT below ends the test,
    // so the cause can be read from the output.
    if (!failed)
        for (const engine::LogLine& l : engine::Log::Since(logStart))
            ADD_FAILURE() << l.text;
    ASSERT_TRUE(failed);
    // History and profile are fetched separately and each logs its own failure. Waiting for both
    // keeps the checks below from running while one is still under way.
    ASSERT_TRUE(Pump([&] {
        return Logged("[WalletScreen] Refresh of the history failed") &&
               Logged("[WalletScreen] Refresh of the profile failed");
    }));
    eng->StepFrames(2);
    EXPECT_EQ(TextOf(TOTAL), "₹250.50");
    EXPECT_EQ(TextOf(DEPOSIT), "₹250.50");
    EXPECT_EQ(Label(TOTAL)->color, Ruvi::UI::WalletScreen::STALE_COLOR);
    EXPECT_EQ(Label(WINNINGS)->color, Ruvi::UI::WalletScreen::STALE_COLOR);
    EXPECT_EQ(TextOf(UPDATED), "Couldn't refresh · Updated just now");
    EXPECT_EQ(Rows(RECENT).size(), 1u) << "the rows stay too";
    // The age counts from the last successful fetch, and the failed one does not restart it: 180 s
    // later it reads 3 min with the warning still in front.
    eng->Step(180);
    eng->Tick();
    EXPECT_EQ(TextOf(UPDATED), "Couldn't refresh · Updated 3 min ago");

    // Back online: the retry fetches both and clears the mark.
    Deposit(now + 10, 1000, "approve");
    UseBackend(url);
    Tap(RETRY);
    // The exact text matches only once the "Couldn't refresh" prefix is gone. The total then
    // includes the new deposit: 25050 + 1000 = 26050 paise.
    ASSERT_TRUE(Pump([&] { return TextOf(UPDATED) == "Updated just now"; })) << TextOf(UPDATED);
    EXPECT_EQ(TextOf(TOTAL), "₹260.50");
    EXPECT_EQ(Label(TOTAL)->color, freshTotal);
    EXPECT_FALSE(Active(RETRY));
    EXPECT_EQ(Rows(RECENT).size(), 2u);
}

TEST_F(WalletTest, TheFullHistoryShowsItsEmptyStateThenPagesTwentyRowsAtATimeNewestFirst) {
    OpenWallet();
    EXPECT_TRUE(Active(std::string(WALLET) + "/EmptyHistory"));
    Tap(std::string(WALLET) + "/HistoryButton");
    ASSERT_TRUE(Active(HISTORY));
    // The empty state of the full history is waited for, since it depends on that screen's own
    // reply.
    ASSERT_TRUE(Pump([&] { return Active(std::string(HISTORY) + "/EmptyHistory"); }));
    EXPECT_TRUE(Rows(HISTORY_LIST).empty());
    EXPECT_FALSE(Active(HISTORY_LIST + "/LoadMoreButton"));

    // 45 approved deposits of ₹11.00 to ₹55.00, a minute apart.
    for (int i = 1; i <= 45; ++i)
        Deposit(now + 60 * i, 100 * i + 1000, "approve");
    Tap(std::string(HISTORY) + "/TitleBar/RefreshButton");
    ASSERT_TRUE(Pump([&] { return Rows(HISTORY_LIST).size() == 20; }));
    EXPECT_FALSE(Active(std::string(HISTORY) + "/EmptyHistory"));
    // Entry i is worth 100 * i + 1000 paise. The first page holds i = 45 down to 26, which is
    // ₹55.00 down to ₹36.00.
    EXPECT_EQ(RowText(Rows(HISTORY_LIST).front(), "Amount"), "+₹55.00");
    EXPECT_EQ(RowText(Rows(HISTORY_LIST).back(), "Amount"), "+₹36.00");

    auto* scroll = Obj(std::string(HISTORY) + "/HistoryViewport")->GetComponent<Ruvi::UI::DragScroll>();
    ASSERT_NE(scroll, nullptr);
    // Row counts after each tap: a full second page, then the remaining five.
    const size_t pages[] = {40, 45};
    for (size_t expected : pages) {
        // A frame passes before and after the scroll so that the button is in its new place when
        // it is tapped.
        eng->Tick();
        scroll->ScrollBy(100000); // to the bottom, where the button follows the last row
        eng->Tick();
        Tap(HISTORY_LIST + "/LoadMoreButton");
        eng->StepFrames(2);
        ASSERT_EQ(Rows(HISTORY_LIST).size(), expected);
    }
    EXPECT_EQ(RowText(Rows(HISTORY_LIST).back(), "Amount"), "+₹11.00");
    EXPECT_FALSE(Active(HISTORY_LIST + "/LoadMoreButton")) << "nothing more to load";

    // A refresh starts again from the first page; back leads to the wallet.
    Tap(std::string(HISTORY) + "/TitleBar/RefreshButton");
    // 45 rows are listed before the refresh, so a count of 20 can only come from the list starting
    // over.
    ASSERT_TRUE(Pump([&] { return Rows(HISTORY_LIST).size() == 20; }));
    Tap(std::string(HISTORY) + "/TitleBar/BackButton");
    EXPECT_TRUE(Active(WALLET));
}

TEST_F(WalletTest, LeavingBeforeTheRepliesArriveDoesNotStopTheNextVisitFromRefreshing) {
    Deposit(now, 25050, "approve");
    OpenHome();
    Tap(std::string(HOME) + "/Header/BalanceButton");
    ASSERT_TRUE(Active(WALLET));
    // Away again in the same frame: the wallet's requests stop with its panel.
    Ruvi::UI::UIManager::Instance->ShowHome();
    eng->Tick();
    ASSERT_TRUE(Active(HOME));
    // The loading overlay has to be gone before the navigation button can be tapped.
    ASSERT_TRUE(Pump([&] { return !Active("OverlayCanvas/HomeLoadingOverlay"); }));
    eng->StepFrames(2);
    Tap(std::string(HOME) + "/BottomNav/WalletNavButton");
    ASSERT_TRUE(Active(WALLET));
    // Both texts must hold at once. The wait would run out if the interrupted first visit still
    // counted as a refresh in progress.
    EXPECT_TRUE(Pump([&] { return TextOf(TOTAL) == "₹250.50" && TextOf(UPDATED) == "Updated just now"; }))
        << TextOf(TOTAL) << " / " << TextOf(UPDATED);
}

TEST_F(WalletTest, AddMoneyAndWithdrawSayTheyComeNextAndLeaveTheWalletAsItWas) {
    OpenWallet();
    const std::string popup = std::string(WALLET) + "/ComingNextPanel";
    struct Case {
        const char* button;
        const char* heading;
    };
    for (const Case& c : {Case{"AddMoneyButton", "Add money\n"}, Case{"WithdrawButton", "Withdraw\n"}}) {
        SCOPED_TRACE(c.button);
        Tap(std::string(WALLET) + "/" + c.button);
        ASSERT_TRUE(Active(popup));
        // The heading must open the text, and its trailing newline makes it the whole first line.
        EXPECT_EQ(TextOf(popup + "/Card/Text").rfind(c.heading, 0), 0u);
        EXPECT_NE(TextOf(popup + "/Card/Text").find("Coming next"), std::string::npos);
        Tap(popup + "/Card/CloseButton");
        // The popup has to be closed again here, or the next round could not tell whether its own
        // button opened it.
        EXPECT_FALSE(Active(popup));
        EXPECT_TRUE(Active(WALLET));
    }
}

} // namespace
