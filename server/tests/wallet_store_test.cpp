// The wallet's store: deposits credited once whatever an operator repeats, a payment
// reference counted once in its canonical form (also when two requests name it at once, and
// across the schema step that brought the rule), withdrawals held from the winnings and paid or
// given back once, a first withdrawal only with a verified identity, nothing in or out for a
// suspended or banned account, refusals that change nothing, identity proofs one at a time;
// and after every step the ledger adds up.
#include "postgres_cluster.h"
#include "store_databases.h"
#include "wallet_ledger_check.h"

#include "store/postgres_db.h"
#include "store/schema.h"
#include "store/sql_accounts.h"
#include "store/sqlite_db.h"
#include "store/wallet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

namespace {

using namespace server::store;

// Each test gets its own fixture object, so it starts with a newly opened store and runs once for
// every database that StoreDatabases() lists. The tests count whole tables, so rows from another
// test would upset them.
class WalletStore : public testing::TestWithParam<StoreDatabase> {
protected:
    // The wallet's initialiser dereferences the store, so the store has to stay declared above it.
    // Members are destroyed in reverse order, which also ends the wallet before the database it
    // works on.
    std::unique_ptr<SqlStore> store = GetParam().open();
    Wallet wallet{store->Database()};

    // Makes a player who is ready to use money. The opening deposit goes in through AddUser,
    // adulthood is confirmed next, and winnings are posted only when asked for. NewUser(0, 90000)
    // gives a player with nothing deposited and 90000 won. Amounts are in hundredths of a rupee,
    // so that is 900 rupees.
    std::string NewUser(Minor deposit = 0, Minor winnings = 0) {
        const std::string id = store->AddUser("Asha", deposit, false).user.id;
        EXPECT_EQ(PlayLimits(store->Database()).ConfirmAdult(id), PlayLimitResult::Done);
        if (winnings > 0) {
            // Winnings come from a real ledger move and not from an edited balance, because
            // ExpectLedgerAddsUp would otherwise fail. The two legs cancel out: 80000 won is
            // -80000 on WORLD_GRANTS and +80000 on the player's account. The user id in the move's
            // id keeps the grants of two players apart.
            const LedgerMove won{"grant:" + id + ":won",
                                 "grant",
                                 {{WORLD_GRANTS, -winnings}, {WinningsAccount(id), winnings}},
                                 ""};
            EXPECT_EQ(store->Post(won), MoveResult::Applied);
        }
        return id;
    }
    // value() throws when there are no balances for the id, so a mistyped player fails the test
    // instead of reading as zero.
    Balances Of(const std::string& userId) { return store->BalancesOf(userId).value(); }
    // Counts the rows of every player and every status. SQL cannot bind a table name as a
    // parameter, so it is joined into the text; the callers here pass literals.
    int64_t Count(const std::string& table) {
        return store->Database().With(
            [&](Tx& tx) { return tx.Query("SELECT COUNT(*) FROM " + table).at(0).Int(0); });
    }
    // Called at the end of the tests that move money, since a wrong move can leave one player's
    // balance looking right while another account is off. The last check prints the whole result,
    // which also shows the figures behind the two before it.
    void ExpectLedgerAddsUp() {
        const LedgerCheck check = CheckLedger(store->Database());
        EXPECT_EQ(check.sum, 0);
        EXPECT_EQ(check.accountsOff, 0);
        EXPECT_EQ(check.breaches, 0) << check;
    }
    // An approved identity proof: what a first withdrawal needs.
    void Verify(const std::string& userId) {
        // The proof has to be submitted first, as approving a player who sent none gives NotFound.
        // A failed ASSERT here leaves only this helper; the calling test carries on and fails at
        // its next withdrawal.
        ASSERT_EQ(wallet.SubmitIdentityProof(userId, "id.png", "image/png"), WalletResult::Done);
        ASSERT_EQ(wallet.ApproveIdentity(userId), WalletResult::Done);
    }
};

// The order of the lists is part of what is checked: UPI comes first and the bank second, both for
// deposits and for payouts. The sizes are asserted before any index is used, so a missing method
// stops the test instead of reading past the end.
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
    // The charge is in hundredths of a percent: 200 is 2 %, which makes a fee of 1200 on a
    // withdrawal of 60000.
    EXPECT_EQ(payouts[1].chargeHundredths, 200);
}

