/*
 * Keeps users, session tokens, a double-entry ledger, game tables and the life of each paid room
 * in SQL. Money moves through Post, which applies a balanced move once per key; Apply, AddUser and
 * Settle build such moves, so a repeated call finds its key and pays nothing twice. A paid room's
 * round goes from confirming (ChargeRoundFee) to started (StartRound), and ends refunded
 * (RefundRound) or settled (Settle). Methods taking a Tx join the caller's transaction, while the
 * public ones open their own. The constructor brings the schema up to date before anything else
 * runs.
 */
#include "store/sql_store.h"

#include "store/play_limits.h"
#include "store/schema.h"
#include "store/support.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

namespace server::store {

namespace {

// Two lowercase digits per byte, high half first: the byte 175 gives 10 and 15, so "af".
std::string Hex(const unsigned char* data, size_t n) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += DIGITS[data[i] >> 4];
        out += DIGITS[data[i] & 15];
    }
    return out;
}

// The tokens table is keyed by the token's hash and never holds the token. The CHECK keeps a
// user's balance from going below zero even if a caller's own test is missed, and leaves accounts
// without a user free of it. The key on (move_key, account_id) allows one posting per account in a
// move, which is why Post adds up duplicates first.
constexpr std::string_view USERS_AND_LEDGER = R"(
CREATE TABLE users (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    advanced_dice BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL);
CREATE TABLE tokens (
    hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id),
    created_at BIGINT NOT NULL);
CREATE INDEX tokens_by_user ON tokens (user_id);
CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    user_id TEXT REFERENCES users(id),
    balance BIGINT NOT NULL DEFAULT 0,
    CHECK (user_id IS NULL OR balance >= 0));
CREATE INDEX accounts_by_user ON accounts (user_id);
CREATE TABLE ledger_moves (
    key TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    memo TEXT NOT NULL,
    at BIGINT NOT NULL);
CREATE TABLE ledger_postings (
    move_key TEXT NOT NULL REFERENCES ledger_moves(key),
    account_id TEXT NOT NULL REFERENCES accounts(id),
    amount BIGINT NOT NULL,
    PRIMARY KEY (move_key, account_id));
CREATE INDEX postings_by_account ON ledger_postings (account_id);
)";

// Fees and prizes are in minor units, and prizes are listed from first place down. In
// 'classic-4-10' four fees of 1000 bring in 4000 and the prizes pay 2400 + 1200 = 3600, so 400
// stays with the house. The duration is in seconds, and here only the timer table sets one.
constexpr std::string_view SLOTS = R"(
CREATE TABLE slots (
    id TEXT PRIMARY KEY,
    game_mode TEXT NOT NULL,
    players BIGINT NOT NULL,
    entry_fee BIGINT NOT NULL,
    prizes TEXT NOT NULL,
    duration BIGINT NOT NULL DEFAULT 0);
INSERT INTO slots (id, game_mode, players, entry_fee, prizes, duration) VALUES
    ('classic-2-10', 'classic', 2, 1000, '1800', 0),
    ('classic-4-10', 'classic', 4, 1000, '2400,1200', 0),
    ('classic-2-50', 'classic', 2, 5000, '9000', 0),
    ('onetoken-2-5', 'onetoken', 2, 500, '900', 0),
    ('timer-2-20', 'timer', 2, 2000, '3600', 600),
    ('mania-2-10', 'mania', 2, 1000, '1800', 0),
    ('free-2-0', 'classic', 2, 0, '0', 0);
)";

// One row per room, holding its latest state as text that this store writes and reads back without
// looking inside.
constexpr std::string_view MATCH_JOURNAL = R"(
CREATE TABLE matches (
    room_id TEXT PRIMARY KEY,
    state TEXT NOT NULL,
    updated_at BIGINT NOT NULL);
)";

// A four-seat table of one pawn each: the shortest four-player match there is.
constexpr std::string_view FOUR_SEAT_ONE_PAWN = R"(
INSERT INTO slots (id, game_mode, players, entry_fee, prizes, duration) VALUES
    ('onetoken-4-5', 'onetoken', 4, 500, '1200,600', 0)
    ON CONFLICT (id) DO NOTHING;
)";

