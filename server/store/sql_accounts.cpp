/*
 * Runs the account side of the store: one-time codes, sign-in by phone or Google, profiles,
 * referral codes and account status, each SqlAccounts method inside one db_.With transaction. For
 * a phone, IssueOtp stores a salted hash, VerifyOtp spends it and SignInByPhone finds or makes the
 * user; these are separate transactions, so the caller keeps the order. Both sign-ins end in
 * Finish, which hands a token only to an active account. Users may lack a profile row, so methods
 * that need one call EnsureProfile first. The SQL steps here shape the tables these methods share.
 */
#include "store/sql_accounts.h"

#include "store/default_name.h"
#include "store/schema.h"
#include "store/sql_store.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace server::store {

namespace {

// phone and google_subject may be NULL because an account can have just one of them, and UNIQUE
// lets many rows hold NULL. An empty string in their place would clash at the second account.
// Later steps change these tables: otp_codes, for one, is dropped and made anew in step 12.
constexpr std::string_view ACCOUNTS = R"(
CREATE TABLE profiles (
    user_id TEXT PRIMARY KEY REFERENCES users(id),
    phone TEXT UNIQUE,
    google_subject TEXT UNIQUE,
    email TEXT NOT NULL DEFAULT '',
    about TEXT NOT NULL DEFAULT '',
    first_name TEXT NOT NULL DEFAULT '',
    last_name TEXT NOT NULL DEFAULT '',
    gender TEXT NOT NULL DEFAULT '',
    refer_code TEXT NOT NULL UNIQUE,
    referred_by TEXT NOT NULL DEFAULT '',
    cashier_id TEXT NOT NULL DEFAULT '',
    kyc_status TEXT NOT NULL DEFAULT 'none',
    status TEXT NOT NULL DEFAULT 'active',
    status_reason TEXT NOT NULL DEFAULT '',
    updated_at BIGINT NOT NULL);
CREATE INDEX profiles_by_referrer ON profiles (referred_by);
CREATE TABLE otp_codes (
    phone TEXT PRIMARY KEY,
    salt TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_at BIGINT NOT NULL,
    attempts BIGINT NOT NULL DEFAULT 0,
    used BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL);
CREATE TABLE otp_sends (
    phone TEXT NOT NULL,
    at BIGINT NOT NULL);
CREATE INDEX otp_sends_by_phone ON otp_sends (phone, at);
)";

// Letters and digits that cannot be mistaken for one another when a player types a code.
constexpr std::string_view CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Gives "RV" and six characters out of 32, so 32^6, about a thousand million codes. Changing the
// alphabet's length to one that does not divide 256 would make some characters likelier than
// others.
std::string NewReferCode() {
    unsigned char bytes[6];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("the system's random generator failed");
    std::string code = "RV";
    for (unsigned char b : bytes)
        code += CODE_ALPHABET[b % CODE_ALPHABET.size()]; // 256 is a multiple of 32: no bias
    return code;
}

// The phone is part of the hashed text, so a hash stored for one number does not match the same
// code given for another. IssueOtp and VerifyOtp must both build it here, or no code would match.
std::string SaltedHash(const std::string& salt, const std::string& phone, const std::string& code) {
    return HashToken(salt + ":" + phone + ":" + code);
}

// The reverse of StatusName. Text other than the two bars reads as Active, the column's default
// among it.
AccountStatus StatusOf(const std::string& text) {
    if (text == "banned") return AccountStatus::Banned;
    if (text == "suspended") return AccountStatus::Suspended;
    return AccountStatus::Active;
}