TEST_P(WalletStore, ADepositIsCreditedOnceHoweverOftenItIsApproved) {
    const std::string user = NewUser(500);
    Deposit d;
    ASSERT_EQ(wallet.CreateDeposit({user, "upi", 25000, "123456789012", ""}, &d), WalletResult::Done);
    EXPECT_EQ(d.status, "pending");
    EXPECT_EQ(Of(user).deposit, 500); // nothing until an operator has looked
    EXPECT_EQ(wallet.PendingDeposits().size(), 1u);

    // Repeating the same decision gives AlreadyDone and asking for the opposite one gives
    // AlreadyDecided. An operator's double click can thus be told from a real conflict, and
    // neither moves money: 500 + 25000 stays 25500 after all three calls.
    EXPECT_EQ(wallet.ApproveDeposit(d.id), WalletResult::Done);
    EXPECT_EQ(wallet.ApproveDeposit(d.id), WalletResult::AlreadyDone);
    EXPECT_EQ(wallet.RejectDeposit(d.id), WalletResult::AlreadyDecided);
    EXPECT_EQ(Of(user).deposit, 25500);
    EXPECT_EQ(wallet.DepositById(d.id)->status, "approved");
    // The ledger move's id is built from the deposit's id, so one deposit has one approval move by
    // name.
    EXPECT_TRUE(store->Posted("deposit:" + d.id + ":approve"));
    EXPECT_TRUE(wallet.PendingDeposits().empty());

    // The same rule the other way round: once rejected, a deposit cannot be approved. It needs a
    // reference of its own because the approved deposit still holds the first one.
    Deposit refused;
    ASSERT_EQ(wallet.CreateDeposit({user, "upi", 1000, "999999999999", ""}, &refused), WalletResult::Done);
    EXPECT_EQ(wallet.RejectDeposit(refused.id), WalletResult::Done);
    EXPECT_EQ(wallet.ApproveDeposit(refused.id), WalletResult::AlreadyDecided);
    EXPECT_EQ(wallet.ApproveDeposit("d-nope"), WalletResult::NotFound);
    EXPECT_EQ(Of(user).deposit, 25500);
    // The history keeps decided deposits, the rejected one included, while the pending list above
    // was empty once the first was approved.
    const auto history = wallet.DepositsOf(user);
    ASSERT_EQ(history.size(), 2u);
    ExpectLedgerAddsUp();
}