// A free table, so that a new player (who has no money yet) can play a real match at once: the
// home screen's game tile lists the timer tables, and one pawn for two minutes keeps it short.
constexpr std::string_view FREE_TIMER_TABLE = R"(
INSERT INTO slots (id, game_mode, players, entry_fee, prizes, duration) VALUES
    ('timer-onetoken-2-0', 'timer,onetoken', 2, 0, '0', 120)
    ON CONFLICT (id) DO NOTHING;
)";

// The house's and the world's accounts keep no running balance: every fee, prize and deposit
// would write the same row, and on PostgreSQL concurrent transactions writing one row conflict
// and run again. Their balance is the sum of their postings; the column says 0.
constexpr std::string_view NO_HOUSE_BALANCES = R"(
UPDATE accounts SET balance = 0 WHERE user_id IS NULL;
)";

// The rounds of fees taken before a room starts (see Round in store.h). State: confirming
// (fees being taken), started (the room runs or ran), refunded, settled.
constexpr std::string_view ROUNDS = R"(
CREATE TABLE rounds (
    room_id TEXT PRIMARY KEY,
    slot_id TEXT NOT NULL,
    process TEXT NOT NULL,
    state TEXT NOT NULL,
    created_at BIGINT NOT NULL);
CREATE INDEX rounds_by_state ON rounds (state);
)";

// Splits at commas: "2400,1200" gives 2400 from positions 0 to 3, then starts again at 5 and takes
// the rest as 1200. Empty text gives an empty list, while an empty item between two commas makes
// stoll throw.
std::vector<Minor> ParsePrizes(const std::string& text) {
    std::vector<Minor> out;
    size_t at = 0;
    while (at < text.size()) {
        // When no comma is left, find returns npos, and min turns that into the end of the text.
        const size_t end = std::min(text.find(',', at), text.size());
        out.push_back(std::stoll(text.substr(at, end - at)));
        at = end + 1;
    }
    return out;
}

// Searching backwards from position 0 tests the start of the string only. Post relies on this
// prefix to decide which accounts keep a running balance and may not go below zero.
bool IsUserAccount(const std::string& account) {
    return account.rfind("user:", 0) == 0;
}

// For room r7, user u1a and kind fee this is "game:r7:u1a:fee". RefundRound cuts the user back out
// of this layout, so the two must change together, and keys already in the ledger keep the old
// form.
std::string GameKey(const std::string& room, const std::string& userId, const std::string& kind) {
    return "game:" + room + ":" + userId + ":" + kind;
}

// A room's prize is keyed by its place, not by who holds it: a room resumed from an older
// journal may rank someone else there, and the place must still pay only once.
std::string PlaceKey(const std::string& room, int place) {
    return "game:" + room + ":prize:" + std::to_string(place);
}

// How long a token that ended is remembered: long enough for every game server to have looked.
constexpr int64_t SESSION_MEMORY_SECONDS = 86400;

// Expects id, name and advanced_dice as the first three columns, in that order. A query may add
// more after them, as UserByToken does.
std::optional<User> OneUser(const std::vector<Row>& rows) {
    if (rows.empty()) return std::nullopt;
    return User{rows[0].Text(0), rows[0].Text(1), rows[0].Int(2) != 0};
}

} // namespace

// Steps run in the order of their numbers matter here: 4 and 5 insert into the table that 2
// creates, and 6 updates one from 1. The plain CREATE and INSERT statements fail if run twice on
// one database, so a schema change belongs in a new step, not in an edited one. Numbers 10 to 19
// are taken by the accounts part.
std::vector<Migration> CoreMigrations() {
    return {{1, USERS_AND_LEDGER},
            {2, SLOTS},
            {3, MATCH_JOURNAL},
            {4, FOUR_SEAT_ONE_PAWN},
            {5, FREE_TIMER_TABLE},
            {6, NO_HOUSE_BALANCES},
            {7, ROUNDS}};
}

// The same token always gives the same 64 hex digits, so a token that is presented can be found by
// primary key without being stored itself.
std::string HashToken(const std::string& token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    return Hex(digest, sizeof digest);
}

// The text is twice as long as the number of bytes asked for. A failing generator throws, since
// going on would hand out the zero bytes the buffer started with.
std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("the system's random generator failed");
    return Hex(reinterpret_cast<const unsigned char*>(raw.data()), bytes);
}

// These three names are stored as account ids and compared again in BalancesOf, so changing one
// would cut users off from their existing rows. They must keep the "user:" prefix that
// IsUserAccount looks for.
std::string DepositAccount(const std::string& userId) {
    return "user:" + userId + ":deposit";
}
std::string WinningsAccount(const std::string& userId) {
    return "user:" + userId + ":winnings";
}
std::string CoinsAccount(const std::string& userId) {
    return "user:" + userId + ":coins";
}