// The profile row of a user, made when missing (users made before accounts, or by an operator).
void EnsureProfile(Tx& tx, const std::string& userId, int64_t now) {
    if (!tx.Query("SELECT 1 FROM profiles WHERE user_id = $1", {userId}).empty()) return;
    // Each draw is looked up before the insert, because a UNIQUE violation would abort the whole
    // transaction on PostgreSQL and leave nothing to retry in. A taken code costs one of the 8
    // draws.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string code = NewReferCode();
        if (!tx.Query("SELECT 1 FROM profiles WHERE refer_code = $1", {code}).empty()) continue;
        tx.Exec("INSERT INTO profiles (user_id, refer_code, updated_at) VALUES ($1, $2, $3)",
                {userId, code, now});
        return;
    }
    throw std::runtime_error("no free referral code after 8 draws");
}

// An empty code counts as unknown without a query, so callers can pass on a field the player left
// blank.
bool ReferCodeExists(Tx& tx, const std::string& code) {
    return !code.empty() && !tx.Query("SELECT 1 FROM profiles WHERE refer_code = $1", {code}).empty();
}

// The last step of both sign-ins. The profile row must exist by now: the caller either found the
// user through it or has just run MakeUser, so rows.at(0) holds. A suspended or banned account
// still gets its status and reason back, but with no token.
SignIn Finish(Tx& tx, const std::string& userId, bool created, int64_t now, const SessionLimits& sessions) {
    SignIn out;
    out.userId = userId;
    out.created = created;
    const auto rows = tx.Query("SELECT status, status_reason FROM profiles WHERE user_id = $1", {userId});
    out.status = StatusOf(rows.at(0).Text(0));
    out.statusReason = rows.at(0).Text(1);
    if (out.status == AccountStatus::Active) out.token = SqlStore::IssueToken(tx, userId, now, sessions);
    return out;
}

std::string MakeUser(Tx& tx, const std::string& name, int64_t now) {
    const std::string id = "u" + RandomHex(8);
    // The users row goes in first, since profiles.user_id refers to it. The profile starts without
    // phone or Google subject; the sign-in that called fills in its own within the same
    // transaction.
    tx.Exec("INSERT INTO users (id, name, advanced_dice, created_at) VALUES ($1, $2, 0, $3)",
            {id, name, now});
    SqlStore::OpenAccounts(tx, id);
    EnsureProfile(tx, id, now);
    return id;
}

} // namespace

// When an account was last suspended, banned or reinstated (seconds since 1970): the game
// servers look for new bars to close the players' open connections.
constexpr std::string_view STATUS_TIMES = R"(
ALTER TABLE profiles ADD COLUMN status_at BIGINT NOT NULL DEFAULT 0;
CREATE INDEX profiles_by_status_time ON profiles (status_at);
)";

// A code per phone and requesting address (so that asking from one address never replaces the
// code another is typing), and the address of every code sent, for the limits. Codes in flight
// when this step runs are dropped: their players ask again.
constexpr std::string_view CODES_BY_ADDRESS = R"(
DROP TABLE otp_codes;
CREATE TABLE otp_codes (
    phone TEXT NOT NULL,
    address TEXT NOT NULL,
    salt TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_at BIGINT NOT NULL,
    attempts BIGINT NOT NULL DEFAULT 0,
    used BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (phone, address));
CREATE INDEX otp_codes_by_expiry ON otp_codes (expires_at);
ALTER TABLE otp_sends ADD COLUMN address TEXT NOT NULL DEFAULT '';
CREATE INDEX otp_sends_by_address ON otp_sends (address, at);
CREATE INDEX otp_sends_by_time ON otp_sends (at);
)";

// Every stored number in E.164, by the rule of phone_number::ToE164 for numbers typed for the
// Indian app (all of them were, before the default country became a setting). A number is
// rewritten only where that is unambiguous: no account holds its new form already and no other
// stored number becomes the same; nothing is merged. The rest keep their old form (which no
// sign-in reaches any more) and stay listed in phone_rewrites with done = 0 for the operator.
constexpr std::string_view PHONES_IN_E164 = R"(
CREATE TABLE phone_rewrites (
    user_id TEXT PRIMARY KEY,
    phone TEXT NOT NULL,
    e164 TEXT,
    done BIGINT NOT NULL DEFAULT 0);
