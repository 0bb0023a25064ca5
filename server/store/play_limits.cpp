/*
 * Keeps each player's deposit limits, age confirmation and self-exclusion in one table row, and
 * decides from them whether a deposit may go ahead. The date arithmetic at the top turns a moment
 * into the bounds of its local day, week or month, and SettingsIn uses those bounds to add up the
 * deposits made so far. CheckDeposit and SetLimits both start from what SettingsIn returns, so a
 * raise that has come due counts the same in both. The methods that write first check that the
 * user exists, then make sure the row is there, then update it, all in one transaction.
 */
#include "store/play_limits.h"

#include <algorithm>
#include <chrono>

namespace server::store {

namespace {

// One row per player who set anything; a player without one has no limits, no exclusion and
// has not confirmed the age. Limits are paise, 0 for none; *_next_at is 0 when no raise waits.
constexpr std::string_view PLAY_LIMIT_TABLE = R"(
CREATE TABLE play_limits (
    user_id TEXT PRIMARY KEY REFERENCES users(id),
    daily BIGINT NOT NULL DEFAULT 0,
    weekly BIGINT NOT NULL DEFAULT 0,
    monthly BIGINT NOT NULL DEFAULT 0,
    daily_next BIGINT NOT NULL DEFAULT 0,
    weekly_next BIGINT NOT NULL DEFAULT 0,
    monthly_next BIGINT NOT NULL DEFAULT 0,
    daily_next_at BIGINT NOT NULL DEFAULT 0,
    weekly_next_at BIGINT NOT NULL DEFAULT 0,
    monthly_next_at BIGINT NOT NULL DEFAULT 0,
    adult_confirmed_at BIGINT NOT NULL DEFAULT 0,
    excluded_until BIGINT NOT NULL DEFAULT 0,
    CHECK (daily >= 0 AND weekly >= 0 AND monthly >= 0),
    CHECK (daily_next >= 0 AND weekly_next >= 0 AND monthly_next >= 0));
)";

constexpr int64_t DAY = 86400;

// C++ division rounds towards zero, which would put moments before 1970 in the wrong day.
// FloorDiv(-1, 86400) starts from 0 with remainder -1, the signs differ, and the result is -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the end of the year before, so a leap day is the last day of
    // its year and shifts no later month.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // Day of a year that starts on 1 March: 1 March gives 0, and 1 January gives (153 * 10 + 2) /
    // 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of a 400-year era, 146096,
    // becomes 146096 - 100 + 4 - 1 = 145999 and so year 399; without the last term it would be
    // year 400, outside the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March as 0, so 10 and 11 are January and February, and the next line moves
    // those two into the following year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

// The local day changes at 18:30 UTC: 66600 + 19800 = 86400, which is day 1.
int64_t LocalDay(int64_t now) {
    return FloorDiv(now + IST_OFFSET_SECONDS, DAY);
}

int64_t StartOfLocalDay(int64_t day) {
    return day * DAY - IST_OFFSET_SECONDS;
}

// In the order of LimitPeriod. SetLimits also builds its column names from these texts, so they
// must match the table.
constexpr const char* COLUMN[3] = {"daily", "weekly", "monthly"};

size_t Index(LimitPeriod p) {
    return static_cast<size_t>(p);
}

std::optional<Minor> LimitOf(int64_t paise) {
    if (paise <= 0) return std::nullopt;
    return paise;
}

} // namespace

const char* ToString(LimitPeriod period) {
    return COLUMN[Index(period)];
}

int64_t PeriodStart(LimitPeriod period, int64_t now) {
    const int64_t day = LocalDay(now);
    switch (period) {
    case LimitPeriod::Daily:
        return StartOfLocalDay(day);
    // The inner expression is the number of days since Monday. For day 0 it is -4 + 7 = 3, so the
    // week starts on day -3; the floored division keeps it between 0 and 6 for days before 1970
    // too.
    case LimitPeriod::Weekly:
        // 1970-01-01 was a Thursday: day 4 is a Monday.
        return StartOfLocalDay(day - (day - 4 - FloorDiv(day - 4, 7) * 7));
    case LimitPeriod::Monthly: {
        int64_t y, m, d;
        CivilFromDays(day, y, m, d);
        return StartOfLocalDay(DaysFromCivil(y, m, 1));
    }
    }
    return 0;
}

// The end is exclusive, being the first second of the next period. Days and weeks can be added as
// fixed lengths because the offset from UTC is constant.
int64_t PeriodEnd(LimitPeriod period, int64_t now) {
    const int64_t start = PeriodStart(period, now);
    switch (period) {
    case LimitPeriod::Daily:
        return start + DAY;
    case LimitPeriod::Weekly:
        return start + 7 * DAY;
    case LimitPeriod::Monthly: {
        int64_t y, m, d;
        CivilFromDays(LocalDay(now), y, m, d);
        return StartOfLocalDay(m == 12 ? DaysFromCivil(y + 1, 1, 1) : DaysFromCivil(y, m + 1, 1));
    }
    }
    return 0;
}

