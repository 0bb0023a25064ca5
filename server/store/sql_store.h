// The store in SQL over any database driver (sqlite_db.h, and PostgreSQL beside it). It runs
// the schema's missing steps when it opens.
#pragma once

#include "store/db.h"
#include "store/store.h"

#include <functional>

namespace server::store {

class SqlStore : public Store {
public:
    // `clock` gives seconds since 1970 for the rows' times; the system clock when empty.
    explicit SqlStore(Db& db, std::function<int64_t()> clock = {});

    Db& Database() { return db_; }
    int64_t Now() const;

    NewUser AddUser(const std::string& name, Minor balance, bool advancedDice) override;
    std::optional<User> UserByToken(const std::string& token) override;
    bool RevokeToken(const std::string& token) override;
    int RevokeTokensOf(const std::string& userId) override;
    EndedSessions SessionsEndedSince(int64_t sinceSeconds) override;
    std::optional<User> UserById(const std::string& id) override;
    std::optional<Minor> Balance(const std::string& userId) override;
    std::optional<Balances> BalancesOf(const std::string& userId) override;
    TransferResult Apply(const Transfer& transfer) override;
    bool Applied(const std::string& room, const std::string& userId, const std::string& kind) override;
    MoveResult Post(const LedgerMove& move) override;
    bool Posted(const std::string& key) override;
    std::vector<Slot> Slots() override;
    std::optional<Slot> SlotById(const std::string& id) override;
    void Journal(const JournalEntry& entry) override;
    void Forget(const std::string& roomId) override;
    std::vector<JournalEntry> Journalled() override;
    TransferResult ChargeRoundFee(const Round& round, const std::string& userId, Minor fee) override;
    bool StartRound(const JournalEntry& first) override;
    std::vector<std::string> RefundRound(const std::string& roomId, bool evenIfStarted) override;
    std::vector<OpenRound> OpenRounds() override;
    SettleResult Settle(const Settlement& settlement) override;
    std::vector<Barred> BarredSince(int64_t sinceSeconds) override;
    std::optional<int64_t> SelfExcludedUntil(const std::string& userId) override;

    int SchemaVersion();

    // For the other parts of the store, inside their own transactions: a new user's ledger
    // accounts, a fresh token (the account's oldest going beyond its limit), the user's tokens
    // revoked, a move.
    static void OpenAccounts(Tx& tx, const std::string& userId);
    static std::string IssueToken(Tx& tx, const std::string& userId, int64_t now,
                                  const SessionLimits& limits = {});
    static int RevokeTokensOf(Tx& tx, const std::string& userId, int64_t now);
    static MoveResult Post(Tx& tx, const LedgerMove& move, int64_t now);
    static std::optional<Balances> BalancesOf(Tx& tx, const std::string& userId);
    // A match's fee, refund or prize inside a transaction (see Apply).
    static TransferResult Apply(Tx& tx, const Transfer& transfer, int64_t now);

private:
    // The token stops working; the game servers learn it from the revocations.
    static void RevokeHash(Tx& tx, const std::string& hash, const std::string& userId, int64_t now);
    TransferResult ChargeRoundFeeIn(const Round& round, const std::string& userId, Minor fee, int64_t now);

    Db& db_;
    std::function<int64_t()> clock_;
};

} // namespace server::store
