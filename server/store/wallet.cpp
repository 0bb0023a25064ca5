/*
 * Takes deposits, withdrawals and identity proofs as rows that start out pending, and later
 * settles each as approved, paid or rejected. Each public call that changes something runs its
 * checks, its row changes and any ledger move in one transaction, so a row's status and the money
 * agree. A deposit reaches the ledger when it is approved; a withdrawal moves its amount out of
 * the winnings when it is asked for, and the decision then sends it out or gives it back. An
 * approved proof, or an earlier paid withdrawal, is what opens the way to a withdrawal. Ledger
 * moves carry keys built from the row's id, so a repeated decision does not move money twice.
 */
#include "store/wallet.h"

#include "store/sql_store.h"

#include <chrono>
#include <stdexcept>

namespace server::store {

namespace {

// The seeded methods carry development account details: a deployment puts its own in the
// tables before players pay anything in.
constexpr std::string_view WALLET_TABLES = R"(
CREATE TABLE deposit_methods (
    id TEXT PRIMARY KEY,
    method_name TEXT NOT NULL,
    charge BIGINT NOT NULL DEFAULT 0,
    charge_type TEXT NOT NULL DEFAULT 'percentage',
    min_amount BIGINT NOT NULL DEFAULT 0,
    max_amount BIGINT NOT NULL DEFAULT 0,
    description TEXT NOT NULL DEFAULT '',
    upi_id TEXT NOT NULL DEFAULT '',
    qr_code TEXT NOT NULL DEFAULT '',
    instructions TEXT NOT NULL DEFAULT '',
    bank_name TEXT NOT NULL DEFAULT '',
    account_number TEXT NOT NULL DEFAULT '',
    ifsc_code TEXT NOT NULL DEFAULT '',
    account_name TEXT NOT NULL DEFAULT '',
    active BIGINT NOT NULL DEFAULT 1,
    sort_order BIGINT NOT NULL DEFAULT 0,
    CHECK (charge >= 0 AND min_amount >= 0 AND max_amount >= 0));
INSERT INTO deposit_methods (id, method_name, charge, charge_type, min_amount, max_amount, description,
                             upi_id, instructions, sort_order) VALUES
    ('upi', 'UPI', 0, 'percentage', 1000, 5000000,
     'Pay from any UPI app, then enter the 12-digit UTR of the payment.', 'ruvi.dev@upi',
     'Pay the amount to the UPI ID shown, then enter the UTR (12 digits) from your UPI app.', 1);
INSERT INTO deposit_methods (id, method_name, charge, charge_type, min_amount, max_amount, description,
                             instructions, bank_name, account_number, ifsc_code, account_name, sort_order) VALUES
    ('bank-transfer', 'Bank Transfer', 0, 'percentage', 10000, 20000000,
     'Transfer by IMPS, NEFT or RTGS, then enter the bank reference (UTR).',
     'Transfer the amount to the account below, then enter the UTR your bank gives you.',
     'Development Bank', '000000000000', 'DEVB0000001', 'Ruvi Games', 2);

CREATE TABLE withdraw_methods (
    id TEXT PRIMARY KEY,
    method_name TEXT NOT NULL,
    charge BIGINT NOT NULL DEFAULT 0,
    min_amount BIGINT NOT NULL DEFAULT 0,
    max_amount BIGINT NOT NULL DEFAULT 0,
    detail_name TEXT NOT NULL,
    detail_kind TEXT NOT NULL,
    active BIGINT NOT NULL DEFAULT 1,
    sort_order BIGINT NOT NULL DEFAULT 0,
    CHECK (charge >= 0 AND charge <= 10000 AND min_amount >= 0 AND max_amount >= 0));
INSERT INTO withdraw_methods (id, method_name, charge, min_amount, max_amount, detail_name, detail_kind,
                              sort_order) VALUES
    ('upi-payout', 'UPI', 0, 10000, 2500000, 'upiId', 'upi', 1),
    ('bank-payout', 'Bank Transfer', 200, 50000, 10000000, 'Account number and IFSC', 'bank', 2);

CREATE TABLE deposits (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id),
    method_id TEXT NOT NULL REFERENCES deposit_methods(id),
    amount BIGINT NOT NULL,
    fee BIGINT NOT NULL DEFAULT 0,
    reference TEXT NOT NULL,
    proof_file TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    decided_at BIGINT NOT NULL DEFAULT 0,
    CHECK (amount > 0 AND fee >= 0 AND fee <= amount),
    CHECK (status IN ('pending', 'approved', 'rejected')));
CREATE INDEX deposits_by_user ON deposits (user_id, created_at);
CREATE INDEX deposits_by_status ON deposits (status, created_at);
-- A payment reference counts once per method, unless the deposit that named it was rejected.
CREATE UNIQUE INDEX deposits_by_reference ON deposits (method_id, reference) WHERE status <> 'rejected';

CREATE TABLE withdrawals (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id),
    method_id TEXT NOT NULL REFERENCES withdraw_methods(id),
    amount BIGINT NOT NULL,
    fee BIGINT NOT NULL DEFAULT 0,
    details TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    decided_at BIGINT NOT NULL DEFAULT 0,
    CHECK (amount > 0 AND fee >= 0 AND fee <= amount),
    CHECK (status IN ('pending', 'paid', 'rejected')));