// The clock may be empty, in which case Now uses the system's. One that is given must count in
// seconds, because token lifetimes and the one-day memory are added to it and taken from it
// directly.
SqlStore::SqlStore(Db& db, std::function<int64_t()> clock) : db_(db), clock_(std::move(clock)) {
    const int64_t now = Now();
    // Must come before the update below: the tokens table gets its expires_at column from a step
    // later than the one that creates it.
    Migrate(db_, AllMigrations(), now);
    // Tokens from before sessions had an end live one lifetime from the first start that knows
    // ends (a schema step cannot read the clock), and are renewed on use like any other.
    db_.Transact(
        [&](Tx& tx) { tx.Exec("UPDATE tokens SET expires_at = lifetime + $1 WHERE expires_at = 0", {now}); });
}

// Seconds since the epoch. The public methods read it before they open their transaction, so a
// transaction that has to run again keeps the same time.
int64_t SqlStore::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int SqlStore::SchemaVersion() {
    // The namespace is needed: inside the class the plain name finds this method, which takes no
    // arguments and hides the free function.
    return store::SchemaVersion(db_);
}

// The user's row must exist already, as accounts refer to it. Accounts that are already open are
// left as they are, balance included.
void SqlStore::OpenAccounts(Tx& tx, const std::string& userId) {
    for (const std::string& account : {DepositAccount(userId), WinningsAccount(userId), CoinsAccount(userId)})
        tx.Exec("INSERT INTO accounts (id, user_id, balance) VALUES ($1, $2, 0) ON CONFLICT (id) DO NOTHING",
                {account, userId});
}

// Returns the token itself, which exists only in this answer; the table gets the hash. The new row
// and the removal of surplus sessions share the caller's transaction, so they take effect
// together.
std::string SqlStore::IssueToken(Tx& tx, const std::string& userId, int64_t now,
                                 const SessionLimits& limits) {
    std::string token = RandomHex(32);
    const std::string hash = HashToken(token);
    // At least one second, so that a limit of zero or less cannot create a token that has ended at
    // birth.
    const int64_t lifetime = std::max<int64_t>(limits.lifetimeSeconds, 1);
    // The account's tokens that ended over a day ago: every game server has seen them go.
    tx.Exec("DELETE FROM tokens WHERE user_id = $1 AND expires_at < $2",
            {userId, now - SESSION_MEMORY_SECONDS});
    tx.Exec(
        "INSERT INTO tokens (hash, user_id, created_at, expires_at, lifetime) VALUES ($1, $2, $3, $4, $5)",
        {hash, userId, now, now + lifetime, lifetime});
    // The oldest live tokens beyond the account's limit go, the new one never.
    const auto others =
        tx.Query("SELECT hash FROM tokens WHERE user_id = $1 AND expires_at > $2 AND hash <> $3"
                 " ORDER BY created_at DESC, hash",
                 {userId, now, hash});
    // The new token takes one place of the limit. With a limit of 3, keep is 2: the two newest of
    // the others stay and those from index 2 on are revoked. A limit of zero or less counts as 1,
    // so every other session ends.
    const size_t keep = static_cast<size_t>(std::max(limits.perAccount, 1) - 1);
    for (size_t i = keep; i < others.size(); ++i)
        RevokeHash(tx, others[i].Text(0), userId, now);
    return token;
}

// Deleting the token stops it at once for lookups here; the row in token_revocations lets
// SessionsEndedSince still report it, since the token's own row is gone. Each call also drops
// records older than a day, which keeps that table short.
void SqlStore::RevokeHash(Tx& tx, const std::string& hash, const std::string& userId, int64_t now) {
    tx.Exec("DELETE FROM token_revocations WHERE at < $1", {now - SESSION_MEMORY_SECONDS});
    tx.Exec("DELETE FROM tokens WHERE hash = $1", {hash});
    tx.Exec("INSERT INTO token_revocations (hash, user_id, at) VALUES ($1, $2, $3)", {hash, userId, now});
}