INSERT INTO phone_rewrites (user_id, phone, e164)
    SELECT user_id, phone, e164 FROM (
        SELECT user_id, phone, CASE
            WHEN substr(phone, 1, 1) = '+' THEN CASE
                WHEN substr(phone, 2, 2) = '91' AND length(phone) = 13 AND substr(phone, 4, 1) <> '0' THEN phone
                WHEN substr(phone, 2, 3) = '910' AND length(phone) = 14 AND substr(phone, 5, 1) <> '0'
                    THEN '+91' || substr(phone, 5)
                WHEN substr(phone, 2, 2) = '91' THEN NULL
                WHEN length(phone) BETWEEN 9 AND 16 AND substr(phone, 2, 1) <> '0' THEN phone
                ELSE NULL END
            WHEN length(phone) = 10 AND substr(phone, 1, 1) <> '0' THEN '+91' || phone
            WHEN length(phone) = 11 AND substr(phone, 1, 1) = '0' AND substr(phone, 2, 1) <> '0'
                THEN '+91' || substr(phone, 2)
            WHEN length(phone) = 12 AND substr(phone, 1, 2) = '91' AND substr(phone, 3, 1) <> '0'
                THEN '+' || phone
            ELSE NULL END AS e164
        FROM profiles WHERE phone IS NOT NULL) AS forms
    WHERE e164 IS NULL OR e164 <> phone;
UPDATE phone_rewrites SET done = 1 WHERE e164 IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM profiles p WHERE p.phone = phone_rewrites.e164)
    AND NOT EXISTS (SELECT 1 FROM phone_rewrites o
                    WHERE o.e164 = phone_rewrites.e164 AND o.user_id <> phone_rewrites.user_id);
UPDATE profiles SET phone = (SELECT r.e164 FROM phone_rewrites r WHERE r.user_id = profiles.user_id)
    WHERE user_id IN (SELECT user_id FROM phone_rewrites WHERE done = 1);
)";

// Sessions that end: a token lives `lifetime` seconds from `expires_at`'s last move (0: a token
// from before this step, given its end when the store next opens, see SqlStore), and every
// token that stops working is recorded with its time, so that the game servers can close its
// connections by looking at what ended since their last look.
constexpr std::string_view SESSIONS = R"(
ALTER TABLE tokens ADD COLUMN expires_at BIGINT NOT NULL DEFAULT 0;
ALTER TABLE tokens ADD COLUMN lifetime BIGINT NOT NULL DEFAULT 2592000;
CREATE INDEX tokens_by_expiry ON tokens (expires_at);
CREATE TABLE token_revocations (
    hash TEXT NOT NULL,
    user_id TEXT NOT NULL,
    at BIGINT NOT NULL);
CREATE INDEX token_revocations_by_time ON token_revocations (at);
)";

// Versions 10 to 14 keep to the accounts' range. Their order matters: 11 and 13 work on the
// profiles table that 10 makes, and 12 replaces its otp_codes. Step 14 alters tokens, a table from
// the core range below 10, which has run by then.
std::vector<Migration> AccountMigrations() {
    return {{10, ACCOUNTS}, {11, STATUS_TIMES}, {12, CODES_BY_ADDRESS}, {13, PHONES_IN_E164}, {14, SESSIONS}};
}

// These words are what profiles.status holds, and StatusOf reads them back. A word changed here
// alone would make rows stored with it read as Active.
std::string StatusName(AccountStatus status) {
    switch (status) {
    case AccountStatus::Banned:
        return "banned";
    case AccountStatus::Suspended:
        return "suspended";
    default:
        return "active";
    }
}