CREATE INDEX withdrawals_by_user ON withdrawals (user_id, created_at);
CREATE INDEX withdrawals_by_status ON withdrawals (status, created_at);

CREATE TABLE identity_proofs (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id),
    file_name TEXT NOT NULL,
    content_type TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    decided_at BIGINT NOT NULL DEFAULT 0,
    CHECK (status IN ('pending', 'approved', 'rejected')));
CREATE INDEX identity_proofs_by_user ON identity_proofs (user_id, created_at);
-- One proof under review per player.
CREATE UNIQUE INDEX identity_proofs_pending ON identity_proofs (user_id) WHERE status = 'pending';
)";

// A payment reference counts once across every method and account: the deposits keep its
// canonical form (CanonicalReference) under a unique index, and a rejected deposit lets go of
// it. Rows from before kept the reference as the route had cleaned it (letters, digits and
// dashes, in capitals); of two that name one payment the oldest keeps the key and the later
// ones keep none (NULL), so that the step never fails on what players sent before.
constexpr std::string_view ONE_REFERENCE_ONE_DEPOSIT = R"(
ALTER TABLE deposits ADD COLUMN reference_key TEXT;
UPDATE deposits SET reference_key = NULLIF(LTRIM(UPPER(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(reference, '-', ''), ' ', ''), '/', ''), '.', ''), '_', '')),
    '0'), '')
    WHERE status <> 'rejected';
CREATE INDEX deposits_by_reference_key_once ON deposits (reference_key);
UPDATE deposits SET reference_key = NULL
    WHERE reference_key IS NOT NULL AND EXISTS (
        SELECT 1 FROM deposits e WHERE e.reference_key = deposits.reference_key
            AND (e.created_at < deposits.created_at OR (e.created_at = deposits.created_at AND e.id < deposits.id)));
DROP INDEX deposits_by_reference_key_once;
DROP INDEX deposits_by_reference;
CREATE UNIQUE INDEX deposits_by_reference_key ON deposits (reference_key);
)";

// The list carries its own FROM and JOIN, so a caller puts SELECT in front and a WHERE on the
// alias d behind. DepositOf reads the columns by position, 0 to 10: a column added or moved here
// has to change there in the same step.
constexpr const char* DEPOSIT_COLUMNS =
    "d.id, d.user_id, d.method_id, m.method_name, d.amount, d.fee, d.reference, d.proof_file, d.status, "
    "d.created_at, d.decided_at FROM deposits d JOIN deposit_methods m ON m.id = d.method_id";
// Read by position in WithdrawalOf, 0 to 9. There is no proof file here, so the status sits at 7,
// where a deposit has it at 8.
constexpr const char* WITHDRAWAL_COLUMNS =
    "w.id, w.user_id, w.method_id, m.method_name, w.amount, w.fee, w.details, w.status, w.created_at, "
    "w.decided_at FROM withdrawals w JOIN withdraw_methods m ON m.id = w.method_id";
// One table and no alias, so the conditions added behind it name the bare columns.
constexpr const char* PROOF_COLUMNS =
    "id, user_id, file_name, content_type, status, created_at, decided_at FROM identity_proofs";

// The aggregate is filled in the order of its fields, and many neighbours share a type (texts 0 to
// 3, numbers 4 and 5), so two swapped columns would still compile.
Deposit DepositOf(const Row& r) {
    return Deposit{r.Text(0), r.Text(1), r.Text(2), r.Text(3), r.Int(4), r.Int(5),
                   r.Text(6), r.Text(7), r.Text(8), r.Int(9),  r.Int(10)};
}

// Amount and fee are columns 4 and 5, as in DepositOf; from column 7 on the positions are one
// lower than there.
Withdrawal WithdrawalOf(const Row& r) {
    return Withdrawal{r.Text(0), r.Text(1), r.Text(2), r.Text(3), r.Int(4),
                      r.Int(5),  r.Text(6), r.Text(7), r.Int(8),  r.Int(9)};
}

