// A player's own bounds on play, kept on the account: the confirmation of being 18 or older
// (asked before the first deposit), deposit limits per day, week and month, and a
// self-exclusion that closes deposits and paid tables until it ends.
//
// A limit can be lowered (or first set) at once; raising or removing one waits a cooling-off
// of 24 hours, so that a limit cannot be lifted in a moment of loss. A self-exclusion lasts 7 to
// 365 days and can be lengthened but never shortened or lifted.
//
// Periods are those of the calendar in India Standard Time (UTC+05:30): the day from midnight,
// the week from Monday, the month from its first. Pending and approved deposits of the period
// count; rejected ones do not.
#pragma once

#include "store/db.h"
#include "store/store.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace server::store {

enum class LimitPeriod { Daily, Weekly, Monthly };
inline constexpr std::array<LimitPeriod, 3> LIMIT_PERIODS = {LimitPeriod::Daily, LimitPeriod::Weekly,
                                                             LimitPeriod::Monthly};
// "daily", "weekly", "monthly"
const char* ToString(LimitPeriod period);

inline constexpr int64_t LIMIT_COOLING_OFF_SECONDS = 24 * 60 * 60;
inline constexpr int MIN_SELF_EXCLUSION_DAYS = 7;
inline constexpr int MAX_SELF_EXCLUSION_DAYS = 365;
inline constexpr int64_t IST_OFFSET_SECONDS = 5 * 3600 + 30 * 60;

// Where the period holding `now` starts and the next one starts (seconds since 1970).
int64_t PeriodStart(LimitPeriod period, int64_t now);
int64_t PeriodEnd(LimitPeriod period, int64_t now);

struct PeriodLimit {
    std::optional<Minor> limit; // in force now; none when the player set none
    // A raise or removal waiting out its cooling-off: the limit it brings (none: removed) and
    // when it applies. pendingAt is 0 when nothing waits.
    std::optional<Minor> pendingLimit;
    int64_t pendingAt = 0;
    Minor used = 0;                 // pending and approved deposits of the current period
    std::optional<Minor> remaining; // what the limit leaves now; none without a limit
    int64_t periodEnd = 0;
};

struct PlaySettings {
    std::array<PeriodLimit, 3> limits; // in the order of LIMIT_PERIODS
    int64_t adultConfirmedAt = 0;      // 0: not confirmed
    int64_t excludedUntil = 0;         // 0, or a time that may have passed
    bool Excluded(int64_t now) const { return excludedUntil > now; }
};

// Why a deposit may not be made now.
struct DepositBar {
    enum Kind { None, NotAdult, SelfExcluded, OverLimit } kind = None;
    int64_t excludedUntil = 0;               // SelfExcluded
    LimitPeriod period = LimitPeriod::Daily; // OverLimit: the limit that leaves the least
    Minor remaining = 0;                     // OverLimit
};

// For each period: nothing to change, or the new limit (none: remove it).
using LimitChanges = std::array<std::optional<std::optional<Minor>>, 3>;

enum class PlayLimitResult {
    Done,
    UnknownUser,
    BadLimit,             // a limit of 0 or less
    BadDays,              // a self-exclusion outside 7 to 365 days
    WouldShortenExclusion // ends before the self-exclusion in force
};

class PlayLimits {
public:
    // `clock` gives seconds since 1970; the system clock when empty.
    explicit PlayLimits(Db& db, std::function<int64_t()> clock = {});

    PlaySettings SettingsOf(const std::string& userId);
    PlayLimitResult SetLimits(const std::string& userId, const LimitChanges& changes);
    // The first confirmation's time is kept; confirming again changes nothing.
    PlayLimitResult ConfirmAdult(const std::string& userId);
    // Excludes the player from deposits and paid tables for `days` from now, or lengthens
    // the exclusion in force to that.
    PlayLimitResult SelfExclude(const std::string& userId, int days, int64_t* until = nullptr);

    // Inside the deposit's own transaction, so that two deposits at once cannot pass a limit
    // together (the transaction is serialisable).
    static PlaySettings SettingsIn(Tx& tx, const std::string& userId, int64_t now);
    static DepositBar CheckDeposit(Tx& tx, const std::string& userId, Minor amount, int64_t now);
    static std::optional<int64_t> ExcludedUntilIn(Tx& tx, const std::string& userId, int64_t now);

private:
    int64_t Now() const;

    Db& db_;
    std::function<int64_t()> clock_;
};

// The refusal a self-excluded player reads at the wallet and at a paid table.
std::string SelfExclusionMessage(int64_t until);
// "12 January 2027", the day in India Standard Time.
std::string DayText(int64_t unixSeconds);

std::vector<Migration> PlayLimitMigrations();

} // namespace server::store