TEST_P(WalletStore, RefusesDepositsThatBreakARuleAndRecordsNothing) {
    const std::string user = NewUser();
    // This deposit takes the reference that one of the cases below names again, and it is the
    // single row the count after them expects.
    ASSERT_EQ(wallet.CreateDeposit({user, "upi", 5000, "111111111111", ""}), WalletResult::Done);
    struct Case {
        const char* what;
        NewDeposit request;
        WalletResult expected;
    };
    // The amounts sit next to the limits: 999 is refused here, while another test deposits 1000 by
    // the same method. The last row's method text would match every method if it were joined into
    // the SQL; treated as a plain value it matches none.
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
    // The loop starts at 1 because the deposit made just above is already waiting. It adds
    // MAX_PENDING_DEPOSITS - 1 more, which fills the limit exactly, so the next request is the
    // first one over it. The rejected deposit no longer counts. Each reference differs, so that a
    // duplicate cannot be the reason for a refusal.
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
    // The player is not yet verified, so these rows also fix the order of the rules. 80001 must
    // fail for the winnings and not for the identity, and 10000001 must fail for the maximum
    // although it is far above the winnings too. Asking for the identity earlier would change the
    // answers of the rows before the last.
    const Refusal refusals[] = {
        {"more than the winnings", {user, "upi-payout", 80001, "{}"}, WalletResult::InsufficientWinnings},
        {"below the minimum", {user, "upi-payout", 9999, "{}"}, WalletResult::BelowMinimum},
        {"above the maximum", {user, "bank-payout", 10000001, "{}"}, WalletResult::AboveMaximum},
        {"unknown method", {user, "cash", 20000, "{}"}, WalletResult::UnknownMethod},
        {"unknown user", {"u-nobody", "upi-payout", 20000, "{}"}, WalletResult::UnknownUser},
        {"a first one before the identity is verified",
         {user, "upi-payout", 20000, "{}"},
         WalletResult::IdentityNotVerified},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(wallet.RequestWithdrawal(r.request), r.expected) << r.what;
    EXPECT_EQ(Count("withdrawals"), 0);
    EXPECT_EQ(Of(user).winnings, 80000);
    // Only now, because the last refusal above needs a player without a verified identity.
    Verify(user);

    Withdrawal bank;
    // The money leaves the winnings when the withdrawal is requested, not when it is paid: 80000 -
    // 60000 leaves 20000. The fee is taken out of the 60000 and not added to it, otherwise the
    // player would be left with 18800.
    ASSERT_EQ(wallet.RequestWithdrawal({user, "bank-payout", 60000, R"({"a":"b"})"}, &bank),
              WalletResult::Done);
    EXPECT_EQ(bank.fee, 1200); // 2 % of 600 rupees
    EXPECT_EQ(Of(user).winnings, 20000);
    EXPECT_EQ(Of(user).deposit, 100000); // deposits are never paid out
    EXPECT_FALSE(wallet.WithdrawalStatusOf(user).canWithdraw);
    EXPECT_FALSE(wallet.WithdrawalStatusOf(user).warning.empty());
    // 10000 would fit in the 20000 still there, so the refusal comes from the withdrawal that is
    // waiting and not from the balance.
    EXPECT_EQ(wallet.RequestWithdrawal({user, "upi-payout", 10000, "{}"}), WalletResult::TooManyPending);

    EXPECT_EQ(wallet.MarkWithdrawalPaid(bank.id), WalletResult::Done);
    EXPECT_EQ(wallet.MarkWithdrawalPaid(bank.id), WalletResult::AlreadyDone);
    EXPECT_EQ(wallet.RejectWithdrawal(bank.id), WalletResult::AlreadyDecided);
    // Paying takes nothing more from the player, since the whole amount was already held.
    EXPECT_EQ(Of(user).winnings, 20000);
    EXPECT_TRUE(wallet.WithdrawalStatusOf(user).canWithdraw);

    Withdrawal upi;
    // Exactly everything that is left, which is allowed and brings the winnings to 0.
    ASSERT_EQ(wallet.RequestWithdrawal({user, "upi-payout", 20000, "{}"}, &upi), WalletResult::Done);
    EXPECT_EQ(Of(user).winnings, 0);
    EXPECT_EQ(wallet.RejectWithdrawal(upi.id), WalletResult::Done);
    EXPECT_EQ(wallet.RejectWithdrawal(upi.id), WalletResult::AlreadyDone);
    EXPECT_EQ(wallet.MarkWithdrawalPaid(upi.id), WalletResult::AlreadyDecided);
    // Two rejections give the 20000 back once. A second refund would show 40000 here.
    EXPECT_EQ(Of(user).winnings, 20000);

    // The ledger's view of both withdrawals. The bank one splits its 60000 into 1200 for the house
    // and 58800 paid out; the rejected one went into the held account and came back, so it leaves
    // no trace in these totals.
    store->Database().With([](Tx& tx) {
        EXPECT_EQ(PostedTo(tx, HELD_WITHDRAWALS), 0);      // nothing left waiting
        EXPECT_EQ(PostedTo(tx, HOUSE_FEES), 1200);         // the house: the fee
        EXPECT_EQ(PostedTo(tx, WORLD_WITHDRAWALS), 58800); // paid out: the rest
        return 0;
    });
    EXPECT_EQ(wallet.WithdrawalsOf(user).size(), 2u);
    ExpectLedgerAddsUp();
}

// Walks through the states: not_submitted, pending, rejected, pending again, approved. A new proof
// is taken only from not_submitted or rejected, so neither a proof under review nor an approved
// one can be replaced.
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

    // A rejection is not final for the player, only for that proof: a new one opens a new review,
    // and this time it can be approved.
    ASSERT_EQ(wallet.SubmitIdentityProof(user, "c.jpg", "image/jpeg"), WalletResult::Done);
    EXPECT_EQ(wallet.ApproveIdentity(user), WalletResult::Done);
    EXPECT_EQ(wallet.RejectIdentity(user), WalletResult::AlreadyDecided);
    EXPECT_TRUE(wallet.KycStatusOf(user).verified);
    EXPECT_EQ(wallet.SubmitIdentityProof(user, "d.png", "image/png"), WalletResult::NotAllowed);
    EXPECT_EQ(wallet.SubmitIdentityProof("u-nobody", "e.png", "image/png"), WalletResult::UnknownUser);
    EXPECT_TRUE(wallet.PendingIdentityProofs().empty());
}