// The decision time, column 6, is 0 while the proof is under review: the insert leaves it to the
// table's default.
IdentityProof ProofOf(const Row& r) {
    return IdentityProof{r.Text(0), r.Text(1), r.Text(2), r.Text(3), r.Text(4), r.Int(5), r.Int(6)};
}

// Works in the caller's transaction, so that a decision reads the row and changes it within the
// same one. An unknown id gives an empty result, not an error.
std::optional<Deposit> DepositIn(Tx& tx, const std::string& id) {
    const auto rows = tx.Query(std::string("SELECT ") + DEPOSIT_COLUMNS + " WHERE d.id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return DepositOf(rows[0]);
}

// The same for a withdrawal. The join on the method finds a method that is no longer active too,
// so old requests stay readable after a method is switched off.
std::optional<Withdrawal> WithdrawalIn(Tx& tx, const std::string& id) {
    const auto rows = tx.Query(std::string("SELECT ") + WITHDRAWAL_COLUMNS + " WHERE w.id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return WithdrawalOf(rows[0]);
}

// Asked before an insert, so that an unknown player gets a plain result and does not run into the
// foreign key on users.
bool UserExists(Tx& tx, const std::string& userId) {
    return !tx.Query("SELECT 1 FROM users WHERE id = $1", {userId}).empty();
}

// The proof that speaks for the player: the one under review or approved (there is at most
// one, as no proof is taken while one is), else a rejected one. Its id and status.
std::optional<std::pair<std::string, std::string>> CurrentProof(Tx& tx, const std::string& userId) {
    auto rows = tx.Query("SELECT id, status FROM identity_proofs WHERE user_id = $1 AND status <> 'rejected'",
                         {userId});
    // Reached when no proof is pending or approved, so every row left is a rejected one. The
    // status is therefore the same whichever row comes back, and the query needs no order.
    if (rows.empty())
        rows = tx.Query("SELECT id, status FROM identity_proofs WHERE user_id = $1 LIMIT 1", {userId});
    if (rows.empty()) return std::nullopt;
    return std::make_pair(rows[0].Text(0), rows[0].Text(1));
}

// A suspended or banned player moves no money in or out. A user made before accounts existed
// has no profile row yet, and is active.
bool AccountOpen(Tx& tx, const std::string& userId) {
    const auto rows = tx.Query("SELECT status FROM profiles WHERE user_id = $1", {userId});
    // Any status other than "active" counts as closed, so a status added later bars deposits and
    // withdrawals until it is allowed here.
    return rows.empty() || rows[0].Text(0) == "active";
}

// Whether the player may take money out: an approved identity proof, or a withdrawal paid
// before (which was checked when it was asked for).
bool IdentityVerified(Tx& tx, const std::string& userId) {
    // The second query runs only when there is no approved proof. A withdrawal that is still
    // pending or was rejected proves nothing; only a paid one counts.
    return !tx.Query("SELECT 1 FROM identity_proofs WHERE user_id = $1 AND status = 'approved'", {userId})
                .empty() ||
           !tx.Query("SELECT 1 FROM withdrawals WHERE user_id = $1 AND status = 'paid'", {userId}).empty();
}

// A move this code builds is balanced and names accounts that exist; anything but Applied
// (or a short balance, which the callers look at) is a bug, and the transaction is undone.
void Require(MoveResult result, const std::string& key) {
    // The exception leaves the callback given to the database, and rows written earlier in it go
    // with it. The decisions let AlreadyApplied pass before they call this; for the hold of a new
    // withdrawal even that is an error, as its key contains an id made a moment ago.
    if (result != MoveResult::Applied) throw std::logic_error("ledger move " + key + " refused");
}

} // namespace

// The second step alters the deposits table that the first creates, so it has to come after it.
// CreateDeposit writes reference_key and needs both.
std::vector<Migration> WalletMigrations() {
    return {{20, WALLET_TABLES}, {21, ONE_REFERENCE_ONE_DEPOSIT}};
}

// There is no default case, so a compiler that warns about unhandled enumerators points at a
// result added without a text. The "?" at the end is for a value outside the enumeration.
const char* ToString(WalletResult result) {
    switch (result) {
    case WalletResult::Done:
        return "done";
    case WalletResult::UnknownUser:
        return "unknown user";
    case WalletResult::UnknownMethod:
        return "unknown method";
    case WalletResult::BelowMinimum:
        return "below the minimum";
    case WalletResult::AboveMaximum:
        return "above the maximum";
    case WalletResult::InsufficientWinnings:
        return "insufficient winnings";
    case WalletResult::DuplicateReference:
        return "duplicate reference";
    case WalletResult::TooManyPending:
        return "too many pending";
    case WalletResult::NotFound:
        return "not found";
    case WalletResult::AlreadyDone:
        return "already done";
    case WalletResult::AlreadyDecided:
        return "already decided";
    case WalletResult::NotAllowed:
        return "not allowed";
    case WalletResult::BadReference:
        return "not a payment reference";
    case WalletResult::AccountClosed:
        return "account suspended or banned";
    case WalletResult::IdentityNotVerified:
        return "identity not verified";
    case WalletResult::PlayBarred:
        return "barred by the player's own limits";
    }
    return "?";
}

// Reduces a reference to its letters and digits, in capitals and without leading zeros, so that
// different spellings of one payment meet in one key. " 00-12ab/340" becomes "12AB340": both zeros
// go because nothing has been kept yet, while the last one stays. Text with nothing but zeros and
// signs gives an empty string. Keys already stored were made by these rules, so a change here
// would stop new keys from matching old ones.
std::string CanonicalReference(std::string_view typed) {
    std::string out;
    for (const char c : typed) {
        // Unsigned, and compared with plain ASCII ranges: the bytes of other scripts fall outside
        // every range and are dropped, and the process's locale plays no part.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        const bool digit = u >= '0' && u <= '9';
        if (!letter && !digit) continue;
        // Tests what has been kept, not the position in the text, so zeros behind a leading dash
        // or space go as well: "-012" gives "12".
        if (out.empty() && u == '0') continue; // a leading zero
        out += static_cast<char>(letter && u >= 'a' ? u - 'a' + 'A' : u);
    }
    return out;
}

Wallet::Wallet(Db& db, std::function<int64_t()> clock) : db_(db), clock_(std::move(clock)) {}

// The time is in whole seconds, and a clock passed in has to count in the same unit: the value is
// stored in created_at and decided_at, and handed to the ledger and the play limits.
int64_t Wallet::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A percentage charge counts hundredths of a percent: 200 on 50000 is 50000 * 200 / 10000 = 1000.
// The division drops the remainder, in the player's favour: 10049 at 200 gives 200, not 200.98.
// Any other charge type is a flat sum in the amount's own unit, cut to the amount, so a flat 500
// on 300 takes 300. A zero or negative charge or amount costs nothing.
Minor Wallet::Fee(Minor amount, int64_t chargeHundredths, const std::string& chargeType) {
    if (chargeHundredths <= 0 || amount <= 0) return 0;
    if (chargeType == "percentage") return amount * chargeHundredths / 10000;
    return std::min(amount, chargeHundredths);
}

// Lists what a player can choose now. An inactive method is left out, while deposits made through
// it keep their name through the join in DEPOSIT_COLUMNS. The id settles the order of methods with
// equal sort_order.
std::vector<DepositMethod> Wallet::DepositMethods() {
    return db_.With([&](Tx& tx) {
        std::vector<DepositMethod> out;
        for (const Row& r : tx.Query(
                 "SELECT id, method_name, charge, charge_type, min_amount, max_amount, description, upi_id, "
                 "qr_code, instructions, bank_name, account_number, ifsc_code, account_name "
                 "FROM deposit_methods WHERE active = 1 ORDER BY sort_order, id"))
            out.push_back(DepositMethod{r.Text(0), r.Text(1), r.Int(2), r.Text(3), r.Int(4), r.Int(5),
                                        r.Text(6), r.Text(7), r.Text(8), r.Text(9), r.Text(10), r.Text(11),
                                        r.Text(12), r.Text(13)});
        return out;
    });
}

// The columns are read by position, as in DepositMethods. There is no charge type among them: a
// withdrawal's charge is a percentage in every case.
std::vector<WithdrawMethod> Wallet::WithdrawMethods() {
    return db_.With([&](Tx& tx) {
        std::vector<WithdrawMethod> out;
        for (const Row& r :
             tx.Query("SELECT id, method_name, charge, min_amount, max_amount, detail_name, detail_kind "
                      "FROM withdraw_methods WHERE active = 1 ORDER BY sort_order, id"))
            out.push_back(
                WithdrawMethod{r.Text(0), r.Text(1), r.Int(2), r.Int(3), r.Int(4), {r.Text(5)}, r.Text(6)});
        return out;
    });
}

// Searches the active methods, so one that has been switched off is not found. The temporary list
// lives until the loop ends, which is why the match can be moved out of it.
std::optional<WithdrawMethod> Wallet::WithdrawMethodById(const std::string& id) {
    for (WithdrawMethod& m : WithdrawMethods())
        if (m.id == id) return std::move(m);
    return std::nullopt;
}

// Writes a pending row and leaves the ledger alone; the money arrives with the approval. The order
// of the checks decides which answer a request with several problems gets. Both pointers may be
// null: `out` is filled on Done, `bar` only together with PlayBarred.
WalletResult Wallet::CreateDeposit(const NewDeposit& request, Deposit* out, DepositBar* bar) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) -> WalletResult {
        // The method is read inside the transaction that writes the deposit, so its limits, charge
        // and name all come from one row. An inactive method is answered like an unknown one.
        const auto method =
            tx.Query("SELECT method_name, charge, charge_type, min_amount, max_amount FROM deposit_methods "
                     "WHERE id = $1 AND active = 1",
                     {request.methodId});
        if (method.empty()) return WalletResult::UnknownMethod;
        if (!UserExists(tx, request.userId)) return WalletResult::UnknownUser;
        if (!AccountOpen(tx, request.userId)) return WalletResult::AccountClosed;
        const Row& m = method[0];
        // A limit of 0 means no limit, but an amount of zero or less is refused even then. Both
        // limits are themselves allowed: with a minimum of 1000, 999 is refused and 1000 passes.
        if (request.amount <= 0 || (m.Int(3) > 0 && request.amount < m.Int(3)))
            return WalletResult::BelowMinimum;
        if (m.Int(4) > 0 && request.amount > m.Int(4)) return WalletResult::AboveMaximum;
        const std::string key = CanonicalReference(request.reference);
        // An empty key must not be stored: every reference without content would share it, and the
        // unique index would take the second for a repeated payment.
        if (key.empty()) return WalletResult::BadReference;
        // A COUNT without grouping returns exactly one row, so at(0) finds it even for a player
        // without deposits. The new deposit is not counted yet, hence >=: a player who already has
        // the maximum pending gets no further one.
        if (tx.Query("SELECT COUNT(*) FROM deposits WHERE user_id = $1 AND status = 'pending'",
                     {request.userId})
                .at(0)
                .Int(0) >= MAX_PENDING_DEPOSITS)
            return WalletResult::TooManyPending;
        // Checked with the same `now` that the row will carry, and before the insert, so a barred
        // deposit leaves no row behind.
        if (const DepositBar barred = PlayLimits::CheckDeposit(tx, request.userId, request.amount, now);
            barred.kind != DepositBar::None) {
            if (bar) *bar = barred;
            return WalletResult::PlayBarred;
        }
        // The fee is worked out once, here, and stored. The approval uses the stored fee, so a
        // later change to the method's charge does not touch deposits already waiting. The
        // reference is kept as given; the canonical key goes into a column of its own.
        Deposit d{"d" + RandomHex(12),
                  request.userId,
                  request.methodId,
                  m.Text(0),
                  request.amount,
                  Fee(request.amount, m.Int(1), m.Text(2)),
                  request.reference,
                  request.proofFile,
                  "pending",
                  now,
                  0};
        // The unique index decides between two requests naming one payment at the same moment:
        // the second one's insert is refused, whichever process or connection made it.
        try {
            tx.Exec("INSERT INTO deposits (id, user_id, method_id, amount, fee, reference, reference_key, "
                    "proof_file, status, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 'pending', $9)",
                    {d.id, d.userId, d.methodId, d.amount, d.fee, d.reference, key, d.proofFile, now});
        } catch (const ConstraintError&) {
            // The insert can also fail on another constraint, such as the id or the checks on the
            // fee. Only a row that holds this key makes it a duplicate; otherwise the error goes
            // on to the caller. Rejected deposits have a NULL key and are not found here, and
            // NULLs do not collide in the unique index.
            if (tx.Query("SELECT 1 FROM deposits WHERE reference_key = $1", {key}).empty()) throw;
            return WalletResult::DuplicateReference;
        }
        if (out) *out = d;
        return WalletResult::Done;
    });
}