namespace {

// When the sends of `rows` (their times, oldest first) leave the window of `windowSeconds` so
// that fewer than `cap` are in it; 0 when fewer are in it already.
int64_t RetryAfter(const std::vector<Row>& rows, int cap, int64_t windowSeconds, int64_t now) {
    if (cap <= 0) return windowSeconds; // no codes at all
    const size_t allowed = static_cast<size_t>(cap);
    // With cap 3, window 3600, now 500 and sends at 100, 200, 300 and 400, index 4 - 3 = 1 picks
    // 200. It leaves at 3800, so the wait is 3300 seconds, after which only two sends count. The
    // floor of 1 keeps a refusal apart from 0, which callers read as free to send.
    if (rows.size() < allowed) return 0;
    // A send at `a` counts while a > now - window: the (n - cap)-th oldest must leave.
    return std::max<int64_t>(rows[rows.size() - allowed].Int(0) + windowSeconds - now, 1);
}

} // namespace

// Checks go from narrow to wide: the gap and hourly count for this phone from this address, the
// address over all phones, then all sends of the last minute. The first limit met decides the
// answer. A refusal returns before anything is added to otp_sends, so asking too early does not
// lengthen the wait.
OtpIssueResult SqlAccounts::IssueOtp(const std::string& phone, const std::string& address,
                                     const std::string& code, int64_t now, const OtpLimits& limits) {
    return db_.With([&](Tx& tx) -> OtpIssueResult {
        // Rows are kept longer than the checks need: the widest window below is an hour, while
        // sends stay for a day.
        tx.Exec("DELETE FROM otp_sends WHERE at < $1", {now - 86400});
        // An expired code stays for another hour, so that VerifyOtp can answer Expired in that
        // time rather than NoCode.
        tx.Exec("DELETE FROM otp_codes WHERE expires_at < $1", {now - 3600});
        const auto mine =
            tx.Query("SELECT at FROM otp_sends WHERE phone = $1 AND address = $2 AND at > $3 ORDER BY at",
                     {phone, address, now - 3600});
        if (!mine.empty()) {
            // Rows come oldest first, so back() is the latest send. With a gap of 30, a last send
            // at 1000 and now 1010, the wait is 20 seconds.
            const int64_t wait = mine.back().Int(0) + limits.minGapSeconds - now;
            if (wait > 0) return {OtpIssue::TooSoon, wait};
        }
        // Although the result names the phone, the count is for the pair of phone and address:
        // requests for the same number from another address do not use up this one's allowance.
        if (const int64_t wait = RetryAfter(mine, limits.sendsPerHour, 3600, now))
            return {OtpIssue::TooManyForPhone, wait};
        const auto fromAddress = tx.Query(
            "SELECT at FROM otp_sends WHERE address = $1 AND at > $2 ORDER BY at", {address, now - 3600});
        if (const int64_t wait = RetryAfter(fromAddress, limits.perAddressPerHour, 3600, now))
            return {OtpIssue::TooManyFromAddress, wait};
        // This count spans all phones and addresses, and its window is 60 seconds instead of an
        // hour.
        const auto all = tx.Query("SELECT at FROM otp_sends WHERE at > $1 ORDER BY at", {now - 60});
        if (const int64_t wait = RetryAfter(all, limits.perMinute, 60, now))
            return {OtpIssue::TooManyInTotal, wait};

        const std::string salt = RandomHex(16);
        // The send is recorded in the same transaction as its code, so the limits count exactly
        // the codes that were stored.
        tx.Exec("INSERT INTO otp_sends (phone, address, at) VALUES ($1, $2, $3)", {phone, address, now});
        // One row per phone and address: a new code overwrites the last one, which stops working
        // at once. attempts and used must go back to 0, or a fresh code would inherit the tries or
        // the spent mark of the old one. Only the salted hash is stored, not the code itself.
        tx.Exec(
            "INSERT INTO otp_codes (phone, address, salt, code_hash, expires_at, attempts, used, created_at)"
            " VALUES ($1, $2, $3, $4, $5, 0, 0, $6) ON CONFLICT (phone, address) DO UPDATE SET"
            " salt = excluded.salt, code_hash = excluded.code_hash, expires_at = excluded.expires_at,"
            " attempts = 0, used = 0, created_at = excluded.created_at",
            {phone, address, salt, SaltedHash(salt, phone, code), now + limits.lifetimeSeconds, now});
        return {OtpIssue::Issued, 0};
    });
}