int SqlStore::RevokeTokensOf(Tx& tx, const std::string& userId, int64_t now) {
    // Expired ones too, recorded like the others: one that ended a moment ago may still have a
    // connection that no game server has closed yet.
    int live = 0;
    for (const Row& r : tx.Query("SELECT hash, expires_at FROM tokens WHERE user_id = $1", {userId})) {
        RevokeHash(tx, r.Text(0), userId, now);
        // Only tokens that had not yet ended are counted, so the result can be smaller than the
        // number of rows recorded.
        if (r.Int(1) > now) ++live;
    }
    return live;
}

// User, accounts, first token and starting balance are written in one transaction, so a user never
// exists without accounts. A balance of zero or less posts nothing.
NewUser SqlStore::AddUser(const std::string& name, Minor balance, bool advancedDice) {
    NewUser out;
    // Chosen outside the transaction, so that a second run of it writes the same user.
    out.user = User{"u" + RandomHex(8), name, advancedDice};
    const int64_t now = Now();
    db_.Transact([&](Tx& tx) {
        tx.Exec("INSERT INTO users (id, name, advanced_dice, created_at) VALUES ($1, $2, $3, $4)",
                {out.user.id, name, int64_t{advancedDice}, now});
        OpenAccounts(tx, out.user.id);
        // Assigned anew on each run of the transaction, so the token handed back belongs to the
        // run that was committed.
        out.token = IssueToken(tx, out.user.id, now);
        if (balance > 0) {
            const LedgerMove grant{"grant:" + out.user.id + ":start",
                                   "grant",
                                   {{WORLD_GRANTS, -balance}, {DepositAccount(out.user.id), balance}},
                                   "starting balance"};
            // Throwing undoes the user, the accounts and the token along with the grant.
            if (Post(tx, grant, now) != MoveResult::Applied)
                throw std::runtime_error("starting balance refused");
        }
    });
    return out;
}

// An unknown token and an ended one both give nothing. With a lifetime of 1000 and an end at 5000,
// a use at 4400 leaves 600 seconds, not under 500, and writes nothing; a use at 4600 leaves 400
// and moves the end to 5600.
std::optional<User> SqlStore::UserByToken(const std::string& token) {
    const int64_t now = Now();
    const std::string hash = HashToken(token);
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query("SELECT u.id, u.name, u.advanced_dice, t.expires_at, t.lifetime"
                                   " FROM tokens t JOIN users u ON u.id = t.user_id"
                                   " WHERE t.hash = $1 AND t.expires_at > $2",
                                   {hash, now});
        // Renewed in the second half of its life only, so that most uses write nothing.
        if (!rows.empty() && rows[0].Int(3) - now < rows[0].Int(4) / 2)
            tx.Exec("UPDATE tokens SET expires_at = $1 WHERE hash = $2", {now + rows[0].Int(4), hash});
        return OneUser(rows);
    });
}

bool SqlStore::RevokeToken(const std::string& token) {
    const int64_t now = Now();
    const std::string hash = HashToken(token);
    return db_.With([&](Tx& tx) {
        const auto rows =
            tx.Query("SELECT user_id FROM tokens WHERE hash = $1 AND expires_at > $2", {hash, now});
        // A token past its end needs no revocation record: SessionsEndedSince finds it by its
        // expires_at.
        if (rows.empty()) return false;
        RevokeHash(tx, hash, rows[0].Text(0), now);
        return true;
    });
}

int SqlStore::RevokeTokensOf(const std::string& userId) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) { return RevokeTokensOf(tx, userId, now); });
}

// Joins two sources: tokens that were revoked, and tokens that ran out by themselves and still
// have a row. Both ranges include sinceSeconds, so a caller who passes the last until as the next
// start may see a session twice but does not lose one that ended within that same second. The list
// is ordered by time within each source, not across both. Ends older than a day may already have
// been deleted.
EndedSessions SqlStore::SessionsEndedSince(int64_t sinceSeconds) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) {
        EndedSessions out;
        out.until = now;
        for (const Row& r :
             tx.Query("SELECT hash, at FROM token_revocations WHERE at >= $1 ORDER BY at", {sinceSeconds}))
            out.ended.push_back({r.Text(0), r.Int(1)});
        for (const Row& r :
             tx.Query("SELECT hash, expires_at FROM tokens WHERE expires_at >= $1 AND expires_at <= $2"
                      " ORDER BY expires_at",
                      {sinceSeconds, now}))
            out.ended.push_back({r.Text(0), r.Int(1)});
        return out;
    });
}

std::optional<User> SqlStore::UserById(const std::string& id) {
    return db_.With([&](Tx& tx) {
        return OneUser(tx.Query("SELECT id, name, advanced_dice FROM users WHERE id = $1", {id}));
    });
}