// Moves a pending deposit to approved or rejected, once. The row's status decides what a further
// call gets: the same decision again answers AlreadyDone, the opposite one AlreadyDecided, and
// neither changes anything.
WalletResult Wallet::DecideDeposit(const std::string& id, bool approve) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) -> WalletResult {
        const auto d = DepositIn(tx, id);
        if (!d) return WalletResult::NotFound;
        const std::string wanted = approve ? "approved" : "rejected";
        // Tested before the check for pending, so that a caller who repeats a request after a lost
        // answer learns that it went through.
        if (d->status == wanted) return WalletResult::AlreadyDone;
        if (d->status != "pending") return WalletResult::AlreadyDecided;
        // The lines of the move add up to zero: 10000 with a fee of 200 is -10000 from outside,
        // +9800 for the player's deposit account and +200 for the house. A rejection posts
        // nothing, as nothing was credited while the deposit waited.
        if (approve) {
            // The key makes a second approval a no-op even if the status were somehow lost.
            const LedgerMove move{"deposit:" + id + ":approve",
                                  "deposit",
                                  {{WORLD_DEPOSITS, -d->amount},
                                   {DepositAccount(d->userId), d->amount - d->fee},
                                   {HOUSE_FEES, d->fee}},
                                  d->methodName + " " + d->reference};
            // AlreadyApplied is accepted and the code goes on, so that the status below catches up
            // with a ledger that already has the move. Any other refusal throws.
            const MoveResult posted = SqlStore::Post(tx, move, now);
            if (posted != MoveResult::AlreadyApplied) Require(posted, move.key);
        }
        // decided_at is 0 until this point. The condition on pending leaves a row that has already
        // been decided, and its time, as they are.
        tx.Exec("UPDATE deposits SET status = $1, decided_at = $2 WHERE id = $3 AND status = 'pending'",
                {wanted, now, id});
        // A rejected deposit lets go of its reference: the payment may still be the real
        // payer's, who names it next.
        if (!approve) tx.Exec("UPDATE deposits SET reference_key = NULL WHERE id = $1", {id});
        return WalletResult::Done;
    });
}

