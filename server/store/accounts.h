// The players' accounts beside the core store: how they sign in (a phone number with a one-time
// code, or a Google account), their profile, their own referral code and the one they applied,
// the cashier they chose, and whether they may play (active, suspended or banned). Times are
// seconds since 1970, passed in; codes and tokens are kept only as hashes.
#pragma once

#include "store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server::store {

enum class AccountStatus { Active, Suspended, Banned };

struct Profile {
    std::string userId;
    std::string name;
    bool advancedDice = false;
    std::string phone; // empty for an account made with Google alone
    std::string email;
    std::string about;
    std::string firstName, lastName, gender;
    std::string referCode;  // the player's own
    std::string referredBy; // the code the player applied; empty when none
    std::string cashierId;
    std::string kycStatus = "none";
    bool googleLinked = false;
    AccountStatus status = AccountStatus::Active;
    std::string statusReason;
    int64_t gamesPlayed = 0, gamesWon = 0, referrals = 0;
    Balances balances;
};

// How often codes go out and how long they last. Every count is per requesting address (the
// client's IP): an address cannot spend another's allowance, so a spray from elsewhere never
// keeps a number's owner from a code (see server/README.md, "Sign-in").
struct OtpLimits {
    int64_t lifetimeSeconds = 300;
    int64_t minGapSeconds = 30; // between two codes for one phone to one address
    int sendsPerHour = 5;       // codes for one phone to one address within an hour
    int perAddressPerHour = 10; // codes for any phones to one address within an hour
    int perMinute = 60;         // codes the whole server sends within a minute
    int attemptsPerCode = 5;    // wrong answers before the code is dead
};

// TooSoon and TooManyForPhone: this address asked for this phone too recently or too often;
// TooManyFromAddress: for too many phones; TooManyInTotal: the server's own limit a minute.
enum class OtpIssue { Issued, TooSoon, TooManyForPhone, TooManyFromAddress, TooManyInTotal };
struct OtpIssueResult {
    OtpIssue result = OtpIssue::Issued;
    int64_t retryAfterSeconds = 0; // when a refused request would be let through
};
// Why an answer was not accepted, for the log: the player is told the same in every case.
enum class OtpCheck { Accepted, Wrong, Expired, Used, NoCode, TooManyAttempts };

// A stored phone number that the rewrite into E.164 left as it was, and why: `e164` is what it
// would have become (empty when it is in no known form), `heldBy` the account that already has
// that number.
struct PhoneLeftOver {
    std::string userId;
    std::string phone;
    std::string e164;
    std::string heldBy;
};

// A sign-in that found or made an account. `token` is empty when the account may not play.
struct SignIn {
    std::string userId;
    std::string token;
    AccountStatus status = AccountStatus::Active;
    std::string statusReason;
    bool created = false;
};

struct ProfileUpdate {
    std::string name, about, firstName, lastName, gender;
};

enum class ReferResult { Applied, AlreadyApplied, UnknownCode, OwnCode };

class Accounts {
public:
    virtual ~Accounts() = default;

    // Keeps `code` (hashed, with its own salt) as the one live code of the phone asked from
    // `address`, unless a limit refuses it. Each address has its own code for a phone, so that
    // asking from one address never replaces the code another is about to type.
    virtual OtpIssueResult IssueOtp(const std::string& phone, const std::string& address,
                                    const std::string& code, int64_t now, const OtpLimits& limits) = 0;
    // Checks an answer against the code asked from `address`; a wrong one counts against the
    // code, a right one uses it up.
    virtual OtpCheck VerifyOtp(const std::string& phone, const std::string& address, const std::string& code,
                               int64_t now, const OtpLimits& limits) = 0;
    virtual std::optional<AccountStatus> StatusOfPhone(const std::string& phone) = 0;

    // The account of the phone (made on its first sign-in, with `referCode` applied when it
    // names another player's code) and a fresh token when the account may play.
    virtual SignIn SignInByPhone(const std::string& phone, const std::string& referCode, int64_t now,
                                 const SessionLimits& sessions) = 0;
    // The account of a Google subject (made on its first sign-in) and a fresh token.
    virtual SignIn SignInByGoogle(const std::string& subject, const std::string& email,
                                  const std::string& name, int64_t now, const SessionLimits& sessions) = 0;
    // The stored numbers that the rewrite into E.164 could not change, as long as they still
    // hold their old form: the operator's to settle (the server lists them as it starts).
    virtual std::vector<PhoneLeftOver> PhonesLeftOver() = 0;

    // Every user has a profile: one made before accounts existed gets it on first read.
    virtual std::optional<Profile> ProfileOf(const std::string& userId, int64_t now) = 0;
    virtual bool UpdateProfile(const std::string& userId, const ProfileUpdate& update, int64_t now) = 0;
    virtual ReferResult ApplyReferCode(const std::string& userId, const std::string& code, int64_t now) = 0;
    virtual bool AssignCashier(const std::string& userId, const std::string& cashierId, int64_t now) = 0;
    // For the operator: suspend, ban or reinstate. A suspended or banned account's tokens are
    // revoked, so it is signed out everywhere at once.
    virtual bool SetStatus(const std::string& userId, AccountStatus status, const std::string& reason,
                           int64_t now) = 0;
};

std::string StatusName(AccountStatus status);

} // namespace server::store
