// The ledger's invariants, checked over the whole store in one transaction: what must hold
// after any run of fees, prizes, refunds, deposits and withdrawals, crashes included. The
// operator runs it as `ruvi-server admin check-ledger`; the tests, the fuzzers and the crash
// tests call it after what they did.
#pragma once

#include "store/db.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server::store {

// One invariant: how many rows break it, and the first few of them for a person to look at.
struct LedgerInvariant {
    std::string name; // what must hold, as the check prints it
    int64_t breaches = 0;
    std::vector<std::string> examples;
};

struct LedgerAudit {
    // Each player's account balance is the sum of its postings.
    LedgerInvariant balances{"players' balances equal their postings", 0, {}};
    // The house's and the world's accounts keep no running balance: their postings are it.
    LedgerInvariant houseBalances{"house and world accounts keep no balance of their own", 0, {}};
    LedgerInvariant negative{"no player's account is below zero", 0, {}};
    LedgerInvariant moves{"every move's postings sum to zero", 0, {}};
    // "game:<room>:<user>:refund" needs "game:<room>:<user>:fee", and gives back at most what
    // that fee took.
    LedgerInvariant refunds{"every refund has its fee and returns no more than it took", 0, {}};
    // A "game-prize" move (keyed "game:<room>:<user>:prize" or "game:<room>:prize:<place>",
    // its memo the room) needs a "game-fee" move of the same room.
    LedgerInvariant prizes{"every prize has a fee of its room", 0, {}};
    // A room that took fees pays no more prize moves than it took fees, and a table (two or
    // more players' fees; one player's is a match against the server's bots, whose prize the
    // house pays) no more money than its fees less its refunds.
    LedgerInvariant roomPrizes{"no room pays more prizes than its fees", 0, {}};
    // The primary key keeps keys apart; this looks for two that differ only in case or spaces.
    LedgerInvariant keys{"no move key twice", 0, {}};
    // "held:withdrawals" holds exactly the pending withdrawals: each one's hold, nothing else.
    LedgerInvariant held{"held withdrawals equal the pending ones", 0, {}};

    int64_t postingsSum = 0; // of every posting: zero when every move is balanced

    std::vector<const LedgerInvariant*> All() const;
    int64_t Breaches() const;
    bool Clean() const { return Breaches() == 0; }
};

// How many examples an invariant keeps at most.
inline constexpr size_t LEDGER_EXAMPLES = 10;

LedgerAudit AuditLedger(Db& db);
LedgerAudit AuditLedger(Tx& tx);

} // namespace server::store