WalletResult Wallet::ApproveDeposit(const std::string& id) {
    return DecideDeposit(id, true);
}

WalletResult Wallet::RejectDeposit(const std::string& id) {
    return DecideDeposit(id, false);
}

// Stores the request and at once moves the whole amount from the winnings into the held account,
// so the player cannot spend it while staff decide. The fee is fixed here but taken only when the
// withdrawal is paid. `out` may be null and is filled on Done.
WalletResult Wallet::RequestWithdrawal(const NewWithdrawal& request, Withdrawal* out) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) -> WalletResult {
        const auto method =
            tx.Query("SELECT method_name, charge, min_amount, max_amount FROM withdraw_methods "
                     "WHERE id = $1 AND active = 1",
                     {request.methodId});
        if (method.empty()) return WalletResult::UnknownMethod;
        if (!UserExists(tx, request.userId)) return WalletResult::UnknownUser;
        if (!AccountOpen(tx, request.userId)) return WalletResult::AccountClosed;
        const Row& m = method[0];
        // The same rules as for a deposit, with 0 meaning no limit, but the columns differ: there
        // is no charge type, so the limits are 2 and 3 here.
        if (request.amount <= 0 || (m.Int(2) > 0 && request.amount < m.Int(2)))
            return WalletResult::BelowMinimum;
        if (m.Int(3) > 0 && request.amount > m.Int(3)) return WalletResult::AboveMaximum;
        // One request at a time: the next is taken only after the earlier one was paid or
        // rejected. Deposits allow several, up to MAX_PENDING_DEPOSITS.
        if (!tx.Query("SELECT 1 FROM withdrawals WHERE user_id = $1 AND status = 'pending'", {request.userId})
                 .empty())
            return WalletResult::TooManyPending;
        const auto balances = SqlStore::BalancesOf(tx, request.userId);
        if (!balances) return WalletResult::UnknownUser;
        // Only winnings can be withdrawn; money paid in does not count. Looking before the hold
        // turns a short balance into an answer, where the ledger's refusal would throw in Require.
        // A balance equal to the amount passes and drops to zero.
        if (balances->winnings < request.amount) return WalletResult::InsufficientWinnings;
        // Comes last, so a player who lacks both the winnings and the proof hears about the
        // winnings first.
        if (!IdentityVerified(tx, request.userId)) return WalletResult::IdentityNotVerified;
        // withdraw_methods has no charge type, so "percentage" is passed outright, and its check
        // keeps the charge at 10000 or less, which keeps the fee within the amount. At a charge of
        // 200, a withdrawal of 50000 has a fee of 1000.
        Withdrawal w{"w" + RandomHex(12),
                     request.userId,
                     request.methodId,
                     m.Text(0),
                     request.amount,
                     Fee(request.amount, m.Int(1), "percentage"),
                     request.details,
                     "pending",
                     now,
                     0};
        tx.Exec("INSERT INTO withdrawals (id, user_id, method_id, amount, fee, details, status, created_at) "
                "VALUES ($1, $2, $3, $4, $5, $6, 'pending', $7)",
                {w.id, w.userId, w.methodId, w.amount, w.fee, w.details, now});
        // The hold takes the amount with the fee still in it. DecideWithdrawal empties the held
        // account by the same stored amount, so the two have to stay equal.
        const LedgerMove hold{"withdrawal:" + w.id + ":hold",
                              "withdrawal-hold",
                              {{WinningsAccount(w.userId), -w.amount}, {HELD_WITHDRAWALS, w.amount}},
                              w.methodName};
        // The row is already inserted at this point; a refused move throws and takes it back out,
        // so no request remains without its hold.
        Require(SqlStore::Post(tx, hold, now), hold.key);
        if (out) *out = w;
        return WalletResult::Done;
    });
}

