// The wallet's store: deposits credited once whatever an operator repeats, withdrawals held
// from the winnings and paid or given back once, refusals that change nothing, identity proofs
// one at a time; and after every step the ledger adds up.
#include "store_databases.h"
#include "wallet_ledger_check.h"

#include "store/wallet.h"

#include <gtest/gtest.h>

namespace {

using namespace server::store;

class WalletStore : public testing::TestWithParam<StoreDatabase> {
protected:
    std::unique_ptr<SqlStore> store = GetParam().open();
    Wallet wallet{store->Database()};

    std::string NewUser(Minor deposit = 0, Minor winnings = 0) {
        const std::string id = store->AddUser("Asha", deposit, false).user.id;
        if (winnings > 0) {
            const LedgerMove won{"grant:" + id + ":won",
                                 "grant",
                                 {{WORLD_GRANTS, -winnings}, {WinningsAccount(id), winnings}},
                                 ""};
            EXPECT_EQ(store->Post(won), MoveResult::Applied);
        }
        return id;
    }
    Balances Of(const std::string& userId) { return store->BalancesOf(userId).value(); }
    int64_t Count(const std::string& table) {
        return store->Database().With(
            [&](Tx& tx) { return tx.Query("SELECT COUNT(*) FROM " + table).at(0).Int(0); });
    }
    void ExpectLedgerAddsUp() {
        const LedgerCheck check = CheckLedger(store->Database());
        EXPECT_EQ(check.sum, 0);
        EXPECT_EQ(check.accountsOff, 0);
    }
};

TEST_P(WalletStore, OffersTheSeededMethodsWithWhatTheScreensShow) {
    const auto deposits = wallet.DepositMethods();
    ASSERT_EQ(deposits.size(), 2u);
    EXPECT_EQ(deposits[0].name, "UPI");
    EXPECT_FALSE(deposits[0].upiId.empty());
    EXPECT_GT(deposits[0].minAmount, 0);
    EXPECT_EQ(deposits[1].name, "Bank Transfer");
    EXPECT_TRUE(deposits[1].upiId.empty());
    EXPECT_FALSE(deposits[1].accountNumber.empty());
    EXPECT_FALSE(deposits[1].ifscCode.empty());
    const auto payouts = wallet.WithdrawMethods();
    ASSERT_EQ(payouts.size(), 2u);
    EXPECT_EQ(payouts[0].details.at(0), "upiId");
    EXPECT_EQ(payouts[1].detailKind, "bank");
    EXPECT_EQ(payouts[1].chargeHundredths, 200);
}

TEST_P(WalletStore, ADepositIsCreditedOnceHoweverOftenItIsApproved) {
    const std::string user = NewUser(500);
    Deposit d;
    ASSERT_EQ(wallet.CreateDeposit({user, "upi", 25000, "123456789012", ""}, &d), WalletResult::Done);
    EXPECT_EQ(d.status, "pending");
    EXPECT_EQ(Of(user).deposit, 500); // nothing until an operator has looked
    EXPECT_EQ(wallet.PendingDeposits().size(), 1u);

    EXPECT_EQ(wallet.ApproveDeposit(d.id), WalletResult::Done);
    EXPECT_EQ(wallet.ApproveDeposit(d.id), WalletResult::AlreadyDone);
    EXPECT_EQ(wallet.RejectDeposit(d.id), WalletResult::AlreadyDecided);
    EXPECT_EQ(Of(user).deposit, 25500);
    EXPECT_EQ(wallet.DepositById(d.id)->status, "approved");
    EXPECT_TRUE(store->Posted("deposit:" + d.id + ":approve"));
    EXPECT_TRUE(wallet.PendingDeposits().empty());

    Deposit refused;
    ASSERT_EQ(wallet.CreateDeposit({user, "upi", 1000, "999999999999", ""}, &refused), WalletResult::Done);
    EXPECT_EQ(wallet.RejectDeposit(refused.id), WalletResult::Done);
    EXPECT_EQ(wallet.ApproveDeposit(refused.id), WalletResult::AlreadyDecided);
    EXPECT_EQ(wallet.ApproveDeposit("d-nope"), WalletResult::NotFound);
    EXPECT_EQ(Of(user).deposit, 25500);
    const auto history = wallet.DepositsOf(user);
    ASSERT_EQ(history.size(), 2u);
    ExpectLedgerAddsUp();
}

TEST_P(WalletStore, RefusesDepositsThatBreakARuleAndRecordsNothing) {
    const std::string user = NewUser();
    ASSERT_EQ(wallet.CreateDeposit({user, "upi", 5000, "111111111111", ""}), WalletResult::Done);
    struct Case {
        const char* what;
        NewDeposit request;
        WalletResult expected;
    };
    const Case cases[] = {
        {"unknown method", {user, "paypal", 5000, "222222222222", ""}, WalletResult::UnknownMethod},
        {"unknown user", {"u-nobody", "upi", 5000, "222222222222", ""}, WalletResult::UnknownUser},
        {"below the method's minimum", {user, "upi", 999, "222222222222", ""}, WalletResult::BelowMinimum},
        {"nothing", {user, "upi", 0, "222222222222", ""}, WalletResult::BelowMinimum},
        {"negative", {user, "upi", -5000, "222222222222", ""}, WalletResult::BelowMinimum},
        {"above the method's maximum",
         {user, "upi", 5000001, "222222222222", ""},
         WalletResult::AboveMaximum},
        {"a reference named before",
         {user, "upi", 5000, "111111111111", ""},
         WalletResult::DuplicateReference},
        {"SQL in the method", {user, "upi' OR '1'='1", 5000, "x", ""}, WalletResult::UnknownMethod},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wallet.CreateDeposit(c.request), c.expected) << c.what;
    EXPECT_EQ(Count("deposits"), 1);

    // A reference whose deposit was rejected may be named again; a player has only so many
    // deposits waiting at once.
    const std::string first = wallet.DepositsOf(user).at(0).id;
    ASSERT_EQ(wallet.RejectDeposit(first), WalletResult::Done);
    EXPECT_EQ(wallet.CreateDeposit({user, "upi", 5000, "111111111111", ""}), WalletResult::Done);
    for (int i = 1; i < MAX_PENDING_DEPOSITS; ++i)
        EXPECT_EQ(wallet.CreateDeposit({user, "upi", 5000, "ref" + std::to_string(i), ""}),
                  WalletResult::Done);
    EXPECT_EQ(wallet.CreateDeposit({user, "upi", 5000, "one-too-many", ""}), WalletResult::TooManyPending);
    ExpectLedgerAddsUp();
}

TEST_P(WalletStore, AWithdrawalIsHeldFromTheWinningsAndPaidOrGivenBackOnce) {
    const std::string user = NewUser(100000, 80000);
    struct Refusal {
        const char* what;
        NewWithdrawal request;
        WalletResult expected;
    };
    const Refusal refusals[] = {
        {"more than the winnings", {user, "upi-payout", 80001, "{}"}, WalletResult::InsufficientWinnings},
        {"below the minimum", {user, "upi-payout", 9999, "{}"}, WalletResult::BelowMinimum},
        {"above the maximum", {user, "bank-payout", 10000001, "{}"}, WalletResult::AboveMaximum},
        {"unknown method", {user, "cash", 20000, "{}"}, WalletResult::UnknownMethod},
        {"unknown user", {"u-nobody", "upi-payout", 20000, "{}"}, WalletResult::UnknownUser},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(wallet.RequestWithdrawal(r.request), r.expected) << r.what;
    EXPECT_EQ(Count("withdrawals"), 0);
    EXPECT_EQ(Of(user).winnings, 80000);

    Withdrawal bank;
    ASSERT_EQ(wallet.RequestWithdrawal({user, "bank-payout", 60000, R"({"a":"b"})"}, &bank),
              WalletResult::Done);
    EXPECT_EQ(bank.fee, 1200); // 2 % of 600 rupees
    EXPECT_EQ(Of(user).winnings, 20000);
    EXPECT_EQ(Of(user).deposit, 100000); // deposits are never paid out
    EXPECT_FALSE(wallet.WithdrawalStatusOf(user).canWithdraw);
    EXPECT_FALSE(wallet.WithdrawalStatusOf(user).warning.empty());
    EXPECT_EQ(wallet.RequestWithdrawal({user, "upi-payout", 10000, "{}"}), WalletResult::TooManyPending);

    EXPECT_EQ(wallet.MarkWithdrawalPaid(bank.id), WalletResult::Done);
    EXPECT_EQ(wallet.MarkWithdrawalPaid(bank.id), WalletResult::AlreadyDone);
    EXPECT_EQ(wallet.RejectWithdrawal(bank.id), WalletResult::AlreadyDecided);
    EXPECT_EQ(Of(user).winnings, 20000);
    EXPECT_TRUE(wallet.WithdrawalStatusOf(user).canWithdraw);

    Withdrawal upi;
    ASSERT_EQ(wallet.RequestWithdrawal({user, "upi-payout", 20000, "{}"}, &upi), WalletResult::Done);
    EXPECT_EQ(Of(user).winnings, 0);
    EXPECT_EQ(wallet.RejectWithdrawal(upi.id), WalletResult::Done);
    EXPECT_EQ(wallet.RejectWithdrawal(upi.id), WalletResult::AlreadyDone);
    EXPECT_EQ(wallet.MarkWithdrawalPaid(upi.id), WalletResult::AlreadyDecided);
    EXPECT_EQ(Of(user).winnings, 20000);

    store->Database().With([](Tx& tx) {
        EXPECT_EQ(PostedTo(tx, HELD_WITHDRAWALS), 0);      // nothing left waiting
        EXPECT_EQ(PostedTo(tx, HOUSE_FEES), 1200);         // the house: the fee
        EXPECT_EQ(PostedTo(tx, WORLD_WITHDRAWALS), 58800); // paid out: the rest
        return 0;
    });
    EXPECT_EQ(wallet.WithdrawalsOf(user).size(), 2u);
    ExpectLedgerAddsUp();
}

TEST_P(WalletStore, AnIdentityProofIsReviewedOneAtATime) {
    const std::string user = NewUser();
    EXPECT_EQ(wallet.KycStatusOf(user).status, "not_submitted");
    EXPECT_EQ(wallet.ApproveIdentity(user), WalletResult::NotFound);
    ASSERT_EQ(wallet.SubmitIdentityProof(user, "a.png", "image/png"), WalletResult::Done);
    EXPECT_EQ(wallet.KycStatusOf(user).status, "pending");
    EXPECT_EQ(wallet.SubmitIdentityProof(user, "b.png", "image/png"), WalletResult::NotAllowed);
    EXPECT_EQ(wallet.PendingIdentityProofs().size(), 1u);

    EXPECT_EQ(wallet.RejectIdentity(user), WalletResult::Done);
    EXPECT_EQ(wallet.RejectIdentity(user), WalletResult::AlreadyDone);
    EXPECT_EQ(wallet.KycStatusOf(user).status, "rejected");
    EXPECT_FALSE(wallet.KycStatusOf(user).verified);

    ASSERT_EQ(wallet.SubmitIdentityProof(user, "c.jpg", "image/jpeg"), WalletResult::Done);
    EXPECT_EQ(wallet.ApproveIdentity(user), WalletResult::Done);
    EXPECT_EQ(wallet.RejectIdentity(user), WalletResult::AlreadyDecided);
    EXPECT_TRUE(wallet.KycStatusOf(user).verified);
    EXPECT_EQ(wallet.SubmitIdentityProof(user, "d.png", "image/png"), WalletResult::NotAllowed);
    EXPECT_EQ(wallet.SubmitIdentityProof("u-nobody", "e.png", "image/png"), WalletResult::UnknownUser);
    EXPECT_TRUE(wallet.PendingIdentityProofs().empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, WalletStore, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

} // namespace