// No account rows means the user is unknown, because AddUser opens all three accounts together
// with the user. Apply depends on this to tell an unknown user from one with no money.
std::optional<Balances> SqlStore::BalancesOf(Tx& tx, const std::string& userId) {
    const auto rows = tx.Query("SELECT id, balance FROM accounts WHERE user_id = $1", {userId});
    if (rows.empty()) return std::nullopt;
    Balances b;
    for (const Row& r : rows) {
        const std::string id = r.Text(0);
        if (id == DepositAccount(userId))
            b.deposit = r.Int(1);
        else if (id == WinningsAccount(userId))
            b.winnings = r.Int(1);
        else if (id == CoinsAccount(userId))
            b.coins = r.Int(1);
    }
    return b;
}

std::optional<Balances> SqlStore::BalancesOf(const std::string& userId) {
    return db_.With([&](Tx& tx) { return BalancesOf(tx, userId); });
}

std::optional<Minor> SqlStore::Balance(const std::string& userId) {
    const auto b = BalancesOf(userId);
    if (!b) return std::nullopt;
    return b->Spendable();
}

// Makes every check before the first write. A refusal is an ordinary return, which does not roll
// back the caller's transaction, so a write made before it would stay behind.
MoveResult SqlStore::Post(Tx& tx, const LedgerMove& move, int64_t now) {
    // One posting per account; the sum must be nothing, or money was made or lost.
    std::map<std::string, Minor> byAccount;
    Minor sum = 0;
    for (const Posting& p : move.postings) {
        byAccount[p.account] += p.amount;
        sum += p.amount;
    }
    // Postings of -1000 and +900 sum to -100 and are refused. An empty key is refused too, since
    // it could not tell one move from another.
    if (sum != 0 || move.key.empty()) return MoveResult::Unbalanced;
    // Tested before the balances, so that repeating a move answers AlreadyApplied even when the
    // user could no longer afford it.
    if (!tx.Query("SELECT 1 FROM ledger_moves WHERE key = $1", {move.key}).empty())
        return MoveResult::AlreadyApplied;
    std::vector<std::string> toOpen; // the house's and the world's accounts open on first use
    for (const auto& [account, amount] : byAccount) {
        if (!IsUserAccount(account)) {
            if (tx.Query("SELECT 1 FROM accounts WHERE id = $1", {account}).empty())
                toOpen.push_back(account);
            continue;
        }
        const auto rows = tx.Query("SELECT balance FROM accounts WHERE id = $1", {account});
        if (rows.empty()) return MoveResult::UnknownAccount;
        // The amount is the account's total for this move. A balance of 500 allows -500, which
        // leaves 0, but not -600.
        if (rows[0].Int(0) + amount < 0) return MoveResult::InsufficientBalance;
    }
    // The move goes in first because its postings refer to it, and the accounts are opened next
    // for the same reason.
    tx.Exec("INSERT INTO ledger_moves (key, kind, memo, at) VALUES ($1, $2, $3, $4)",
            {move.key, move.kind, move.memo, now});
    for (const std::string& account : toOpen)
        tx.Exec(
            "INSERT INTO accounts (id, user_id, balance) VALUES ($1, NULL, 0) ON CONFLICT (id) DO NOTHING",
            {account});
    for (const auto& [account, amount] : byAccount) {
        // A zero total leaves no posting, so a fee paid wholly from the deposit has no row for
        // winnings.
        if (amount == 0) continue;
        tx.Exec("INSERT INTO ledger_postings (move_key, account_id, amount) VALUES ($1, $2, $3)",
                {move.key, account, amount});
        if (IsUserAccount(account))
            tx.Exec("UPDATE accounts SET balance = balance + $1 WHERE id = $2", {amount, account});
    }
    return MoveResult::Applied;
}

MoveResult SqlStore::Post(const LedgerMove& move) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) { return Post(tx, move, now); });
}

// A refused move writes no row, so true means the move with this key was applied.
bool SqlStore::Posted(const std::string& key) {
    return db_.With(
        [&](Tx& tx) { return !tx.Query("SELECT 1 FROM ledger_moves WHERE key = $1", {key}).empty(); });
}