// Settles a pending withdrawal once. Either way the held account gives up the full amount. With
// 50000 and a fee of 1000, paying sends 49000 out and 1000 to the house; rejecting returns all
// 50000 to the winnings, without a fee.
WalletResult Wallet::DecideWithdrawal(const std::string& id, bool pay) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) -> WalletResult {
        const auto w = WithdrawalIn(tx, id);
        if (!w) return WalletResult::NotFound;
        const std::string wanted = pay ? "paid" : "rejected";
        if (w->status == wanted) return WalletResult::AlreadyDone;
        // Paying and returning use different ledger keys, so the ledger would not see one as a
        // repeat of the other. This check on the status is what keeps both from being posted for
        // one withdrawal.
        if (w->status != "pending") return WalletResult::AlreadyDecided;
        // Paying sends the amount less the fee out and keeps the fee; rejecting gives the
        // whole amount back to the winnings it was held from.
        LedgerMove move;
        if (pay)
            move = LedgerMove{"withdrawal:" + id + ":paid",
                              "withdrawal-paid",
                              {{HELD_WITHDRAWALS, -w->amount},
                               {WORLD_WITHDRAWALS, w->amount - w->fee},
                               {HOUSE_FEES, w->fee}},
                              w->methodName};
        else
            move = LedgerMove{"withdrawal:" + id + ":return",
                              "withdrawal-return",
                              {{HELD_WITHDRAWALS, -w->amount}, {WinningsAccount(w->userId), w->amount}},
                              w->methodName};
        // As with deposits, a move that is already in the ledger counts as made, and the status is
        // still brought up to date.
        const MoveResult posted = SqlStore::Post(tx, move, now);
        if (posted != MoveResult::AlreadyApplied) Require(posted, move.key);
        tx.Exec("UPDATE withdrawals SET status = $1, decided_at = $2 WHERE id = $3 AND status = 'pending'",
                {wanted, now, id});
        return WalletResult::Done;
    });
}

