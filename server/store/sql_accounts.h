// Accounts in SQL, on the same database (and the same users and tokens) as the core store.
#pragma once

#include "store/accounts.h"
#include "store/db.h"

namespace server::store {

// Implements the Accounts interface over a borrowed Db. The reference to that Db is the only
// field, so the object keeps no accounts or codes in memory between calls. The tables must exist
// before the first call, which is why a store over the same Db is built first.
class SqlAccounts : public Accounts {
public:
    // The store over `db` has run the schema, this part's steps (10-19) included.
    explicit SqlAccounts(Db& db) : db_(db) {}

    OtpIssueResult IssueOtp(const std::string& phone, const std::string& address, const std::string& code,
                            int64_t now, const OtpLimits& limits) override;
    // Takes the same phone and address pair as IssueOtp, and the caller supplies the time and the
    // limits to both.
    OtpCheck VerifyOtp(const std::string& phone, const std::string& address, const std::string& code,
                       int64_t now, const OtpLimits& limits) override;
    std::optional<AccountStatus> StatusOfPhone(const std::string& phone) override;
    SignIn SignInByPhone(const std::string& phone, const std::string& referCode, int64_t now,
                         const SessionLimits& sessions) override;
    SignIn SignInByGoogle(const std::string& subject, const std::string& email, const std::string& name,
                          int64_t now, const SessionLimits& sessions) override;
    std::vector<PhoneLeftOver> PhonesLeftOver() override;
    std::optional<Profile> ProfileOf(const std::string& userId, int64_t now) override;
    bool UpdateProfile(const std::string& userId, const ProfileUpdate& update, int64_t now) override;
    ReferResult ApplyReferCode(const std::string& userId, const std::string& code, int64_t now) override;
    bool AssignCashier(const std::string& userId, const std::string& cashierId, int64_t now) override;
    bool SetStatus(const std::string& userId, AccountStatus status, const std::string& reason,
                   int64_t now) override;

private:
    // Not owned: the Db must outlive this object. A reference member also means the object cannot
    // be assigned to.
    Db& db_;
};

} // namespace server::store
