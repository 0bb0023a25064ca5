#include "store/sql_accounts.h"

#include "store/schema.h"
#include "store/sql_store.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace server::store {

namespace {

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

std::string NewReferCode() {
    unsigned char bytes[6];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("the system's random generator failed");
    std::string code = "RV";
    for (unsigned char b : bytes)
        code += CODE_ALPHABET[b % CODE_ALPHABET.size()]; // 256 is a multiple of 32: no bias
    return code;
}

std::string SaltedHash(const std::string& salt, const std::string& phone, const std::string& code) {
    return HashToken(salt + ":" + phone + ":" + code);
}

AccountStatus StatusOf(const std::string& text) {
    if (text == "banned") return AccountStatus::Banned;
    if (text == "suspended") return AccountStatus::Suspended;
    return AccountStatus::Active;
}

// The profile row of a user, made when missing (users made before accounts, or by an operator).
void EnsureProfile(Tx& tx, const std::string& userId, int64_t now) {
    if (!tx.Query("SELECT 1 FROM profiles WHERE user_id = $1", {userId}).empty()) return;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string code = NewReferCode();
        if (!tx.Query("SELECT 1 FROM profiles WHERE refer_code = $1", {code}).empty()) continue;
        tx.Exec("INSERT INTO profiles (user_id, refer_code, updated_at) VALUES ($1, $2, $3)",
                {userId, code, now});
        return;
    }
    throw std::runtime_error("no free referral code after 8 draws");
}

bool ReferCodeExists(Tx& tx, const std::string& code) {
    return !code.empty() && !tx.Query("SELECT 1 FROM profiles WHERE refer_code = $1", {code}).empty();
}

SignIn Finish(Tx& tx, const std::string& userId, bool created, int64_t now) {
    SignIn out;
    out.userId = userId;
    out.created = created;
    const auto rows = tx.Query("SELECT status, status_reason FROM profiles WHERE user_id = $1", {userId});
    out.status = StatusOf(rows.at(0).Text(0));
    out.statusReason = rows.at(0).Text(1);
    if (out.status == AccountStatus::Active) out.token = SqlStore::IssueToken(tx, userId, now);
    return out;
}

std::string MakeUser(Tx& tx, const std::string& name, int64_t now) {
    const std::string id = "u" + RandomHex(8);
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

std::vector<Migration> AccountMigrations() {
    return {{10, ACCOUNTS}, {11, STATUS_TIMES}};
}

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

OtpIssue SqlAccounts::IssueOtp(const std::string& phone, const std::string& code, int64_t now,
                               const OtpLimits& limits) {
    return db_.With([&](Tx& tx) {
        tx.Exec("DELETE FROM otp_sends WHERE at < $1", {now - 86400});
        const auto last = tx.Query("SELECT MAX(at), COUNT(*) FROM otp_sends WHERE phone = $1 AND at > $2",
                                   {phone, now - 3600});
        if (!last.empty() && !last[0].Null(0)) {
            if (now - last[0].Int(0) < limits.minGapSeconds) return OtpIssue::TooSoon;
            if (last[0].Int(1) >= limits.sendsPerHour) return OtpIssue::TooMany;
        }
        const std::string salt = RandomHex(16);
        tx.Exec("INSERT INTO otp_sends (phone, at) VALUES ($1, $2)", {phone, now});
        tx.Exec("INSERT INTO otp_codes (phone, salt, code_hash, expires_at, attempts, used, created_at)"
                " VALUES ($1, $2, $3, $4, 0, 0, $5) ON CONFLICT (phone) DO UPDATE SET salt = excluded.salt,"
                " code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = 0, used = 0,"
                " created_at = excluded.created_at",
                {phone, salt, SaltedHash(salt, phone, code), now + limits.lifetimeSeconds, now});
        return OtpIssue::Issued;
    });
}

OtpCheck SqlAccounts::VerifyOtp(const std::string& phone, const std::string& code, int64_t now,
                                const OtpLimits& limits) {
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query(
            "SELECT salt, code_hash, expires_at, attempts, used FROM otp_codes WHERE phone = $1", {phone});
        if (rows.empty()) return OtpCheck::NoCode;
        const Row& r = rows[0];
        if (r.Int(4) != 0) return OtpCheck::Used;
        if (r.Int(3) >= limits.attemptsPerCode) return OtpCheck::TooManyAttempts;
        if (now >= r.Int(2)) return OtpCheck::Expired;
        const std::string expected = r.Text(1);
        const std::string given = SaltedHash(r.Text(0), phone, code);
        if (given.size() != expected.size() ||
            CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0) {
            tx.Exec("UPDATE otp_codes SET attempts = attempts + 1 WHERE phone = $1", {phone});
            return r.Int(3) + 1 >= limits.attemptsPerCode ? OtpCheck::TooManyAttempts : OtpCheck::Wrong;
        }
        tx.Exec("UPDATE otp_codes SET used = 1 WHERE phone = $1", {phone});
        return OtpCheck::Accepted;
    });
}