TEST(CanonicalReference, KeepsTheLettersAndDigitsInCapitalsWithoutLeadingZeros) {
    struct Case {
        const char* typed;
        const char* canonical;
    };
    // Separators have to go before the leading zeros do. "00-05254/8045.0039" first becomes
    // 000525480450039 and then 525480450039; the other way round, the zero after the dash would
    // stay. A prefix such as "utr:" is made of letters and is kept. Input with nothing left gives
    // an empty string, which CreateDeposit answers with BadReference.
    const Case cases[] = {
        {"525480450039", "525480450039"},
        {"5254-8045-0039", "525480450039"},
        {"0525480450039", "525480450039"},
        {"  5254 8045 0039\t", "525480450039"},
        {"00-05254/8045.0039", "525480450039"},
        {"utr:ab12cd", "UTRAB12CD"},
        {"0a0b", "A0B"}, // only the zeros in front go
        {"000000", ""},
        {"---", ""},
        {"₹5254", "5254"}, // letters of other scripts are not a bank's
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanonicalReference(c.typed), c.canonical) << c.typed;
}

TEST_P(WalletStore, APaymentReferenceCountsOnceInItsCanonicalFormAcrossMethodsAndPlayers) {
    const std::string asha = NewUser(), ravi = NewUser();
    Deposit first, letters;
    ASSERT_EQ(wallet.CreateDeposit({asha, "upi", 5000, "5254-8045-0039", ""}, &first), WalletResult::Done);
    EXPECT_EQ(first.reference, "5254-8045-0039"); // shown as the player typed it
    ASSERT_EQ(wallet.CreateDeposit({asha, "upi", 5000, "ab12-cd34-ef", ""}, &letters), WalletResult::Done);
    struct Case {
        const char* what;
        NewDeposit request;
        WalletResult expected;
    };
    // Two deposits are waiting at this point, with the canonical forms 525480450039 and
    // AB12CD34EF. The duplicate rows reduce to one of these, whatever the method or the player.
    // The last two rows reduce to an empty string, which could not tell one payment from another,
    // so they are refused as bad and not as duplicates.
    const Case cases[] = {
        {"the digits alone", {asha, "upi", 5000, "525480450039", ""}, WalletResult::DuplicateReference},
        {"a leading zero", {asha, "upi", 5000, "0525480450039", ""}, WalletResult::DuplicateReference},
        {"spaces", {asha, "upi", 5000, "5254 8045 0039", ""}, WalletResult::DuplicateReference},
        {"another method",
         {asha, "bank-transfer", 20000, "525480450039", ""},
         WalletResult::DuplicateReference},
        {"another player", {ravi, "upi", 5000, "5254-8045-0039", ""}, WalletResult::DuplicateReference},
        {"other capitals",
         {ravi, "bank-transfer", 20000, "AB12CD34EF", ""},
         WalletResult::DuplicateReference},
        {"nothing but zeros", {ravi, "upi", 5000, "0000-0000", ""}, WalletResult::BadReference},
        {"nothing but separators", {ravi, "upi", 5000, "- -", ""}, WalletResult::BadReference},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wallet.CreateDeposit(c.request), c.expected) << c.what;
    EXPECT_EQ(Count("deposits"), 2);

    // An approved deposit keeps its reference; a rejected one lets go of it, for the player who
    // really paid.
    ASSERT_EQ(wallet.ApproveDeposit(first.id), WalletResult::Done);
    EXPECT_EQ(wallet.CreateDeposit({ravi, "upi", 5000, "525480450039", ""}),
              WalletResult::DuplicateReference);
    // Rejecting frees the reference for whoever names it next. Ravi does so first, and Asha, who
    // had named it before, is now the duplicate.
    ASSERT_EQ(wallet.RejectDeposit(letters.id), WalletResult::Done);
    EXPECT_EQ(wallet.CreateDeposit({ravi, "bank-transfer", 20000, "AB12CD34EF", ""}), WalletResult::Done);
    EXPECT_EQ(wallet.CreateDeposit({asha, "upi", 5000, "ab12cd34ef", ""}), WalletResult::DuplicateReference);
    // The approved deposit, the rejected one and Ravi's new one. Only the approved one was
    // credited, so Ravi's balance is still 0.
    EXPECT_EQ(Count("deposits"), 3);
    EXPECT_EQ(Of(asha).deposit, 5000);
    EXPECT_EQ(Of(ravi).deposit, 0);
    ExpectLedgerAddsUp();
}

