// What the game server keeps across restarts: users and their tokens, balances with the ledger
// that moves money, the slots (tables) players pick, and the journal of running matches. One
// interface, so that the rooms can be tested over any store; the real one is SQL (sql_store.h)
// on SQLite or PostgreSQL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server::store {

// Money inside the server is integer minor units (paise); the wire shows rupees.
using Minor = int64_t;

struct User {
    std::string id;
    std::string name;
    bool advancedDice = false;
};

struct NewUser {
    User user;
    std::string token; // shown once: only its hash is kept
};

struct Slot {
    std::string id;
    std::string gameMode; // the mode text: classic, onetoken, mania, timer (they combine)
    int players = 2;
    Minor entryFee = 0;
    std::vector<Minor> prizes; // per finishing place, first place first
    int durationSeconds = 0;   // a timer match's clock; 0 when the mode has none
    Minor PrizePool() const {
        Minor sum = 0;
        for (Minor p : prizes)
            sum += p;
        return sum;
    }
};

// A fee, refund or prize: the key (room, user, kind) makes it happen at most once.
struct Transfer {
    std::string room;
    std::string userId;
    std::string kind; // "fee", "refund", "prize"
    Minor amount = 0; // added to the balance: a fee is negative
};

// NothingToRefund: a refund whose fee was never taken (it would make money out of nothing).
// RoundClosed: a fee for a round that has already been refunded or has started without it.
enum class TransferResult {
    Applied,
    AlreadyApplied,
    InsufficientBalance,
    UnknownUser,
    NothingToRefund,
    RoundClosed
};

// A player's money in the ledger's user accounts. Deposits can be spent on tables; winnings can
// be spent or withdrawn; a fee takes deposit money first.
struct Balances {
    Minor deposit = 0;
    Minor winnings = 0;
    Minor coins = 0;
    Minor Spendable() const { return deposit + winnings; }
};

// Double-entry: a move's postings add up to zero, and it happens at most once per key.
struct Posting {
    std::string account;
    Minor amount = 0;
};
struct LedgerMove {
    std::string key;  // idempotency key, e.g. "game:<room>:<user>:fee" or "deposit:<id>:approve"
    std::string kind; // what it is, for history and audits
    std::vector<Posting> postings;
    std::string memo;
};
enum class MoveResult { Applied, AlreadyApplied, InsufficientBalance, UnknownAccount, Unbalanced };

// Ledger account names. A user's accounts never go below zero; the house and the outside world
// are the other side of every move and may.
std::string DepositAccount(const std::string& userId);
std::string WinningsAccount(const std::string& userId);
std::string CoinsAccount(const std::string& userId);
inline constexpr const char* HOUSE_FEES = "house:fees";               // entry fees in, prizes out
inline constexpr const char* WORLD_DEPOSITS = "world:deposits";       // money paid in from outside
inline constexpr const char* WORLD_WITHDRAWALS = "world:withdrawals"; // money paid out
inline constexpr const char* HELD_WITHDRAWALS = "held:withdrawals";   // asked for, not yet paid
inline constexpr const char* WORLD_GRANTS = "world:grants";           // balances an operator gives

struct JournalEntry {
    std::string roomId;
    std::string state; // the room's own serialisation
};

// A round: the fees taken for one room before it starts. It is recorded with the first fee, in
// the same transaction, so that a process that dies before the room starts leaves a record of
// every fee it took: whoever finds the round still open once that process is gone refunds it.
struct Round {
    std::string roomId;
    std::string slotId;
    std::string process; // the server process that takes the fees and would run the room
};
struct OpenRound {
    std::string roomId;
    std::string process;
    int64_t createdAt = 0; // seconds since 1970
};

// One finishing place of a room's end. Bots hold no account and are not listed.
struct PlacePrize {
    std::string userId;
    int place = 1;    // 1 = first
    Minor amount = 0; // what the place pays; 0 for an unpaid place
};
// The end of a room, settled in one transaction: every paid place's prize (keyed by room and
// place, so a room resumed after a crash can never pay a place twice), the players' result
// rows, the round closed and the journal forgotten.
struct Settlement {
    std::string roomId;
    std::string slotId;
    std::string gameMode;
    int players = 0;
    Minor entryFee = 0;
    int64_t finishedAtMs = 0;
    bool bots = false; // a match against the server's bots
    std::vector<PlacePrize> places;
};
enum class SettleResult { Settled, AlreadySettled };