WalletResult Wallet::MarkWithdrawalPaid(const std::string& id) {
    return DecideWithdrawal(id, true);
}

WalletResult Wallet::RejectWithdrawal(const std::string& id) {
    return DecideWithdrawal(id, false);
}

// Tells a player whether an earlier request stands in the way, and looks at nothing else: balance,
// identity and limits are checked by RequestWithdrawal, which also repeats this test in its own
// transaction.
WithdrawalStatus Wallet::WithdrawalStatusOf(const std::string& userId) {
    const bool waiting = db_.With([&](Tx& tx) {
        return !tx.Query("SELECT 1 FROM withdrawals WHERE user_id = $1 AND status = 'pending'", {userId})
                    .empty();
    });
    if (waiting) return {false, "Your earlier withdrawal request is still being processed."};
    return {};
}

// Records the name and type of the proof's file, not its content, and puts it under review. `out`
// may be null and is filled on Done.
WalletResult Wallet::SubmitIdentityProof(const std::string& userId, const std::string& fileName,
                                         const std::string& contentType, IdentityProof* out) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) -> WalletResult {
        if (!UserExists(tx, userId)) return WalletResult::UnknownUser;
        const auto latest =
            tx.Query("SELECT status FROM identity_proofs WHERE user_id = $1 AND status <> 'rejected' LIMIT 1",
                     {userId});
        // A pending or approved proof blocks another one; after a rejection the player may send a
        // new one. CurrentProof relies on this when it expects at most one proof that is not
        // rejected.
        if (!latest.empty()) return WalletResult::NotAllowed;
        IdentityProof p{"k" + RandomHex(12), userId, fileName, contentType, "pending", now, 0};
        tx.Exec("INSERT INTO identity_proofs (id, user_id, file_name, content_type, status, created_at) "
                "VALUES ($1, $2, $3, $4, 'pending', $5)",
                {p.id, userId, fileName, contentType, now});
        if (out) *out = p;
        return WalletResult::Done;
    });
}