TEST_P(WalletStore, RequestsNamingOnePaymentAtOnceMakeOneDeposit) {
    constexpr int CLIENTS = 8;
    // One player for each client, all made before any thread starts, so the threads only read this
    // list.
    std::vector<std::string> players;
    for (int i = 0; i < CLIENTS; ++i)
        players.push_back(NewUser());
    for (int round = 0; round < 4; ++round) {
        // Each client types the same payment its own way, at its own method.
        const std::string utr = "31" + std::to_string(round) + "480450039";
        // In round 0 these are 310480450039, 00310480450039, 3104-8045-0039 and 310480 450039, all
        // with the same canonical form. The round's digit changes the payment, so a deposit from
        // an earlier round cannot be what makes the duplicates.
        const std::string forms[] = {utr, "00" + utr,
                                     utr.substr(0, 4) + "-" + utr.substr(4, 4) + "-" + utr.substr(8),
                                     utr.substr(0, 6) + " " + utr.substr(6)};
        std::atomic<int> made{0}, duplicates{0}, others{0};
        std::vector<std::thread> clients;
        // The index is captured by copy because the loop goes on changing it while the threads
        // run. Even clients use the bank transfer and odd ones UPI, and the four forms are each
        // used by two clients, so the race crosses methods, players and spellings at once.
        for (int i = 0; i < CLIENTS; ++i)
            clients.emplace_back([&, i] {
                const NewDeposit d{players[static_cast<size_t>(i)], i % 2 ? "upi" : "bank-transfer", 20000,
                                   forms[i % 4], ""};
                switch (wallet.CreateDeposit(d)) {
                case WalletResult::Done:
                    ++made;
                    break;
                case WalletResult::DuplicateReference:
                    ++duplicates;
                    break;
                default:
                    ++others;
                }
            });
        // All threads are joined before the counters are read. It also has to happen before the
        // round ends, since the threads hold references to its forms and counters.
        for (std::thread& t : clients)
            t.join();
        EXPECT_EQ(made.load(), 1) << "round " << round;
        EXPECT_EQ(duplicates.load(), CLIENTS - 1) << "round " << round;
        // A client that loses the race must get the ordinary duplicate answer; any other result,
        // such as a refusal for another reason, lands here.
        EXPECT_EQ(others.load(), 0) << "round " << round;
    }
    EXPECT_EQ(Count("deposits"), 4);
}

TEST_P(WalletStore, AFirstWithdrawalWaitsForAnApprovedIdentityAndAPaidOneIsNotAskedAgain) {
    const std::string asha = NewUser(0, 90000), old = NewUser(0, 90000);
    const NewWithdrawal upi{asha, "upi-payout", 20000, R"({"upiId":"asha@okaxis"})"};
    EXPECT_EQ(wallet.RequestWithdrawal(upi), WalletResult::IdentityNotVerified); // nothing sent
    ASSERT_EQ(wallet.SubmitIdentityProof(asha, "a.png", "image/png"), WalletResult::Done);
    EXPECT_EQ(wallet.RequestWithdrawal(upi), WalletResult::IdentityNotVerified); // under review
    ASSERT_EQ(wallet.RejectIdentity(asha), WalletResult::Done);
    EXPECT_EQ(wallet.RequestWithdrawal(upi), WalletResult::IdentityNotVerified); // refused
    EXPECT_EQ(Count("withdrawals"), 0);
    EXPECT_EQ(Of(asha).winnings, 90000);
    ASSERT_EQ(wallet.SubmitIdentityProof(asha, "b.png", "image/png"), WalletResult::Done);
    ASSERT_EQ(wallet.ApproveIdentity(asha), WalletResult::Done);
    Withdrawal w;
    ASSERT_EQ(wallet.RequestWithdrawal(upi, &w), WalletResult::Done);
    EXPECT_EQ(Of(asha).winnings, 70000);

    // A player paid before identities were asked for is not asked now; one whose withdrawal was
    // only rejected is.
    store->Database().Transact([&](Tx& tx) {
        // Written straight into the table, with no ledger move, so this player's winnings stay at
        // 90000. The rejected row goes in alone first, to show that a past withdrawal is not
        // enough in itself.
        tx.Exec("INSERT INTO withdrawals (id, user_id, method_id, amount, fee, details, status, created_at) "
                "VALUES ('w-old-rejected', $1, 'upi-payout', 10000, 0, '{}', 'rejected', 1)",
                {old});
    });
    const NewWithdrawal again{old, "upi-payout", 20000, R"({"upiId":"old@okaxis"})"};
    EXPECT_EQ(wallet.RequestWithdrawal(again), WalletResult::IdentityNotVerified);
    store->Database().Transact([&](Tx& tx) {
        tx.Exec("INSERT INTO withdrawals (id, user_id, method_id, amount, fee, details, status, created_at) "
                "VALUES ('w-old-paid', $1, 'upi-payout', 10000, 0, '{}', 'paid', 2)",
                {old});
    });
    // The paid row is the only thing that changed since the refusal above. No proof was ever sent,
    // as the status below shows, and the 20000 is taken from the untouched 90000.
    EXPECT_EQ(wallet.RequestWithdrawal(again), WalletResult::Done);
    EXPECT_EQ(Of(old).winnings, 70000);
    EXPECT_EQ(wallet.KycStatusOf(old).status, "not_submitted");
    ExpectLedgerAddsUp();
}