// Turns a game transfer into a balanced ledger move. The kind "refund" is looked at first and
// ignores the amount; after that a negative amount is a fee, and what remains is a prize or a
// grant.
TransferResult SqlStore::Apply(Tx& tx, const Transfer& t, int64_t now) {
    const std::string key = GameKey(t.room, t.userId, t.kind);
    if (!tx.Query("SELECT 1 FROM ledger_moves WHERE key = $1", {key}).empty())
        return TransferResult::AlreadyApplied;
    const auto balances = BalancesOf(tx, t.userId);
    if (!balances) return TransferResult::UnknownUser;
    // The kind and the room in the memo are not just for reading: RefundRound finds a room's fees
    // by 'game-fee' and this memo.
    LedgerMove move{key, "game-" + t.kind, {}, t.room};
    if (t.kind == "refund") {
        // Put back exactly what the fee took, from the accounts it took it from.
        const auto taken = tx.Query("SELECT account_id, amount FROM ledger_postings WHERE move_key = $1",
                                    {GameKey(t.room, t.userId, "fee")});
        if (taken.empty()) return TransferResult::NothingToRefund;
        // Turning the sign around on every posting, the house's included, keeps the sum at zero. A
        // fee of 300 from the deposit and 700 from winnings goes back as 300 and 700, with 1000
        // taken from the house.
        for (const Row& r : taken)
            move.postings.push_back({r.Text(0), -r.Int(1)});
    } else if (t.amount < 0) {
        const Minor fee = -t.amount;
        if (balances->Spendable() < fee) return TransferResult::InsufficientBalance;
        // The deposit is used up before winnings are touched. With 300 deposited and 900 won, a
        // fee of 1000 takes 300 and 700 and leaves 0 and 200.
        const Minor fromDeposit = std::min(fee, balances->deposit);
        move.postings = {{DepositAccount(t.userId), -fromDeposit},
                         {WinningsAccount(t.userId), -(fee - fromDeposit)},
                         {HOUSE_FEES, fee}};
    } else if (t.kind == "prize") {
        move.postings = {{HOUSE_FEES, -t.amount}, {WinningsAccount(t.userId), t.amount}};
    } else {
        // A fee of zero ends here too, as it is not below zero. Post then records the key with no
        // postings, and a later refund answers NothingToRefund.
        move.postings = {{WORLD_GRANTS, -t.amount}, {DepositAccount(t.userId), t.amount}};
    }
    switch (Post(tx, move, now)) {
    case MoveResult::Applied:
        return TransferResult::Applied;
    case MoveResult::AlreadyApplied:
        return TransferResult::AlreadyApplied;
    case MoveResult::InsufficientBalance:
        return TransferResult::InsufficientBalance;
    default:
        return TransferResult::UnknownUser;
    }
}

TransferResult SqlStore::Apply(const Transfer& t) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) { return Apply(tx, t, now); });
}

bool SqlStore::Applied(const std::string& room, const std::string& userId, const std::string& kind) {
    return Posted(GameKey(room, userId, kind));
}

std::vector<Slot> SqlStore::Slots() {
    return db_.With([&](Tx& tx) {
        std::vector<Slot> out;
        for (const Row& r :
             tx.Query("SELECT id, game_mode, players, entry_fee, prizes, duration FROM slots ORDER BY id"))
            out.push_back(Slot{r.Text(0), r.Text(1), static_cast<int>(r.Int(2)), r.Int(3),
                               ParsePrizes(r.Text(4)), static_cast<int>(r.Int(5))});
        return out;
    });
}

// Reads the whole list and moves the match out of it, which is fine because the list is a
// temporary of this call.
std::optional<Slot> SqlStore::SlotById(const std::string& id) {
    for (Slot& s : Slots())
        if (s.id == id) return std::move(s);
    return std::nullopt;
}

// Each call replaces the room's earlier state, so only the latest can be resumed.
void SqlStore::Journal(const JournalEntry& entry) {
    const int64_t now = Now();
    db_.Transact([&](Tx& tx) {
        tx.Exec(
            "INSERT INTO matches (room_id, state, updated_at) VALUES ($1, $2, $3)"
            " ON CONFLICT (room_id) DO UPDATE SET state = excluded.state, updated_at = excluded.updated_at",
            {entry.roomId, entry.state, now});
    });
}

void SqlStore::Forget(const std::string& roomId) {
    db_.Transact([&](Tx& tx) { tx.Exec("DELETE FROM matches WHERE room_id = $1", {roomId}); });
}