// Looks up the code by phone and address together, so a code must be typed from the address that
// asked for it; from elsewhere the answer is NoCode. The spent, attempt and expiry checks come
// before the comparison, so even the right code is refused once one of them applies.
OtpCheck SqlAccounts::VerifyOtp(const std::string& phone, const std::string& address, const std::string& code,
                                int64_t now, const OtpLimits& limits) {
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query("SELECT salt, code_hash, expires_at, attempts, used FROM otp_codes"
                                   " WHERE phone = $1 AND address = $2",
                                   {phone, address});
        if (rows.empty()) return OtpCheck::NoCode;
        const Row& r = rows[0];
        if (r.Int(4) != 0) return OtpCheck::Used;
        if (r.Int(3) >= limits.attemptsPerCode) return OtpCheck::TooManyAttempts;
        // The end itself is already too late: a code issued at 1000 with a lifetime of 300 is last
        // accepted at 1299.
        if (now >= r.Int(2)) return OtpCheck::Expired;
        const std::string expected = r.Text(1);
        const std::string given = SaltedHash(r.Text(0), phone, code);
        // CRYPTO_memcmp takes one length for both buffers, so the sizes must be compared first.
        // Its running time does not depend on where the bytes differ, unlike a plain string
        // comparison.
        if (given.size() != expected.size() ||
            CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0) {
            tx.Exec("UPDATE otp_codes SET attempts = attempts + 1 WHERE phone = $1 AND address = $2",
                    {phone, address});
            // r still holds the count from before the update, hence the + 1. With a limit of 5 and
            // 4 stored, this wrong try makes 5 and already reports TooManyAttempts; the next try
            // is stopped by the check above.
            return r.Int(3) + 1 >= limits.attemptsPerCode ? OtpCheck::TooManyAttempts : OtpCheck::Wrong;
        }
        // The row is marked rather than deleted, so a second use of the code is answered with Used
        // and not NoCode.
        tx.Exec("UPDATE otp_codes SET used = 1 WHERE phone = $1 AND address = $2", {phone, address});
        return OtpCheck::Accepted;
    });
}

// Gives nullopt when no account holds the number, which is different from Active. Unlike a
// sign-in, this makes no user.
std::optional<AccountStatus> SqlAccounts::StatusOfPhone(const std::string& phone) {
    return db_.With([&](Tx& tx) -> std::optional<AccountStatus> {
        const auto rows = tx.Query("SELECT status FROM profiles WHERE phone = $1", {phone});
        if (rows.empty()) return std::nullopt;
        return StatusOf(rows[0].Text(0));
    });
}

// Takes the phone as proved: no code is checked here, so the caller must have had Accepted from
// VerifyOtp. An existing account keeps its referrer, and referCode is looked at only when the
// account is new.
SignIn SqlAccounts::SignInByPhone(const std::string& phone, const std::string& referCode, int64_t now,
                                  const SessionLimits& sessions) {
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query("SELECT user_id FROM profiles WHERE phone = $1", {phone});
        if (!rows.empty()) return Finish(tx, rows[0].Text(0), false, now, sessions);
        // Strangers see the name: never digits of the number.
        const std::string id = MakeUser(tx, DefaultPlayerName(), now);
        tx.Exec("UPDATE profiles SET phone = $1 WHERE user_id = $2", {phone, id});
        // An unknown or empty referral code is dropped without an error, so a mistyped one does
        // not stop the sign-up. The player can still give one later through ApplyReferCode.
        if (ReferCodeExists(tx, referCode))
            tx.Exec("UPDATE profiles SET referred_by = $1 WHERE user_id = $2", {referCode, id});
        return Finish(tx, id, true, now, sessions);
    });
}