TEST_P(WalletStore, ASuspendedOrBannedAccountMovesNoMoneyInOrOut) {
    const std::string user = NewUser(0, 90000);
    // With the identity approved, a refused withdrawal below can only come from the account's
    // status.
    Verify(user);
    SqlAccounts accounts(store->Database());
    ASSERT_TRUE(accounts.ProfileOf(user, 1).has_value()); // the profile row the status lives in
    // Both states are tried on the same player with the same reference. The deposit made with it
    // after reactivation succeeds, so a refused request does not claim its reference.
    for (const AccountStatus status : {AccountStatus::Suspended, AccountStatus::Banned}) {
        ASSERT_TRUE(accounts.SetStatus(user, status, "chargebacks", 2));
        EXPECT_EQ(wallet.CreateDeposit({user, "upi", 5000, "612345678901", ""}), WalletResult::AccountClosed)
            << StatusName(status);
        EXPECT_EQ(wallet.RequestWithdrawal({user, "upi-payout", 20000, "{}"}), WalletResult::AccountClosed)
            << StatusName(status);
    }
    EXPECT_EQ(Count("deposits"), 0);
    EXPECT_EQ(Count("withdrawals"), 0);
    EXPECT_EQ(Of(user).winnings, 90000);
    // Reopening the account is enough for both directions; the identity approved earlier still
    // counts.
    ASSERT_TRUE(accounts.SetStatus(user, AccountStatus::Active, "", 3));
    EXPECT_EQ(wallet.CreateDeposit({user, "upi", 5000, "612345678901", ""}), WalletResult::Done);
    EXPECT_EQ(wallet.RequestWithdrawal({user, "upi-payout", 20000, "{}"}), WalletResult::Done);
    ExpectLedgerAddsUp();
}