// The rooms that are still open: Forget, Settle and a RefundRound that includes started rounds
// each delete the room's row.
std::vector<JournalEntry> SqlStore::Journalled() {
    return db_.With([&](Tx& tx) {
        std::vector<JournalEntry> out;
        for (const Row& r : tx.Query("SELECT room_id, state FROM matches ORDER BY room_id"))
            out.push_back(JournalEntry{r.Text(0), r.Text(1)});
        return out;
    });
}

namespace {
// Thrown out of a transaction to roll it back with an answer.
struct RefusedFee {
    TransferResult result;
};
} // namespace

// Catches outside the transaction on purpose. The exception must first leave it for the rollback
// to happen, and only then becomes a plain answer.
TransferResult SqlStore::ChargeRoundFee(const Round& round, const std::string& userId, Minor fee) {
    const int64_t now = Now();
    try {
        return ChargeRoundFeeIn(round, userId, fee, now);
    } catch (const RefusedFee& r) {
        return r.result;
    }
}

TransferResult SqlStore::ChargeRoundFeeIn(const Round& round, const std::string& userId, Minor fee,
                                          int64_t now) {
    return db_.With([&](Tx& tx) -> TransferResult {
        // The first fee of a room creates its round and later ones find it there. Round and fee
        // share a transaction, so no fee is taken without a round to refund it by.
        tx.Exec("INSERT INTO rounds (room_id, slot_id, process, state, created_at) VALUES ($1, $2, $3, "
                "'confirming', $4)"
                " ON CONFLICT (room_id) DO NOTHING",
                {round.roomId, round.slotId, round.process, now});
        const auto state = tx.Query("SELECT state FROM rounds WHERE room_id = $1", {round.roomId});
        // Once the round has started, been refunded or been settled, a late fee is turned away
        // before any money moves.
        if (state.empty() || state[0].Text(0) != "confirming") return TransferResult::RoundClosed;
        const TransferResult r = Apply(tx, {round.roomId, userId, "fee", -fee}, now);
        // A refused fee leaves no round of its own behind: the transaction is rolled back.
        if (r != TransferResult::Applied && r != TransferResult::AlreadyApplied) throw RefusedFee{r};
        return r;
    });
}

// Marks the round started and writes the first journal entry in one transaction, so a started
// round always begins with a state to resume from. False means the round was refunded or settled
// and the room must not run. Calling it again for a started round is allowed and replaces the
// journal entry.
bool SqlStore::StartRound(const JournalEntry& first) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) {
        const auto state = tx.Query("SELECT state FROM rounds WHERE room_id = $1", {first.roomId});
        // A free table's room has no round: nothing was paid that could be kept.
        if (!state.empty() && state[0].Text(0) != "confirming" && state[0].Text(0) != "started") return false;
        tx.Exec("UPDATE rounds SET state = 'started' WHERE room_id = $1", {first.roomId});
        tx.Exec(
            "INSERT INTO matches (room_id, state, updated_at) VALUES ($1, $2, $3)"
            " ON CONFLICT (room_id) DO UPDATE SET state = excluded.state, updated_at = excluded.updated_at",
            {first.roomId, first.state, now});
        return true;
    });
}

// Returns the users refunded by this call. A started round is left alone unless evenIfStarted is
// set, and a round that is already refunded or settled gives an empty list.
std::vector<std::string> SqlStore::RefundRound(const std::string& roomId, bool evenIfStarted) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) {
        std::vector<std::string> refunded;
        const auto state = tx.Query("SELECT state FROM rounds WHERE room_id = $1", {roomId});
        // A room without a round is treated as one still taking fees, so that fees found in the
        // ledger are returned all the same.
        const std::string st = state.empty() ? std::string("confirming") : state[0].Text(0);
        if (st == "refunded" || st == "settled" || (st == "started" && !evenIfStarted)) return refunded;
        // Every fee the round took, whoever paid it.
        const auto fees =
            tx.Query("SELECT m.key FROM ledger_moves m WHERE m.kind = 'game-fee' AND m.memo = $1"
                     " ORDER BY m.key",
                     {roomId});
        const std::string prefix = "game:" + roomId + ":";
        for (const Row& r : fees) {
            const std::string key = r.Text(0);
            static constexpr std::string_view SUFFIX = ":fee";
            if (key.size() <= prefix.size() + SUFFIX.size() || key.compare(0, prefix.size(), prefix) != 0)
                continue;
            // What lies between prefix and suffix is the user: "game:r7:u1a:fee" has 15
            // characters, and without 8 in front and 4 behind the 3 of "u1a" remain.
            const std::string user = key.substr(prefix.size(), key.size() - prefix.size() - SUFFIX.size());
            // Users whose refund was applied earlier, or who paid nothing, are passed over and not
            // listed.
            if (Apply(tx, {roomId, user, "refund", 0}, now) == TransferResult::Applied)
                refunded.push_back(user);
        }
        // The row is written even though there was no round, so that a fee arriving later finds it
        // refunded and gets RoundClosed.
        if (state.empty())
            tx.Exec("INSERT INTO rounds (room_id, slot_id, process, state, created_at) VALUES ($1, '', '', "
                    "'refunded', $2)",
                    {roomId, now});
        else
            tx.Exec("UPDATE rounds SET state = 'refunded' WHERE room_id = $1", {roomId});
        if (evenIfStarted) tx.Exec("DELETE FROM matches WHERE room_id = $1", {roomId});
        return refunded;
    });
}