// The subject alone identifies the account. The email is written once, when the user is made, and
// is not used to find anyone, so an account with the same email or one made by phone is not joined
// to this one.
SignIn SqlAccounts::SignInByGoogle(const std::string& subject, const std::string& email,
                                   const std::string& name, int64_t now, const SessionLimits& sessions) {
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query("SELECT user_id FROM profiles WHERE google_subject = $1", {subject});
        if (!rows.empty()) return Finish(tx, rows[0].Text(0), false, now, sessions);
        const std::string id = MakeUser(tx, name.empty() ? std::string("Player") : name, now);
        tx.Exec("UPDATE profiles SET google_subject = $1, email = $2 WHERE user_id = $3",
                {subject, email, id});
        return Finish(tx, id, true, now, sessions);
    });
}

std::vector<PhoneLeftOver> SqlAccounts::PhonesLeftOver() {
    return db_.With([&](Tx& tx) {
        std::vector<PhoneLeftOver> out;
        // The join on p.phone = r.phone drops accounts whose number has changed since the rewrite.
        // The last column names who stands in the way: the profile that holds the new form, else
        // the lowest other user id that would get it, else empty. If u1, u2 and u3 share one new
        // form that no profile holds, u1 is shown u2, while u2 and u3 are shown u1. The LEFT JOIN
        // keeps numbers with no new form at all.
        for (const Row& r : tx.Query(
                 "SELECT r.user_id, r.phone, COALESCE(r.e164, ''), COALESCE(h.user_id, (SELECT MIN(o.user_id)"
                 " FROM phone_rewrites o WHERE o.e164 = r.e164 AND o.user_id <> r.user_id), '')"
                 " FROM phone_rewrites r JOIN profiles p ON p.user_id = r.user_id AND p.phone = r.phone"
                 " LEFT JOIN profiles h ON h.phone = r.e164 WHERE r.done = 0 ORDER BY r.user_id"))
            out.push_back({r.Text(0), r.Text(1), r.Text(2), r.Text(3)});
        return out;
    });
}

// A read that may write: a user without a profile row gets one here, with a fresh referral code.
// The users row is checked first, so an unknown id returns nullopt before EnsureProfile tries to
// insert a row that refers to it.
std::optional<Profile> SqlAccounts::ProfileOf(const std::string& userId, int64_t now) {
    return db_.With([&](Tx& tx) -> std::optional<Profile> {
        const auto user = tx.Query("SELECT name, advanced_dice FROM users WHERE id = $1", {userId});
        if (user.empty()) return std::nullopt;
        EnsureProfile(tx, userId, now);
        const auto rows = tx.Query(
            "SELECT phone, email, about, first_name, last_name, gender, refer_code, referred_by, cashier_id,"
            " kyc_status, google_subject, status, status_reason FROM profiles WHERE user_id = $1",
            {userId});
        const Row& r = rows.at(0);
        Profile p;
        p.userId = userId;
        p.name = user[0].Text(0);
        p.advancedDice = user[0].Int(1) != 0;
        p.phone = r.Text(0);
        p.email = r.Text(1);
        p.about = r.Text(2);
        p.firstName = r.Text(3);
        p.lastName = r.Text(4);
        p.gender = r.Text(5);
        p.referCode = r.Text(6);
        p.referredBy = r.Text(7);
        p.cashierId = r.Text(8);
        p.kycStatus = r.Text(9);
        // Only whether a Google account is linked goes out, not the subject itself.
        p.googleLinked = !r.Null(10);
        p.status = StatusOf(r.Text(11));
        p.statusReason = r.Text(12);
        // Played and won: the matches whose fee and whose prize the ledger holds for the player.
        auto count = [&](const char* kind) {
            // One ledger move can have several postings on accounts of the same player. DISTINCT
            // on the move's key counts it once: a fee with two such postings is one match, not
            // two.
            return tx
                .Query("SELECT COUNT(DISTINCT m.key) FROM ledger_moves m JOIN ledger_postings p ON "
                       "p.move_key = m.key"
                       " JOIN accounts a ON a.id = p.account_id WHERE m.kind = $1 AND a.user_id = $2",
                       {std::string(kind), userId})
                .at(0)
                .Int(0);
        };
        p.gamesPlayed = count("game-fee");
        p.gamesWon = count("game-prize");
        // referred_by holds the referrer's code, not a user id, so the count needs p.referCode,
        // filled in above.
        p.referrals =
            tx.Query("SELECT COUNT(*) FROM profiles WHERE referred_by = $1", {p.referCode}).at(0).Int(0);
        // A user without balances to report gets a default Balances instead of an error.
        p.balances = SqlStore::BalancesOf(tx, userId).value_or(Balances{});
        return p;
    });
}