INSTANTIATE_TEST_SUITE_P(Databases, WalletStore, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

// A store from before references were compared in their canonical form, with payments named
// twice in ways the old rule let through, brought up to date.
class WalletReferenceStep : public testing::TestWithParam<StoreDatabase> {
protected:
    // The database without the store over it, at the steps up to `version`.
    std::unique_ptr<Db> RawAt(int version) {
        std::unique_ptr<Db> db;
        // The argument is either a PostgreSQL address or the name of a SQLite database, and the
        // prefix tells which. rfind with position 0 looks only at the start of the string. The
        // PostgreSQL password is handed over separately, in the options.
        const std::string at = scratch->StoreArgument();
        if (at.rfind("postgresql://", 0) == 0) {
            PostgresOptions o;
            o.password = server::testing::TestPostgres().Password();
            db = std::make_unique<PostgresDb>(at, o);
        } else {
            db = std::make_unique<SqliteDb>(at);
        }
        // Stopping at the given version leaves the later steps undone, so that opening the store
        // afterwards has to run them over the rows put in between.
        std::vector<Migration> steps;
        for (const Migration& m : AllMigrations())
            if (m.version <= version) steps.push_back(m);
        Migrate(*db, steps, 1);
        return db;
    }

    // Holds the database for the whole test, so that RawAt and the store opened later work on the
    // same one.
    std::unique_ptr<ScratchDatabase> scratch = GetParam().scratch();
};

TEST_P(WalletReferenceStep, KeepsTheOldestOfAPaymentNamedTwiceAndRunsThrough) {
    {
        // The inner block ends this connection before the store opens the same database and
        // changes its schema.
        const auto db = RawAt(20);
        db->Transact([](Tx& tx) {
            for (const char* user : {"u1", "u2"})
                tx.Exec("INSERT INTO users (id, name, created_at) VALUES ($1, 'P', 1)", {std::string(user)});
            struct Row {
                const char *id, *user, *method, *reference, *status;
                int64_t at;
            };
            // d1 is the oldest of one payment that d2 (its later twin at another method), d3
            // (without the dashes) and d4 (rejected) name too; d5 and d6 name another payment
            // at the same second, d5 first by id.
            const Row rows[] = {
                {"d2", "u2", "bank-transfer", "5254-8045-0039", "approved", 20},
                {"d1", "u1", "upi", "5254-8045-0039", "approved", 10},
                {"d3", "u1", "upi", "525480450039", "pending", 30},
                {"d4", "u2", "upi", "0525480450039", "rejected", 5},
                {"d6", "u2", "upi", "AB12CD", "pending", 40},
                {"d5", "u1", "bank-transfer", "AB12CD", "pending", 40},
                {"d7", "u1", "upi", "777777777777", "pending", 50},
            };
            // The rows go in out of order, d2 before d1 and d6 before d5, so going by insertion
            // order would keep the wrong ones. d4 is older than d1, at 5 against 10, but it was
            // rejected and must not win.
            for (const Row& r : rows)
                tx.Exec(
                    "INSERT INTO deposits (id, user_id, method_id, amount, reference, status, created_at) "
                    "VALUES ($1, $2, $3, 20000, $4, $5, $6)",
                    {std::string(r.id), std::string(r.user), std::string(r.method), std::string(r.reference),
                     std::string(r.status), r.at});
        });
    }
    const auto store = scratch->Open();
    EXPECT_EQ(store->SchemaVersion(), AllMigrations().back().version);
    // An empty optional stands for a NULL key, which differs from an empty text. Comparing whole
    // maps also notices a row that was lost or added.
    std::map<std::string, std::optional<std::string>> keys;
    store->Database().Transact([&](Tx& tx) {
        for (const auto& r : tx.Query("SELECT id, reference_key, reference FROM deposits"))
            keys[r.Text(0)] = r.Null(1) ? std::nullopt : std::optional<std::string>(r.Text(1));
    });
    // d1 keeps the key as the oldest deposit not rejected, and d5 wins the tie at 40 by its id. d2
    // was approved and still loses its key, but its row stays. d7 shares its payment with nobody
    // and keeps its key.
    const std::map<std::string, std::optional<std::string>> expected = {
        {"d1", "525480450039"}, {"d2", std::nullopt}, {"d3", std::nullopt},   {"d4", std::nullopt},
        {"d5", "AB12CD"},       {"d6", std::nullopt}, {"d7", "777777777777"},
    };
    EXPECT_EQ(keys, expected);

    // From now on the kept keys decide.
    Wallet wallet(store->Database());
    // The users here were written straight into the table, so u2 still needs the confirmation that
    // NewUser gives elsewhere.
    ASSERT_EQ(PlayLimits(store->Database()).ConfirmAdult("u2"), PlayLimitResult::Done);
    EXPECT_EQ(wallet.CreateDeposit({"u2", "upi", 5000, "5254 8045 0039", ""}),
              WalletResult::DuplicateReference);
    // The stored keys of d5 and then d7 refuse these two, as d1's did above, each reached through
    // a different spelling. The new reference after them shows that u2 can still deposit.
    EXPECT_EQ(wallet.CreateDeposit({"u2", "upi", 5000, "ab12cd", ""}), WalletResult::DuplicateReference);
    EXPECT_EQ(wallet.CreateDeposit({"u2", "upi", 5000, "777-777-777-777", ""}),
              WalletResult::DuplicateReference);
    EXPECT_EQ(wallet.CreateDeposit({"u2", "upi", 5000, "888888888888", ""}), WalletResult::Done);
    EXPECT_EQ(wallet.DepositById("d1")->reference, "5254-8045-0039"); // as it was typed
}

INSTANTIATE_TEST_SUITE_P(Databases, WalletReferenceStep, testing::ValuesIn(StoreDatabases()),
                         StoreDatabaseName);

} // namespace
