// What must hold of the ledger after any sequence of moves, crashes included: the postings of
// all moves add up to nothing, and every player's balance is the sum of its postings (the
// house's and the world's accounts keep no balance of their own: their postings are it).
#pragma once

#include "store/db.h"

#include <cstdint>
#include <string>

struct LedgerCheck {
    int64_t sum = 0;         // of every posting
    int64_t accountsOff = 0; // players' accounts whose balance is not the sum of their postings
    int64_t negativeUsers = 0;
};

// What the postings of one account add up to: the balance of a house or world account.
inline int64_t PostedTo(server::store::Tx& tx, const std::string& account) {
    return tx
        .Query("SELECT CAST(COALESCE(SUM(amount), 0) AS BIGINT) FROM ledger_postings WHERE account_id = $1",
               {account})
        .at(0)
        .Int(0);
}

inline LedgerCheck CheckLedger(server::store::Db& db) {
    using namespace server::store;
    return db.With([](Tx& tx) {
        LedgerCheck c;
        c.sum = tx.Query("SELECT COALESCE(SUM(amount), 0) FROM ledger_postings").at(0).Int(0);
        c.accountsOff =
            tx.Query("SELECT COUNT(*) FROM accounts a WHERE a.user_id IS NOT NULL AND a.balance <> "
                     "(SELECT COALESCE(SUM(p.amount), 0) FROM ledger_postings p WHERE p.account_id = a.id)")
                .at(0)
                .Int(0);
        c.negativeUsers =
            tx.Query("SELECT COUNT(*) FROM accounts WHERE user_id IS NOT NULL AND balance < 0").at(0).Int(0);
        return c;
    });
}