std::string DayText(int64_t unixSeconds) {
    static constexpr const char* MONTHS[12] = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    int64_t y, m, d;
    CivilFromDays(LocalDay(unixSeconds), y, m, d);
    return std::to_string(d) + " " + MONTHS[m - 1] + " " + std::to_string(y);
}

std::string SelfExclusionMessage(int64_t until) {
    return "You have excluded yourself from play until " + DayText(until) +
           ": deposits and paid tables are closed until then";
}

// Only a reference to the database is kept, so it must outlive this object.
PlayLimits::PlayLimits(Db& db, std::function<int64_t()> clock) : db_(db), clock_(std::move(clock)) {}

int64_t PlayLimits::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Only reads: a raise that has come due is applied to the result, while the row stays as it was
// until SetLimits writes it. A player without a row gets the defaults.
PlaySettings PlayLimits::SettingsIn(Tx& tx, const std::string& userId, int64_t now) {
    PlaySettings s;
    const auto rows = tx.Query("SELECT daily, weekly, monthly, daily_next, weekly_next, monthly_next, "
                               "daily_next_at, weekly_next_at, monthly_next_at, adult_confirmed_at, "
                               "excluded_until FROM play_limits WHERE user_id = $1",
                               {userId});
    if (!rows.empty()) {
        const Row& r = rows[0];
        for (size_t i = 0; i < 3; ++i) {
            PeriodLimit& l = s.limits[i];
            // The columns come in groups of three: limit, next limit, time of the next. For
            // weekly, i is 1 and the columns are 1, 4 and 7.
            const int64_t at = r.Int(6 + i);
            // A raise whose cooling-off is over is the limit now.
            if (at > 0 && at <= now) {
                l.limit = LimitOf(r.Int(3 + i));
            } else {
                l.limit = LimitOf(r.Int(i));
                if (at > 0) {
                    l.pendingLimit = LimitOf(r.Int(3 + i));
                    l.pendingAt = at;
                }
            }
        }
        s.adultConfirmedAt = r.Int(9);
        s.excludedUntil = r.Int(10);
    }
    for (LimitPeriod p : LIMIT_PERIODS) {
        PeriodLimit& l = s.limits[Index(p)];
        l.periodEnd = PeriodEnd(p, now);
        // Without a limit the deposits are not added up, so used stays 0 whatever the player has
        // deposited.
        if (!l.limit) continue;
        l.used = tx.Query("SELECT COALESCE(SUM(amount), 0) FROM deposits WHERE user_id = $1 "
                          "AND status <> 'rejected' AND created_at >= $2 AND created_at <= $3",
                          {userId, PeriodStart(p, now), now})
                     .at(0)
                     .Int(0);
        // A limit may be lowered below what is already used: 500 with 800 used leaves 0, not -300.
        l.remaining = std::max<Minor>(0, *l.limit - l.used);
    }
    return s;
}

// Self-exclusion is reported before a missing age confirmation, and both before the limits. An
// amount equal to what remains is allowed.
DepositBar PlayLimits::CheckDeposit(Tx& tx, const std::string& userId, Minor amount, int64_t now) {
    const PlaySettings s = SettingsIn(tx, userId, now);
    DepositBar bar;
    if (s.Excluded(now)) {
        bar.kind = DepositBar::SelfExcluded;
        bar.excludedUntil = s.excludedUntil;
        return bar;
    }
    if (s.adultConfirmedAt <= 0) {
        bar.kind = DepositBar::NotAdult;
        return bar;
    }
    for (LimitPeriod p : LIMIT_PERIODS) {
        const PeriodLimit& l = s.limits[Index(p)];
        if (!l.remaining || amount <= *l.remaining) continue;
        // Keeps the tightest limit, and the shorter period on a tie. For a deposit of 1000 with
        // 800, 300 and 300 left, daily is taken first, weekly replaces it, and monthly does not.
        if (bar.kind == DepositBar::OverLimit && bar.remaining <= *l.remaining) continue;
        bar.kind = DepositBar::OverLimit;
        bar.period = p;
        bar.remaining = *l.remaining;
    }
    return bar;
}

std::optional<int64_t> PlayLimits::ExcludedUntilIn(Tx& tx, const std::string& userId, int64_t now) {
    const auto rows = tx.Query(
        "SELECT excluded_until FROM play_limits WHERE user_id = $1 AND excluded_until > $2", {userId, now});
    if (rows.empty()) return std::nullopt;
    return rows[0].Int(0);
}

