// The wallet's side of the store: the ways money comes in (deposit methods, and deposits a
// player records and an operator approves), the ways it goes out (withdraw methods, and
// withdrawals held from the winnings until an operator pays them), and identity proofs. Every
// movement of money is one ledger move inside the same transaction as the status it goes with,
// so a crash leaves either both or neither, and a decision taken twice moves money once.
#pragma once

#include "store/db.h"
#include "store/play_limits.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::store {

// A charge is kept in hundredths: of a percent for "percentage" (250 is 2.5 %), of a rupee
// (paise) for "fixed".
struct DepositMethod {
    std::string id;
    std::string name;
    int64_t chargeHundredths = 0;
    std::string chargeType = "percentage";
    Minor minAmount = 0; // 0: no limit
    Minor maxAmount = 0; // 0: no limit
    std::string description;
    std::string upiId;
    std::string qrCode;
    std::string instructions;
    std::string bankName, accountNumber, ifscCode, accountName;
};

// What a withdraw method asks of the player: the names of its details (the first is the one
// the app collects) and how the first one is checked.
struct WithdrawMethod {
    std::string id;
    std::string name;
    int64_t chargeHundredths = 0; // of a percent, taken from the amount when it is paid
    Minor minAmount = 0;
    Minor maxAmount = 0;
    std::vector<std::string> details;
    std::string detailKind; // "upi", "bank" or "text"
};

struct Deposit {
    std::string id;
    std::string userId;
    std::string methodId;
    std::string methodName;
    Minor amount = 0;
    Minor fee = 0;         // kept by the house when approved
    std::string reference; // the payment's reference as the player typed it (the bank's UTR)
    std::string proofFile; // a stored proof picture's name, or empty
    std::string status;    // "pending", "approved", "rejected"
    int64_t createdAt = 0; // seconds since 1970
    int64_t decidedAt = 0; // 0 while pending
};

struct Withdrawal {
    std::string id;
    std::string userId;
    std::string methodId;
    std::string methodName;
    Minor amount = 0;    // held from the winnings
    Minor fee = 0;       // of the amount, kept by the house when paid
    std::string details; // the payout details as a JSON object
    std::string status;  // "pending", "paid", "rejected"
    int64_t createdAt = 0;
    int64_t decidedAt = 0;
};

struct IdentityProof {
    std::string id;
    std::string userId;
    std::string fileName; // under the identity-proof folder; never a name the client chose
    std::string contentType;
    std::string status; // "pending", "approved", "rejected"
    int64_t createdAt = 0;
    int64_t decidedAt = 0;
};

// What the profile shows of a player's identity check.
struct KycStatus {
    std::string status = "not_submitted"; // or the latest proof's status
    bool verified = false;
};

// Whether the player may ask for a withdrawal now, and why not.
struct WithdrawalStatus {
    bool canWithdraw = true;
    std::string warning;
};

enum class WalletResult {
    Done,
    UnknownUser,
    UnknownMethod,
    BelowMinimum,
    AboveMaximum,
    InsufficientWinnings,
    DuplicateReference, // this payment reference was recorded already
    BadReference,       // nothing of the reference is left once it is made canonical
    TooManyPending,
    NotFound,
    AlreadyDone,         // the same decision was taken before: nothing changed now
    AlreadyDecided,      // the other decision was taken before: nothing changed now
    NotAllowed,          // the player's state does not allow it (a proof under review, already verified)
    AccountClosed,       // the account is suspended or banned: no money in or out
    IdentityNotVerified, // a first withdrawal waits for an approved identity proof
    PlayBarred,          // the player's own bounds refuse the deposit (see DepositBar)
};
const char* ToString(WalletResult result);

struct NewDeposit {
    std::string userId;
    std::string methodId;
    Minor amount = 0;
    std::string reference; // as typed: kept for display, compared in its canonical form
    std::string proofFile;
};

// A payment reference the way the bank knows it: its letters and digits only, in capitals,
// without the separators and the leading zeros that apps and players add, so that
// "5254-8045-0039", "0525480450039" and "525480450039" name one payment. Empty when nothing is
// left (no letter or digit, or only zeros).
std::string CanonicalReference(std::string_view typed);

struct NewWithdrawal {
    std::string userId;
    std::string methodId;
    Minor amount = 0;
    std::string details; // a JSON object the route has checked
};

// The most a player may have waiting for an operator.
inline constexpr int MAX_PENDING_DEPOSITS = 5;

class Wallet {
public:
    // `clock` gives seconds since 1970; the system clock when empty.
    explicit Wallet(Db& db, std::function<int64_t()> clock = {});

    std::vector<DepositMethod> DepositMethods();
    std::vector<WithdrawMethod> WithdrawMethods();
    std::optional<WithdrawMethod> WithdrawMethodById(const std::string& id);

    // A recorded deposit, pending until an operator approves it; `out` gets it when made. A
    // payment reference counts once across every method and account (its canonical form is
    // unique in the table), unless the deposit that named it was rejected. The player's own
    // bounds (PlayLimits) are checked in the same transaction as the insert: PlayBarred, with
    // `bar` told why, when they refuse it.
    WalletResult CreateDeposit(const NewDeposit& request, Deposit* out = nullptr, DepositBar* bar = nullptr);
    // Approving credits the deposit account (less the method's fee) once, keyed
    // "deposit:<id>:approve"; rejecting moves no money.
    WalletResult ApproveDeposit(const std::string& id);
    WalletResult RejectDeposit(const std::string& id);

    // Holds the amount from the winnings until it is paid or rejected. A player's first
    // withdrawal needs an approved identity proof; one who has had a withdrawal paid is not
    // asked again.
    WalletResult RequestWithdrawal(const NewWithdrawal& request, Withdrawal* out = nullptr);
    WalletResult MarkWithdrawalPaid(const std::string& id);
    WalletResult RejectWithdrawal(const std::string& id);
    WithdrawalStatus WithdrawalStatusOf(const std::string& userId);

    // A new proof for review; refused while one is under review or once the player is
    // verified. The file must already be stored.
    WalletResult SubmitIdentityProof(const std::string& userId, const std::string& fileName,
                                     const std::string& contentType, IdentityProof* out = nullptr);
    // Decides the player's proof under review.
    WalletResult ApproveIdentity(const std::string& userId);
    WalletResult RejectIdentity(const std::string& userId);
    KycStatus KycStatusOf(const std::string& userId);

    std::optional<Deposit> DepositById(const std::string& id);
    std::optional<Withdrawal> WithdrawalById(const std::string& id);
    // Newest first, at most `limit` of each.
    std::vector<Deposit> DepositsOf(const std::string& userId, int limit = 100);
    std::vector<Withdrawal> WithdrawalsOf(const std::string& userId, int limit = 100);
    // Oldest first: the order an operator works through them.
    std::vector<Deposit> PendingDeposits();
    std::vector<Withdrawal> PendingWithdrawals();
    std::vector<IdentityProof> PendingIdentityProofs();

    // The fee of an amount under a charge: percentage in hundredths of a percent, rounded
    // down to the paisa; a fixed charge is at most the amount.
    static Minor Fee(Minor amount, int64_t chargeHundredths, const std::string& chargeType);

private:
    int64_t Now() const;
    WalletResult DecideDeposit(const std::string& id, bool approve);
    WalletResult DecideWithdrawal(const std::string& id, bool pay);
    WalletResult DecideIdentity(const std::string& userId, bool approve);

    Db& db_;
    std::function<int64_t()> clock_;
};

std::vector<Migration> WalletMigrations();

} // namespace server::store