// How long a sign-in lasts: a token lives `lifetimeSeconds` and moves its end forward by as much
// when it is used in the second half of its life; an account keeps at most `perAccount` live
// tokens, the oldest going when a sign-in makes one more.
struct SessionLimits {
    int64_t lifetimeSeconds = 30 * 86400;
    int perAccount = 10;
};

// A token that stopped working: revoked (signed out, pushed out by newer ones, the account
// barred) or expired, at `at` (seconds since 1970). Only its hash is known.
struct EndedSession {
    std::string tokenHash;
    int64_t at = 0;
};
struct EndedSessions {
    std::vector<EndedSession> ended;
    int64_t until = 0; // the store's time of the look: ask from here (less a margin) next time
};

// A player whose account was suspended or banned, and when (seconds since 1970).
struct Barred {
    std::string userId;
    std::string status;
    int64_t at = 0;
};

class Store {
public:
    virtual ~Store() = default;

    virtual NewUser AddUser(const std::string& name, Minor balance, bool advancedDice) = 0;
    // The user of a live token (an expired or revoked one is nobody's); a token used in the
    // second half of its life lives on from now.
    virtual std::optional<User> UserByToken(const std::string& token) = 0;
    // Signs out: the token stops working at once. False when no live token was given.
    virtual bool RevokeToken(const std::string& token) = 0;
    // Signs the user out everywhere; returns the number of tokens revoked.
    virtual int RevokeTokensOf(const std::string& userId) = 0;
    // Tokens revoked or expired from `sinceSeconds` (inclusive) up to now, for closing their
    // open connections; a token may be listed again by a later look that overlaps this one.
    virtual EndedSessions SessionsEndedSince(int64_t sinceSeconds) = 0;
    virtual std::optional<User> UserById(const std::string& id) = 0;
    // What a table fee can be paid from: deposit plus winnings.
    virtual std::optional<Minor> Balance(const std::string& userId) = 0;
    virtual std::optional<Balances> BalancesOf(const std::string& userId) = 0;
    // A match's fee, refund or prize as a ledger move keyed "game:<room>:<user>:<kind>": a fee
    // takes deposit money first, a refund puts back what its fee took, a prize goes to winnings.
    // A key seen before changes nothing.
    virtual TransferResult Apply(const Transfer& transfer) = 0;
    virtual MoveResult Post(const LedgerMove& move) = 0;
    virtual bool Posted(const std::string& key) = 0;
    virtual bool Applied(const std::string& room, const std::string& userId, const std::string& kind) = 0;

    virtual std::vector<Slot> Slots() = 0;
    virtual std::optional<Slot> SlotById(const std::string& id) = 0;

    virtual void Journal(const JournalEntry& entry) = 0;
    virtual void Forget(const std::string& roomId) = 0;
    virtual std::vector<JournalEntry> Journalled() = 0;

    // A round's fee: the round is recorded (once) with the fee, in one transaction. A round
    // that is no longer open takes no fee (RoundClosed).
    virtual TransferResult ChargeRoundFee(const Round& round, const std::string& userId, Minor fee) = 0;
    // The room of an open round starts: its first journal and the round's start in one
    // transaction. False, with nothing written, when the round was refunded meanwhile.
    virtual bool StartRound(const JournalEntry& first) = 0;
    // Every fee of the round goes back once and the round is closed, in one transaction. A
    // round whose room has started is left alone unless `evenIfStarted` (a room given up before
    // its end: its journal goes too). Returns the users refunded now.
    virtual std::vector<std::string> RefundRound(const std::string& roomId, bool evenIfStarted) = 0;
    // Rounds whose room neither started nor was refunded.
    virtual std::vector<OpenRound> OpenRounds() = 0;
    // The end of a room (see Settlement). AlreadySettled, with nothing changed, the second time.
    virtual SettleResult Settle(const Settlement& settlement) = 0;
    // Accounts barred from play since `sinceSeconds` (inclusive), in the order they were barred.
    virtual std::vector<Barred> BarredSince(int64_t sinceSeconds) = 0;
    // When the player's own self-exclusion ends (seconds since 1970), while it lasts: no paid
    // table until then.
    virtual std::optional<int64_t> SelfExcludedUntil(const std::string& userId) = 0;
};

// SHA-256 of the token in lower-case hex: what the users table keeps.
std::string HashToken(const std::string& token);
// 32 random bytes from the system's strong generator as lower-case hex.
std::string RandomHex(size_t bytes);

} // namespace server::store