namespace {

bool UserKnown(Tx& tx, const std::string& userId) {
    return !tx.Query("SELECT 1 FROM users WHERE id = $1", {userId}).empty();
}

// An UPDATE would change nothing for a player who has no row yet. An existing row keeps its
// values.
void EnsureRow(Tx& tx, const std::string& userId) {
    tx.Exec("INSERT INTO play_limits (user_id) VALUES ($1) ON CONFLICT (user_id) DO NOTHING", {userId});
}

} // namespace

// The clock is read once, so all three periods are worked out for the same moment.
PlaySettings PlayLimits::SettingsOf(const std::string& userId) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) { return SettingsIn(tx, userId, now); });
}

PlayLimitResult PlayLimits::SetLimits(const std::string& userId, const LimitChanges& changes) {
    // All changes are checked before any is written, so one bad limit leaves the others unapplied
    // too. Removal is an empty inner value, never 0.
    for (const auto& change : changes)
        if (change && *change && **change <= 0) return PlayLimitResult::BadLimit;
    const int64_t now = Now();
    return db_.With([&](Tx& tx) -> PlayLimitResult {
        if (!UserKnown(tx, userId)) return PlayLimitResult::UnknownUser;
        const PlaySettings s = SettingsIn(tx, userId, now);
        EnsureRow(tx, userId);
        for (LimitPeriod p : LIMIT_PERIODS) {
            const size_t i = Index(p);
            const PeriodLimit& l = s.limits[i];
            // What is in force now and what waits, with a finished cooling-off folded in.
            Minor current = l.limit.value_or(0);
            Minor next = l.pendingLimit.value_or(0);
            int64_t nextAt = l.pendingAt;
            if (const auto& change = changes[i]) {
                const Minor wanted = change->value_or(0);
                // With 500 in force, 300 applies at once, while 900 or a removal waits. Asking for
                // 500 again counts as lower and so cancels a waiting raise.
                const bool lower = wanted > 0 && (current == 0 || wanted <= current);
                if (lower) {
                    // A lower limit holds at once and drops any raise that was waiting.
                    current = wanted;
                    next = 0;
                    nextAt = 0;
                } else if (wanted != current) {
                    // A raise or removal waits its cooling-off from the moment it is asked.
                    next = wanted;
                    nextAt = now + LIMIT_COOLING_OFF_SECONDS;
                } else {
                    // Reached only when there is no limit and its removal is asked for.
                    next = 0;
                    nextAt = 0;
                }
            }
            const std::string c = COLUMN[i];
            // Periods without a change are written too, which moves a raise that has come due out
            // of the _next columns and into the limit itself.
            tx.Exec("UPDATE play_limits SET " + c + " = $1, " + c + "_next = $2, " + c +
                        "_next_at = $3 WHERE user_id = $4",
                    {current, next, nextAt, userId});
        }
        return PlayLimitResult::Done;
    });
}

PlayLimitResult PlayLimits::ConfirmAdult(const std::string& userId) {
    const int64_t now = Now();
    return db_.With([&](Tx& tx) -> PlayLimitResult {
        if (!UserKnown(tx, userId)) return PlayLimitResult::UnknownUser;
        EnsureRow(tx, userId);
        tx.Exec(
            "UPDATE play_limits SET adult_confirmed_at = $1 WHERE user_id = $2 AND adult_confirmed_at = 0",
            {now, userId});
        return PlayLimitResult::Done;
    });
}

// `until` receives the end in force on Done and on WouldShortenExclusion; for BadDays and
// UnknownUser it is left untouched.
PlayLimitResult PlayLimits::SelfExclude(const std::string& userId, int days, int64_t* until) {
    if (days < MIN_SELF_EXCLUSION_DAYS || days > MAX_SELF_EXCLUSION_DAYS) return PlayLimitResult::BadDays;
    const int64_t now = Now();
    const int64_t end = now + int64_t{days} * DAY;
    return db_.With([&](Tx& tx) -> PlayLimitResult {
        if (!UserKnown(tx, userId)) return PlayLimitResult::UnknownUser;
        // The new end counts from now and is not added to the old one. With 30 days left, asking
        // for 7 is refused and asking for 60 leaves 60.
        if (const auto current = ExcludedUntilIn(tx, userId, now); current && *current > end) {
            if (until) *until = *current;
            return PlayLimitResult::WouldShortenExclusion;
        }
        EnsureRow(tx, userId);
        tx.Exec("UPDATE play_limits SET excluded_until = $1 WHERE user_id = $2", {end, userId});
        if (until) *until = end;
        return PlayLimitResult::Done;
    });
}

// No method here creates the table, so this step must have run before any of them is called.
std::vector<Migration> PlayLimitMigrations() {
    return {{22, PLAY_LIMIT_TABLE}};
}

} // namespace server::store
