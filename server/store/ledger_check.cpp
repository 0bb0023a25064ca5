#include "store/ledger_check.h"

#include "store/store.h"

namespace server::store {

namespace {

void Breach(LedgerInvariant& invariant, int64_t count, const std::string& example) {
    invariant.breaches += count;
    if (invariant.examples.size() < LEDGER_EXAMPLES) invariant.examples.push_back(example);
}

std::string N(int64_t value) {
    return std::to_string(value);
}

// Each player's account against its postings; the house's and the world's keep none.
void CheckBalances(Tx& tx, LedgerAudit& a) {
    for (const Row& r : tx.Query("SELECT a.id, a.balance, CAST(COALESCE(SUM(p.amount), 0) AS BIGINT)"
                                 " FROM accounts a LEFT JOIN ledger_postings p ON p.account_id = a.id"
                                 " WHERE a.user_id IS NOT NULL GROUP BY a.id, a.balance"
                                 " HAVING a.balance <> COALESCE(SUM(p.amount), 0) ORDER BY a.id"))
        Breach(a.balances, 1, r.Text(0) + ": balance " + N(r.Int(1)) + ", postings " + N(r.Int(2)));
    for (const Row& r :
         tx.Query("SELECT id, balance FROM accounts WHERE user_id IS NULL AND balance <> 0 ORDER BY id"))
        Breach(a.houseBalances, 1, r.Text(0) + ": balance " + N(r.Int(1)));
    for (const Row& r :
         tx.Query("SELECT id, balance FROM accounts WHERE user_id IS NOT NULL AND balance < 0 ORDER BY id"))
        Breach(a.negative, 1, r.Text(0) + ": balance " + N(r.Int(1)));
}

void CheckMoves(Tx& tx, LedgerAudit& a) {
    a.postingsSum =
        tx.Query("SELECT CAST(COALESCE(SUM(amount), 0) AS BIGINT) FROM ledger_postings").at(0).Int(0);
    for (const Row& r : tx.Query("SELECT move_key, CAST(SUM(amount) AS BIGINT) FROM ledger_postings"
                                 " GROUP BY move_key HAVING SUM(amount) <> 0 ORDER BY move_key"))
        Breach(a.moves, 1, r.Text(0) + ": postings sum to " + N(r.Int(1)));
    for (const Row& r : tx.Query("SELECT LOWER(TRIM(key)), COUNT(*) FROM ledger_moves"
                                 " GROUP BY LOWER(TRIM(key)) HAVING COUNT(*) > 1 ORDER BY 1"))
        Breach(a.keys, r.Int(1) - 1, r.Text(0) + ": " + N(r.Int(1)) + " moves");
}

// A refund is what its player got back; a fee what the player paid (the players' side of the
// postings, which is where the money came from and went to).
void CheckRefunds(Tx& tx, LedgerAudit& a) {
    for (const Row& r : tx.Query(
             "SELECT key, fee_key, returned, taken FROM ("
             " SELECT r.key, f.key AS fee_key,"
             "  (SELECT CAST(COALESCE(SUM(p.amount), 0) AS BIGINT) FROM ledger_postings p"
             "   WHERE p.move_key = r.key AND p.account_id LIKE 'user:%') AS returned,"
             "  (SELECT CAST(COALESCE(-SUM(p.amount), 0) AS BIGINT) FROM ledger_postings p"
             "   WHERE p.move_key = f.key AND p.account_id LIKE 'user:%') AS taken"
             " FROM ledger_moves r LEFT JOIN ledger_moves f ON f.key ="
             "  CASE WHEN r.key LIKE 'game:%:refund' THEN SUBSTR(r.key, 1, LENGTH(r.key) - 6) || 'fee' END"
             " WHERE r.kind = 'game-refund' OR r.key LIKE 'game:%:refund') x"
             " WHERE fee_key IS NULL OR returned > taken ORDER BY key")) {
        if (r.Null(1))
            Breach(a.refunds, 1, r.Text(0) + ": no fee");
        else
            Breach(a.refunds, 1, r.Text(0) + ": returns " + N(r.Int(2)) + ", its fee took " + N(r.Int(3)));
    }
}

// Per room (the memo of its fee, refund and prize moves): how many fees and prizes, what the
// fees took less the refunds, and what the prizes paid. A table seats two or more paying
// players; a room with one player's fee is a match against the server's bots, whose prize the
// house pays and may be more than the fee.
void CheckPrizes(Tx& tx, LedgerAudit& a) {
    for (const Row& r : tx.Query(
             "SELECT memo, fees, prizes, taken, paid FROM ("
             " SELECT m.memo,"
             "  SUM(CASE WHEN m.kind = 'game-fee' THEN 1 ELSE 0 END) AS fees,"
             "  SUM(CASE WHEN m.kind = 'game-prize' THEN 1 ELSE 0 END) AS prizes,"
             "  CAST(COALESCE(SUM(CASE WHEN m.kind <> 'game-prize' THEN -u.amount END), 0) AS BIGINT) AS "
             "taken,"
             "  CAST(COALESCE(SUM(CASE WHEN m.kind = 'game-prize' THEN u.amount END), 0) AS BIGINT) AS paid"
             " FROM ledger_moves m LEFT JOIN ("
             "  SELECT move_key, SUM(amount) AS amount FROM ledger_postings WHERE account_id LIKE 'user:%'"
             "  GROUP BY move_key) u ON u.move_key = m.key"
             " WHERE m.kind IN ('game-fee', 'game-refund', 'game-prize') GROUP BY m.memo) x"
             " WHERE prizes > 0 AND (fees = 0 OR prizes > fees OR (paid > taken AND fees > 1))"
             " ORDER BY memo")) {
        const std::string room = r.Text(0);
        const int64_t fees = r.Int(1), prizes = r.Int(2), taken = r.Int(3), paid = r.Int(4);
        if (fees == 0)
            Breach(a.prizes, prizes, "room " + room + ": " + N(prizes) + " prizes, no fee");
        else
            Breach(a.roomPrizes, 1,
                   "room " + room + ": " + N(prizes) + " prizes paying " + N(paid) + " for " + N(fees) +
                       " fees taking " + N(taken));
    }
}

// Each withdrawal's own moves on the held account (its hold, then its payment or its return)
// leave its amount there while it is pending and nothing once it is decided; no other move
// puts money there.
void CheckHeld(Tx& tx, LedgerAudit& a) {
    const std::string own = " ON p.account_id = $1 AND p.move_key IN ('withdrawal:' || w.id || ':hold',"
                            " 'withdrawal:' || w.id || ':paid', 'withdrawal:' || w.id || ':return')";
    for (const Row& r : tx.Query("SELECT id, status, amount, held FROM ("
                                 " SELECT w.id, w.status, w.amount,"
                                 "  CAST(COALESCE(SUM(p.amount), 0) AS BIGINT) AS held"
                                 " FROM withdrawals w LEFT JOIN ledger_postings p" +
                                     own +
                                     " GROUP BY w.id, w.status, w.amount) x"
                                     " WHERE held <> CASE WHEN status = 'pending' THEN amount ELSE 0 END"
                                     " ORDER BY id",
                                 {std::string(HELD_WITHDRAWALS)}))
        Breach(a.held, 1,
               "withdrawal " + r.Text(0) + " (" + r.Text(1) + ", " + N(r.Int(2)) + "): " + N(r.Int(3)) +
                   " held");
    const int64_t total = tx.Query("SELECT CAST(COALESCE(SUM(amount), 0) AS BIGINT) FROM ledger_postings"
                                   " WHERE account_id = $1",
                                   {std::string(HELD_WITHDRAWALS)})
                              .at(0)
                              .Int(0);
    const int64_t owned = tx.Query("SELECT CAST(COALESCE(SUM(p.amount), 0) AS BIGINT)"
                                   " FROM withdrawals w JOIN ledger_postings p" +
                                       own,
                                   {std::string(HELD_WITHDRAWALS)})
                              .at(0)
                              .Int(0);
    if (total != owned) Breach(a.held, 1, N(total - owned) + " held by moves of no withdrawal");
}

} // namespace

std::vector<const LedgerInvariant*> LedgerAudit::All() const {
    return {&balances, &houseBalances, &negative, &moves, &refunds, &prizes, &roomPrizes, &keys, &held};
}

int64_t LedgerAudit::Breaches() const {
    int64_t n = 0;
    for (const LedgerInvariant* i : All())
        n += i->breaches;
    return n;
}

LedgerAudit AuditLedger(Tx& tx) {
    LedgerAudit a;
    CheckBalances(tx, a);
    CheckMoves(tx, a);
    CheckRefunds(tx, a);
    CheckPrizes(tx, a);
    CheckHeld(tx, a);
    return a;
}

LedgerAudit AuditLedger(Db& db) {
    return db.With([](Tx& tx) { return AuditLedger(tx); });
}

} // namespace server::store