// Addressed by player, not by proof: CurrentProof picks the one to decide. When all proofs are
// rejected, rejecting again answers AlreadyDone and approving answers AlreadyDecided, so the
// player needs a new proof first. An approved proof cannot be rejected here.
WalletResult Wallet::DecideIdentity(const std::string& userId, bool approve) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) -> WalletResult {
        const std::string wanted = approve ? "approved" : "rejected";
        const auto current = CurrentProof(tx, userId);
        if (!current) return WalletResult::NotFound;
        if (current->second == wanted) return WalletResult::AlreadyDone;
        if (current->second != "pending") return WalletResult::AlreadyDecided;
        // Updates by the proof's own id, so the player's earlier rejected proofs keep their status
        // and decision time.
        tx.Exec("UPDATE identity_proofs SET status = $1, decided_at = $2 WHERE id = $3",
                {wanted, now, current->first});
        return WalletResult::Done;
    });
}

WalletResult Wallet::ApproveIdentity(const std::string& userId) {
    return DecideIdentity(userId, true);
}

WalletResult Wallet::RejectIdentity(const std::string& userId) {
    return DecideIdentity(userId, false);
}

// Speaks of the proof alone. Unlike IdentityVerified it does not look at paid withdrawals, so a
// player may be let through to a withdrawal without being shown as verified here. Without any
// proof the defaults of KycStatus are returned.
KycStatus Wallet::KycStatusOf(const std::string& userId) {
    return db_.With([&](Tx& tx) {
        KycStatus out;
        if (const auto current = CurrentProof(tx, userId)) {
            out.status = current->second;
            out.verified = out.status == "approved";
        }
        return out;
    });
}

// Looks up by id alone, whoever owns the deposit; the userId in the result says whose it is.
std::optional<Deposit> Wallet::DepositById(const std::string& id) {
    return db_.With([&](Tx& tx) { return DepositIn(tx, id); });
}

std::optional<Withdrawal> Wallet::WithdrawalById(const std::string& id) {
    return db_.With([&](Tx& tx) { return WithdrawalIn(tx, id); });
}

// The newest come first. Times are in whole seconds, so several rows can share one; the id then
// gives them a fixed order, though not the order they were made in, as its digits are random.
std::vector<Deposit> Wallet::DepositsOf(const std::string& userId, int limit) {
    return db_.With([&](Tx& tx) {
        std::vector<Deposit> out;
        for (const Row& r :
             tx.Query(std::string("SELECT ") + DEPOSIT_COLUMNS +
                          " WHERE d.user_id = $1 ORDER BY d.created_at DESC, d.id DESC LIMIT $2",
                      {userId, int64_t{limit}}))
            out.push_back(DepositOf(r));
        return out;
    });
}

// Ordered and limited like DepositsOf, and it covers every status, not just the decided requests.
std::vector<Withdrawal> Wallet::WithdrawalsOf(const std::string& userId, int limit) {
    return db_.With([&](Tx& tx) {
        std::vector<Withdrawal> out;
        for (const Row& r :
             tx.Query(std::string("SELECT ") + WITHDRAWAL_COLUMNS +
                          " WHERE w.user_id = $1 ORDER BY w.created_at DESC, w.id DESC LIMIT $2",
                      {userId, int64_t{limit}}))
            out.push_back(WithdrawalOf(r));
        return out;
    });
}

// The longest waiting come first, the reverse of a player's own list, and there is no limit, so
// the result grows with the backlog. The index on status and created_at fits this filter and
// order.
std::vector<Deposit> Wallet::PendingDeposits() {
    return db_.With([&](Tx& tx) {
        std::vector<Deposit> out;
        for (const Row& r : tx.Query(std::string("SELECT ") + DEPOSIT_COLUMNS +
                                     " WHERE d.status = 'pending' ORDER BY d.created_at, d.id"))
            out.push_back(DepositOf(r));
        return out;
    });
}

// The amounts listed here are the ones sitting in the held account until DecideWithdrawal settles
// them.
std::vector<Withdrawal> Wallet::PendingWithdrawals() {
    return db_.With([&](Tx& tx) {
        std::vector<Withdrawal> out;
        for (const Row& r : tx.Query(std::string("SELECT ") + WITHDRAWAL_COLUMNS +
                                     " WHERE w.status = 'pending' ORDER BY w.created_at, w.id"))
            out.push_back(WithdrawalOf(r));
        return out;
    });
}

// Has at most one entry per player, as the unique index on pending proofs allows no second;
// DecideIdentity can therefore take the player's id from a row of this list.
std::vector<IdentityProof> Wallet::PendingIdentityProofs() {
    return db_.With([&](Tx& tx) {
        std::vector<IdentityProof> out;
        for (const Row& r : tx.Query(std::string("SELECT ") + PROOF_COLUMNS +
                                     " WHERE status = 'pending' ORDER BY created_at, id"))
            out.push_back(ProofOf(r));
        return out;
    });
}

} // namespace server::store