bool SqlAccounts::UpdateProfile(const std::string& userId, const ProfileUpdate& u, int64_t now) {
    return db_.With([&](Tx& tx) {
        EnsureProfile(tx, userId, now);
        // The name lives in users and the other fields in profiles; one transaction changes both,
        // so a reader does not see half an edit. The number of rows changed tells whether the user
        // exists.
        if (tx.Exec("UPDATE users SET name = $1 WHERE id = $2", {u.name, userId}) == 0) return false;
        tx.Exec(
            "UPDATE profiles SET about = $1, first_name = $2, last_name = $3, gender = $4, updated_at = $5"
            " WHERE user_id = $6",
            {u.about, u.firstName, u.lastName, u.gender, now, userId});
        return true;
    });
}

// A referrer can be set once: a code taken at sign-up counts as well, and that check comes first,
// so a second code gives AlreadyApplied even if it is unknown or the player's own. An empty code
// ends as UnknownCode through ReferCodeExists.
ReferResult SqlAccounts::ApplyReferCode(const std::string& userId, const std::string& code, int64_t now) {
    return db_.With([&](Tx& tx) {
        EnsureProfile(tx, userId, now);
        const auto own =
            tx.Query("SELECT refer_code, referred_by FROM profiles WHERE user_id = $1", {userId});
        if (!own.at(0).Text(1).empty()) return ReferResult::AlreadyApplied;
        if (own[0].Text(0) == code) return ReferResult::OwnCode;
        if (!ReferCodeExists(tx, code)) return ReferResult::UnknownCode;
        tx.Exec("UPDATE profiles SET referred_by = $1, updated_at = $2 WHERE user_id = $3",
                {code, now, userId});
        return ReferResult::Applied;
    });
}

bool SqlAccounts::AssignCashier(const std::string& userId, const std::string& cashierId, int64_t now) {
    return db_.With([&](Tx& tx) {
        // Without this, the update would match no row for a user who has no profile yet, and the
        // assignment would be lost.
        EnsureProfile(tx, userId, now);
        return tx.Exec("UPDATE profiles SET cashier_id = $1, updated_at = $2 WHERE user_id = $3",
                       {cashierId, now, userId}) > 0;
    });
}

bool SqlAccounts::SetStatus(const std::string& userId, AccountStatus status, const std::string& reason,
                            int64_t now) {
    return db_.With([&](Tx& tx) {
        // The user must be known before EnsureProfile runs, since a profile row cannot refer to a
        // missing user. An unknown id gives false and changes nothing.
        if (tx.Query("SELECT 1 FROM users WHERE id = $1", {userId}).empty()) return false;
        EnsureProfile(tx, userId, now);
        // status_at takes the same time as updated_at but moves only here, while profile edits
        // move updated_at alone. A search for new bars by status_at therefore does not pick up
        // players who merely changed their profile.
        tx.Exec("UPDATE profiles SET status = $1, status_reason = $2, updated_at = $3, status_at = $3"
                " WHERE user_id = $4",
                {StatusName(status), reason, now, userId});
        // The bar and the revocation share one transaction, so neither takes effect without the
        // other. From then on Finish issues no token until the status is Active again. Reinstating
        // does not touch tokens, so the player signs in anew.
        if (status != AccountStatus::Active) SqlStore::RevokeTokensOf(tx, userId, now);
        return true;
    });
}

} // namespace server::store