// Rounds that took fees but neither started nor ended, with the process that opened them and the
// time, from which a caller can pick those to refund.
std::vector<OpenRound> SqlStore::OpenRounds() {
    return db_.With([&](Tx& tx) {
        std::vector<OpenRound> out;
        for (const Row& r : tx.Query("SELECT room_id, process, created_at FROM rounds WHERE state = "
                                     "'confirming' ORDER BY room_id"))
            out.push_back({r.Text(0), r.Text(1), r.Int(2)});
        return out;
    });
}

// Prizes, match record, the round's final state and the removal of the journal entry are one
// transaction. A stop halfway leaves the journal in place, and the whole settlement can be run
// again.
SettleResult SqlStore::Settle(const Settlement& s) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) {
        const auto state = tx.Query("SELECT state FROM rounds WHERE room_id = $1", {s.roomId});
        if (!state.empty() && state[0].Text(0) == "settled") return SettleResult::AlreadySettled;
        for (const PlacePrize& p : s.places) {
            // A place without a prize moves no money but still appears among the finishers below.
            if (p.amount <= 0) continue;
            const LedgerMove prize{PlaceKey(s.roomId, p.place),
                                   "game-prize",
                                   {{HOUSE_FEES, -p.amount}, {WinningsAccount(p.userId), p.amount}},
                                   s.roomId};
            Post(tx, prize, now); // a place paid before stays paid, to whoever it was paid to
        }
        // The record's time is in milliseconds while now is in seconds, so a missing finish time
        // of, say, now = 50 becomes 50000.
        MatchRecord record{s.roomId,  s.slotId,   s.gameMode,
                           s.players, s.entryFee, s.finishedAtMs > 0 ? s.finishedAtMs : now * 1000,
                           {}};
        for (const PlacePrize& p : s.places)
            record.finishers.push_back({p.userId, p.place, p.amount});
        Support::Record(tx, record);
        // Free rooms have no round row. Writing one here lets a second Settle answer
        // AlreadySettled instead of recording the match twice.
        if (state.empty())
            tx.Exec("INSERT INTO rounds (room_id, slot_id, process, state, created_at) VALUES ($1, $2, '', "
                    "'settled', $3)",
                    {s.roomId, s.slotId, now});
        else
            tx.Exec("UPDATE rounds SET state = 'settled' WHERE room_id = $1", {s.roomId});
        tx.Exec("DELETE FROM matches WHERE room_id = $1", {s.roomId});
        return SettleResult::Settled;
    });
}

// Accounts whose status is anything but 'active' and was set at or after the given second, oldest
// first. An account made active again drops out of the answer.
std::vector<Barred> SqlStore::BarredSince(int64_t sinceSeconds) {
    return db_.With([&](Tx& tx) {
        std::vector<Barred> out;
        for (const Row& r :
             tx.Query("SELECT user_id, status, status_at FROM profiles WHERE status <> 'active'"
                      " AND status_at >= $1 ORDER BY status_at, user_id",
                      {sinceSeconds}))
            out.push_back({r.Text(0), r.Text(1), r.Int(2)});
        return out;
    });
}

std::optional<int64_t> SqlStore::SelfExcludedUntil(const std::string& userId) {
    const int64_t now = Now();
    // Runs the PlayLimits query within this store's own transaction, with the store's clock as the
    // time.
    return db_.With([&](Tx& tx) { return PlayLimits::ExcludedUntilIn(tx, userId, now); });
}

} // namespace server::store
