// What must hold of the ledger after any sequence of moves, crashes included, as the tests read
// it: the store's own check (store/ledger_check.h, also `ruvi-server admin check-ledger`) with
// the counts the older tests look at by name, and the balance of a house or world account.
#pragma once

#include "store/db.h"
#include "store/ledger_check.h"

#include <cstdint>
#include <ostream>
#include <string>

struct LedgerCheck {
    int64_t sum = 0;           // of every posting
    int64_t accountsOff = 0;   // players' accounts whose balance is not the sum of their postings
    int64_t negativeUsers = 0; // players' accounts below zero
    int64_t breaches = 0;      // of every invariant of the store's check
    server::store::LedgerAudit audit;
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
    LedgerCheck c;
    c.audit = server::store::AuditLedger(db);
    c.sum = c.audit.postingsSum;
    c.accountsOff = c.audit.balances.breaches;
    c.negativeUsers = c.audit.negative.breaches;
    c.breaches = c.audit.Breaches();
    return c;
}

// The breaches, one invariant a line with its examples: for a failing expectation's message.
inline std::ostream& operator<<(std::ostream& os, const LedgerCheck& c) {
    for (const server::store::LedgerInvariant* i : c.audit.All()) {
        if (i->breaches == 0) continue;
        os << i->name << ": " << i->breaches << "\n";
        for (const std::string& e : i->examples)
            os << "    " << e << "\n";
    }
    return os;
}
