// The wallet's operator commands. A decision is one transaction with its ledger move's
// idempotency key, so repeating a command (after a crash, or by mistake) moves no more money:
// the repeat says that it had been done.
#include "admin/admin.h"

#include "store/proof_files.h"
#include "store/wallet.h"

#include <cstdint>
#include <ostream>

namespace server::admin {

namespace {

using store::Wallet;
using store::WalletResult;

// For display only: a user that is not found shows as "?" so that the listing can go on.
std::string UserName(store::SqlStore& store, const std::string& userId) {
    const auto user = store.UserById(userId);
    return user ? Printable(user->name) : "?";
}

// Lists what waits in three sections, each headed by its count, so an empty section still shows a
// 0. The ids printed first on each line are what the approve, reject and paid commands take; for
// identity proofs that is the user's id. Nothing is changed.
int Pending(AdminCall& call, const std::vector<std::string>&) {
    Wallet wallet(call.store.Database());
    const auto deposits = wallet.PendingDeposits();
    call.out << "deposits pending: " << deposits.size() << "\n";
    // Method names, references and other free text go through Printable, so one entry cannot spill
    // over into another line.
    for (const auto& d : deposits) {
        call.out << "  " << d.id << " user=" << d.userId << " (" << UserName(call.store, d.userId) << ")"
                 << " method=" << Printable(d.methodName) << " amount=" << Rupees(d.amount)
                 << " fee=" << Rupees(d.fee) << " reference=" << Printable(d.reference)
                 << " at=" << IsoUtc(d.createdAt) << "\n";
        // The proof is optional. When there is one, its full path is printed so that the operator
        // can open the picture before deciding.
        if (!d.proofFile.empty())
            call.out << "      proof " << (store::PaymentProofFolder(call.dataDir) / d.proofFile).string()
                     << "\n";
    }
    const auto withdrawals = wallet.PendingWithdrawals();
    call.out << "withdrawals pending: " << withdrawals.size() << "\n";
    // `pay` is what the operator has to send: an amount of 50000 paise with a fee of 500 shows
    // amount=500.00 fee=5.00 pay=495.00.
    for (const auto& w : withdrawals)
        call.out << "  " << w.id << " user=" << w.userId << " (" << UserName(call.store, w.userId) << ")"
                 << " method=" << Printable(w.methodName) << " amount=" << Rupees(w.amount)
                 << " fee=" << Rupees(w.fee) << " pay=" << Rupees(w.amount - w.fee)
                 << " details=" << Printable(w.details) << " at=" << IsoUtc(w.createdAt) << "\n";
    const auto proofs = wallet.PendingIdentityProofs();
    call.out << "identity proofs pending: " << proofs.size() << "\n";
    for (const auto& p : proofs)
        call.out << "  " << p.userId << " (" << UserName(call.store, p.userId) << ") " << p.contentType
                 << " at=" << IsoUtc(p.createdAt) << "\n      file "
                 << (store::IdentityProofFolder(call.dataDir) / p.fileName).string() << "\n";
    return 0;
}

// One decision per id, each its own transaction, each reported as soon as it is committed.
using Decide = WalletResult (Wallet::*)(const std::string&);

// The loop behind every approve, reject and paid command. `decide` is the Wallet method to call
// for each id, `done` and `other` are the words for this decision and its opposite, and `what`
// describes the effect. One id that fails does not stop the rest: if the second of three is
// unknown, the third is still decided and the status is 1.
int DecideEach(AdminCall& call, const std::vector<std::string>& ids, const char* thing, const char* done,
               const char* other, Decide decide,
               const std::function<std::string(Wallet&, const std::string&)>& what) {
    Wallet wallet(call.store.Database());
    int status = 0;
    for (const std::string& id : ids) {
        const WalletResult result = (wallet.*decide)(id);
        switch (result) {
        case WalletResult::Done:
            // `what` is called only here, after the decision, and so describes the record as it
            // now stands. std::endl flushes, so the operator has seen each finished id even if a
            // later one breaks the run off.
            call.out << thing << " " << Printable(id) << " " << done << ": " << what(wallet, id) << std::endl;
            break;
        // Leaves the status at 0: repeating a command after an interruption counts as success for
        // the ids already handled.
        case WalletResult::AlreadyDone:
            call.out << thing << " " << Printable(id) << " was " << done << " before: nothing changed"
                     << std::endl;
            break;
        // The opposite decision was taken earlier and stands. That is a failure, since what the
        // operator asked for is not the case.
        case WalletResult::AlreadyDecided:
            call.err << thing << " " << Printable(id) << " was " << other << " before: nothing changed"
                     << std::endl;
            status = 1;
            break;
        case WalletResult::NotFound:
            call.err << "no " << thing << " " << Printable(id) << std::endl;
            status = 1;
            break;
        // Any further result is shown in the store's own words and counts as a failure.
        default:
            call.err << thing << " " << Printable(id) << ": " << store::ToString(result) << std::endl;
            status = 1;
            break;
        }
    }
    return status;
}

// Needs an id that exists, as it reads the deposit without testing for it; DecideEach calls it
// only after Done. The fee is taken off: 100000 paise with a fee of 2000 reads "980.00 credited".
std::string Credited(Wallet& wallet, const std::string& id) {
    const auto d = wallet.DepositById(id);
    return Rupees(d->amount - d->fee) + " credited to the deposit balance of " + d->userId;
}

std::string NotCredited(Wallet& wallet, const std::string& id) {
    return "nothing credited to " + wallet.DepositById(id)->userId;
}

// The sum matches the `pay` figure in the pending list, with the fee named beside it. Like
// Credited, it needs an existing id.
std::string PaidOut(Wallet& wallet, const std::string& id) {
    const auto w = wallet.WithdrawalById(id);
    return Rupees(w->amount - w->fee) + " paid out to " + w->userId + " (fee " + Rupees(w->fee) + ")";
}

// The whole amount, with no fee taken off: a rejected withdrawal of 50000 paise with a fee of 500
// puts 500.00 back, not 495.00.
std::string GivenBack(Wallet& wallet, const std::string& id) {
    const auto w = wallet.WithdrawalById(id);
    return Rupees(w->amount) + " back in the winnings of " + w->userId;
}

// Identity proofs are decided by user, so the id handed on by DecideEach is a user id here. The
// status is read afresh and shows what the decision led to.
std::string Status(Wallet& wallet, const std::string& userId) {
    return "identity of " + userId + " is " + wallet.KycStatusOf(userId).status;
}

} // namespace

// Each pair of opposite commands passes the same two words in swapped order, so that "was ...
// before" names the decision really taken. Money commands take any number of ids, identity
// decisions one player at a time.
std::vector<AdminCommand> WalletCommands() {
    return {
        {{"pending"},
         "",
         "list the deposits, withdrawals and identity proofs waiting for a decision",
         0,
         0,
         Pending},
        {{"deposit", "approve"},
         "ID...",
         "credit each deposit once (a repeat changes nothing)",
         1,
         SIZE_MAX,
         [](AdminCall& c, const std::vector<std::string>& ids) {
             return DecideEach(c, ids, "deposit", "approved", "rejected", &Wallet::ApproveDeposit, Credited);
         }},
        {{"deposit", "reject"},
         "ID...",
         "refuse each deposit; no money moves",
         1,
         SIZE_MAX,
         [](AdminCall& c, const std::vector<std::string>& ids) {
             return DecideEach(c, ids, "deposit", "rejected", "approved", &Wallet::RejectDeposit,
                               NotCredited);
         }},
        {{"withdrawal", "paid"},
         "ID...",
         "record each withdrawal as paid out (its fee stays with the house)",
         1,
         SIZE_MAX,
         [](AdminCall& c, const std::vector<std::string>& ids) {
             // Here the opposite of "paid" is "rejected", so marking a rejected withdrawal as paid
             // reports "was rejected before" and exits with 1.
             return DecideEach(c, ids, "withdrawal", "paid", "rejected", &Wallet::MarkWithdrawalPaid,
                               PaidOut);
         }},
        {{"withdrawal", "reject"},
         "ID...",
         "refuse each withdrawal; its amount goes back to the winnings",
         1,
         SIZE_MAX,
         [](AdminCall& c, const std::vector<std::string>& ids) {
             return DecideEach(c, ids, "withdrawal", "rejected", "paid", &Wallet::RejectWithdrawal,
                               GivenBack);
         }},
        {{"kyc", "approve"},
         "USERID",
         "accept the player's identity proof under review",
         1,
         1,
         [](AdminCall& c, const std::vector<std::string>& ids) {
             // "identity proof of" is worded to be followed by the user id, as in "identity proof
             // of u7 approved: ...".
             return DecideEach(c, ids, "identity proof of", "approved", "rejected", &Wallet::ApproveIdentity,
                               Status);
         }},
        {{"kyc", "reject"},
         "USERID",
         "refuse the player's identity proof under review (the player may send another)",
         1,
         1,
         [](AdminCall& c, const std::vector<std::string>& ids) {
             return DecideEach(c, ids, "identity proof of", "rejected", "approved", &Wallet::RejectIdentity,
                               Status);
         }},
    };
}

} // namespace server::admin