std::optional<AccountStatus> SqlAccounts::StatusOfPhone(const std::string& phone) {
    return db_.With([&](Tx& tx) -> std::optional<AccountStatus> {
        const auto rows = tx.Query("SELECT status FROM profiles WHERE phone = $1", {phone});
        if (rows.empty()) return std::nullopt;
        return StatusOf(rows[0].Text(0));
    });
}

SignIn SqlAccounts::SignInByPhone(const std::string& phone, const std::string& referCode, int64_t now) {
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query("SELECT user_id FROM profiles WHERE phone = $1", {phone});
        if (!rows.empty()) return Finish(tx, rows[0].Text(0), false, now);
        const std::string tail = phone.size() > 4 ? phone.substr(phone.size() - 4) : phone;
        const std::string id = MakeUser(tx, "Player" + tail, now);
        tx.Exec("UPDATE profiles SET phone = $1 WHERE user_id = $2", {phone, id});
        if (ReferCodeExists(tx, referCode))
            tx.Exec("UPDATE profiles SET referred_by = $1 WHERE user_id = $2", {referCode, id});
        return Finish(tx, id, true, now);
    });
}

SignIn SqlAccounts::SignInByGoogle(const std::string& subject, const std::string& email,
                                   const std::string& name, int64_t now) {
    return db_.With([&](Tx& tx) {
        const auto rows = tx.Query("SELECT user_id FROM profiles WHERE google_subject = $1", {subject});
        if (!rows.empty()) return Finish(tx, rows[0].Text(0), false, now);
        const std::string id = MakeUser(tx, name.empty() ? std::string("Player") : name, now);
        tx.Exec("UPDATE profiles SET google_subject = $1, email = $2 WHERE user_id = $3",
                {subject, email, id});
        return Finish(tx, id, true, now);
    });
}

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
        p.googleLinked = !r.Null(10);
        p.status = StatusOf(r.Text(11));
        p.statusReason = r.Text(12);
        // Played and won: the matches whose fee and whose prize the ledger holds for the player.
        auto count = [&](const char* kind) {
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
        p.referrals =
            tx.Query("SELECT COUNT(*) FROM profiles WHERE referred_by = $1", {p.referCode}).at(0).Int(0);
        p.balances = SqlStore::BalancesOf(tx, userId).value_or(Balances{});
        return p;
    });
}

bool SqlAccounts::UpdateProfile(const std::string& userId, const ProfileUpdate& u, int64_t now) {
    return db_.With([&](Tx& tx) {
        EnsureProfile(tx, userId, now);
        if (tx.Exec("UPDATE users SET name = $1 WHERE id = $2", {u.name, userId}) == 0) return false;
        tx.Exec(
            "UPDATE profiles SET about = $1, first_name = $2, last_name = $3, gender = $4, updated_at = $5"
            " WHERE user_id = $6",
            {u.about, u.firstName, u.lastName, u.gender, now, userId});
        return true;
    });
}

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
        EnsureProfile(tx, userId, now);
        return tx.Exec("UPDATE profiles SET cashier_id = $1, updated_at = $2 WHERE user_id = $3",
                       {cashierId, now, userId}) > 0;
    });
}

bool SqlAccounts::SetStatus(const std::string& userId, AccountStatus status, const std::string& reason,
                            int64_t now) {
    return db_.With([&](Tx& tx) {
        if (tx.Query("SELECT 1 FROM users WHERE id = $1", {userId}).empty()) return false;
        EnsureProfile(tx, userId, now);
        tx.Exec("UPDATE profiles SET status = $1, status_reason = $2, updated_at = $3, status_at = $3"
                " WHERE user_id = $4",
                {StatusName(status), reason, now, userId});
        if (status != AccountStatus::Active) tx.Exec("DELETE FROM tokens WHERE user_id = $1", {userId});
        return true;
    });
}

} // namespace server::store
