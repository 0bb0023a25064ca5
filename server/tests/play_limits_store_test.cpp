// The player's own bounds at the store, on every database and on the test's clock: the age
// confirmed before the first deposit, each deposit limit over its calendar period, the
// cooling-off before a raise, self-exclusion, and deposits at once against one limit.
#include "store_databases.h"

#include "store/play_limits.h"
#include "store/wallet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace {

using namespace server::store;

// Reads the text as UTC through timegm, so the machine's time zone has no say. A text that does
// not fit the pattern is reported, but the function still returns a number.
int64_t Utc(const char* iso) {
    std::tm tm{};
    EXPECT_NE(strptime(iso, "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr) << iso;
    return static_cast<int64_t>(timegm(&tm));
}

// India is 5 hours 30 minutes ahead of UTC, so midnight there is 18:30 UTC on the day before. For
// 02:00 UTC on Tuesday 5 January the week began on Monday the 4th, written here as 18:30 UTC on
// the 3rd.
TEST(PlayLimitPeriods, FollowTheCalendarInIndiaFromMidnightMondayAndTheFirst) {
    struct Case {
        const char* at;
        LimitPeriod period;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        // Tuesday 5 January 2027, 07:30 in India.
        {"2027-01-05T02:00:00Z", LimitPeriod::Daily, "2027-01-04T18:30:00Z", "2027-01-05T18:30:00Z"},
        {"2027-01-05T02:00:00Z", LimitPeriod::Weekly, "2027-01-03T18:30:00Z", "2027-01-10T18:30:00Z"},
        {"2027-01-05T02:00:00Z", LimitPeriod::Monthly, "2026-12-31T18:30:00Z", "2027-01-31T18:30:00Z"},
        // The last second of Monday 4 January in India, and the first of Tuesday.
        {"2027-01-04T18:29:59Z", LimitPeriod::Daily, "2027-01-03T18:30:00Z", "2027-01-04T18:30:00Z"},
        {"2027-01-04T18:30:00Z", LimitPeriod::Daily, "2027-01-04T18:30:00Z", "2027-01-05T18:30:00Z"},
        {"2027-01-04T18:29:59Z", LimitPeriod::Weekly, "2027-01-03T18:30:00Z", "2027-01-10T18:30:00Z"},
        // New Year's Eve in India, still December.
        {"2026-12-31T18:29:00Z", LimitPeriod::Monthly, "2026-11-30T18:30:00Z", "2026-12-31T18:30:00Z"},
        {"2026-12-31T18:29:00Z", LimitPeriod::Weekly, "2026-12-27T18:30:00Z", "2027-01-03T18:30:00Z"},
        // 1 March 2028 in India, after a leap day, on a Wednesday.
        {"2028-02-29T20:00:00Z", LimitPeriod::Monthly, "2028-02-29T18:30:00Z", "2028-03-31T18:30:00Z"},
        {"2028-02-29T20:00:00Z", LimitPeriod::Weekly, "2028-02-27T18:30:00Z", "2028-03-05T18:30:00Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodStart(c.period, Utc(c.at)), Utc(c.start)) << c.at << " " << ToString(c.period);
        // The end is the first second of the next period, not the last of this one: 18:29:59 on
        // the 4th gives the end 18:30:00, and that second is already the start of the next day.
        EXPECT_EQ(PeriodEnd(c.period, Utc(c.at)), Utc(c.end)) << c.at << " " << ToString(c.period);
    }
    // 19:00 UTC on the 11th is 00:30 on the 12th in India, so the day shown to players follows
    // India as well.
    EXPECT_EQ(DayText(Utc("2027-01-11T19:00:00Z")), "12 January 2027");
}

class PlayLimitStore : public testing::TestWithParam<StoreDatabase> {
protected:
    // In seconds, unlike the clock of the route tests. Atomic, because client threads may read it
    // through the clock while deposits run at once.
    std::atomic<int64_t> now{Utc("2027-01-05T02:00:00Z")};
    std::function<int64_t()> clock = [this] { return now.load(); };
    // Members are built in the order they stand and destroyed in reverse: the store needs the
    // scratch database and the clock, and the wallet and limits need the store, so the order must
    // be kept.
    std::unique_ptr<ScratchDatabase> scratch = GetParam().scratch();
    std::unique_ptr<SqlStore> store = scratch->Open(clock);
    Wallet wallet{store->Database(), clock};
    PlayLimits limits{store->Database(), clock};
    std::atomic<int> references{0};

    // Players share a name but get ids of their own. Unless told otherwise the age is confirmed,
    // so that a later refusal comes from the bound under test.
    std::string Player(bool adult = true) {
        const std::string id = store->AddUser("Asha", 0, false).user.id;
        if (adult) {
            EXPECT_EQ(limits.ConfirmAdult(id), PlayLimitResult::Done);
        }
        return id;
    }
    // The counter is atomic, so threads that pay at once still get different references.
    std::string NextReference() { return "UTR" + std::to_string(700000000 + references++); }
    // A deposit by UPI; approved at once unless `approve` is false, so that the pending cap
    // stays out of the way.
    WalletResult Pay(const std::string& user, Minor amount, DepositBar* bar = nullptr, bool approve = true,
                     std::string* id = nullptr) {
        server::store::Deposit d;
        const WalletResult r = wallet.CreateDeposit({user, "upi", amount, NextReference(), ""}, &d, bar);
        if (r == WalletResult::Done && approve) {
            EXPECT_EQ(wallet.ApproveDeposit(d.id), WalletResult::Done);
        }
        // Also written after a refusal, when it is whatever a fresh Deposit holds; a caller should
        // use it after Done.
        if (id) *id = d.id;
        return r;
    }
    // A period that is not named stays as it was, while one named with nullopt asks for its limit
    // to be removed. That is why the entry is assigned even when the limit is empty.
    static LimitChanges Only(LimitPeriod p, std::optional<Minor> limit) {
        LimitChanges c;
        c[static_cast<size_t>(p)] = limit;
        return c;
    }
    // Reads the settings anew on each call, so that a move of the clock shows without any write in
    // between.
    PeriodLimit Limit(const std::string& user, LimitPeriod p) {
        return limits.SettingsOf(user).limits[static_cast<size_t>(p)];
    }
    // Counts the rows of all players and states, so a refused deposit that left a row would show.
    int64_t Deposits() {
        return store->Database().With(
            [](Tx& tx) { return tx.Query("SELECT COUNT(*) FROM deposits").at(0).Int(0); });
    }
};

TEST_P(PlayLimitStore, TheFirstDepositWaitsForTheAgeConfirmationWhichIsKeptFromTheFirstTime) {
    const std::string user = Player(false);
    DepositBar bar;
    EXPECT_EQ(Pay(user, 50000, &bar), WalletResult::PlayBarred);
    EXPECT_EQ(bar.kind, DepositBar::NotAdult);
    EXPECT_EQ(Deposits(), 0);
    // Zero stands for not confirmed.
    EXPECT_EQ(limits.SettingsOf(user).adultConfirmedAt, 0);

    const int64_t confirmed = now;
    ASSERT_EQ(limits.ConfirmAdult(user), PlayLimitResult::Done);
    // The second confirmation is accepted but must not move the time on record, which is that of
    // the first.
    now += 3600;
    ASSERT_EQ(limits.ConfirmAdult(user), PlayLimitResult::Done);
    EXPECT_EQ(limits.SettingsOf(user).adultConfirmedAt, confirmed);
    EXPECT_EQ(Pay(user, 50000), WalletResult::Done);
    EXPECT_EQ(limits.ConfirmAdult("nobody"), PlayLimitResult::UnknownUser);
}

TEST_P(PlayLimitStore, EachLimitRefusesTheDepositThatWouldExceedItAndAllowsTheOneThatFits) {
    for (const LimitPeriod p : LIMIT_PERIODS) {
        SCOPED_TRACE(ToString(p));
        // Each round moves the clock on, so it is set back here, and a new player keeps the
        // deposits of the last round out of the count.
        now = Utc("2027-01-05T02:00:00Z");
        const std::string user = Player();
        ASSERT_EQ(limits.SetLimits(user, Only(p, 50000)), PlayLimitResult::Done);
        EXPECT_EQ(Pay(user, 30000), WalletResult::Done);
        // Pending deposits count; a rejected one lets go of its share.
        std::string pending;
        EXPECT_EQ(Pay(user, 15000, nullptr, false, &pending), WalletResult::Done);
        DepositBar bar;
        // 30000 approved and 15000 pending make 45000 of 50000, so 5001 is one too many and the
        // bar reports 5000 left.
        EXPECT_EQ(Pay(user, 5001, &bar), WalletResult::PlayBarred);
        EXPECT_EQ(bar.kind, DepositBar::OverLimit);
        EXPECT_EQ(bar.period, p);
        EXPECT_EQ(bar.remaining, 5000);
        ASSERT_EQ(wallet.RejectDeposit(pending), WalletResult::Done);
        // The rejection gives back 15000: just the 30000 count, which leaves 20000. The next two
        // deposits test one above that and that amount itself.
        EXPECT_EQ(Limit(user, p).remaining, 20000);
        EXPECT_EQ(Pay(user, 20001, &bar), WalletResult::PlayBarred);
        EXPECT_EQ(Pay(user, 20000), WalletResult::Done); // exactly what is left
        EXPECT_EQ(Limit(user, p).used, 50000);
        EXPECT_EQ(Limit(user, p).remaining, 0);
        EXPECT_EQ(Pay(user, 1000, &bar), WalletResult::PlayBarred);
        EXPECT_EQ(bar.remaining, 0);

        // The next day opens a daily limit only; the next period opens every one.
        now = PeriodEnd(LimitPeriod::Daily, now);
        // It is now the first second of Wednesday in India. Week and month are still the same, so
        // their limits remain used up.
        EXPECT_EQ(Pay(user, 1000), p == LimitPeriod::Daily ? WalletResult::Done : WalletResult::PlayBarred);
        now = PeriodEnd(p, now) - 1;
        // The daily round is left out because it has just paid 1000 on this day, and another 1000
        // would fit.
        if (p != LimitPeriod::Daily) {
            EXPECT_EQ(Pay(user, 1000), WalletResult::PlayBarred);
        }
        now += 1;
        // The full 50000 goes through one second later, so nothing of the last period is carried
        // over.
        EXPECT_EQ(Pay(user, 50000), WalletResult::Done);
    }
    // With several limits the one that leaves the least is named.
    now = Utc("2027-01-05T02:00:00Z");
    const std::string user = Player();
    ASSERT_EQ(limits.SetLimits(user, {std::optional<Minor>(100000), std::optional<Minor>(60000),
                                      std::optional<Minor>(200000)}),
              PlayLimitResult::Done);
    DepositBar bar;
    // 70000 fits the daily 100000 and the monthly 200000 but not the weekly 60000. The amount
    // reported is what the limit leaves before this deposit, not what would be left after it.
    EXPECT_EQ(Pay(user, 70000, &bar), WalletResult::PlayBarred);
    EXPECT_EQ(bar.period, LimitPeriod::Weekly);
    EXPECT_EQ(bar.remaining, 60000);
}

TEST_P(PlayLimitStore, ALimitIsLoweredAtOnceAndRaisedOrRemovedOnlyAfterTheCoolingOff) {
    const std::string user = Player();
    const auto daily = [&] { return Limit(user, LimitPeriod::Daily); };
    ASSERT_EQ(limits.SetLimits(user, Only(LimitPeriod::Daily, 100000)), PlayLimitResult::Done);
    EXPECT_EQ(daily().limit, 100000); // a first limit is a lowering from none
    ASSERT_EQ(limits.SetLimits(user, Only(LimitPeriod::Daily, 50000)), PlayLimitResult::Done);
    EXPECT_EQ(daily().limit, 50000);
    EXPECT_EQ(daily().pendingAt, 0);

    ASSERT_EQ(limits.SetLimits(user, Only(LimitPeriod::Daily, 200000)), PlayLimitResult::Done);
    EXPECT_EQ(daily().limit, 50000);
    EXPECT_EQ(daily().pendingLimit, 200000);
    EXPECT_EQ(daily().pendingAt, now + LIMIT_COOLING_OFF_SECONDS);
    // 60000 lies between the old limit and the new one, so the result tells which of them is in
    // force.
    EXPECT_EQ(Pay(user, 60000), WalletResult::PlayBarred);
    now += LIMIT_COOLING_OFF_SECONDS - 1;
    EXPECT_EQ(Pay(user, 60000), WalletResult::PlayBarred);
    // The raise holds from the second given as pendingAt, with no further call to apply it.
    now += 1;
    EXPECT_EQ(daily().limit, 200000);
    EXPECT_EQ(daily().pendingAt, 0);
    EXPECT_EQ(Pay(user, 60000), WalletResult::Done);

    // Removing is a raise too; the weekly limit, not named, stays as it was.
    ASSERT_EQ(limits.SetLimits(user, Only(LimitPeriod::Weekly, 500000)), PlayLimitResult::Done);
    ASSERT_EQ(limits.SetLimits(user, Only(LimitPeriod::Daily, std::nullopt)), PlayLimitResult::Done);
    EXPECT_EQ(daily().limit, 200000);
    // An empty pending limit alone does not say whether a change waits: here it means that the
    // limit will be removed. The time tells the two apart, as it is zero when nothing waits.
    EXPECT_EQ(daily().pendingLimit, std::nullopt);
    EXPECT_EQ(daily().pendingAt, now + LIMIT_COOLING_OFF_SECONDS);
    now += LIMIT_COOLING_OFF_SECONDS;
    EXPECT_EQ(daily().limit, std::nullopt);
    EXPECT_EQ(daily().remaining, std::nullopt);
    EXPECT_EQ(Limit(user, LimitPeriod::Weekly).limit, 500000);

    // A lowering while a raise waits holds at once and drops the raise.
    ASSERT_EQ(limits.SetLimits(user, Only(LimitPeriod::Weekly, 900000)), PlayLimitResult::Done);
    // 300000 is below the 500000 in force, so it holds at once. The clock then passes the time of
    // the dropped 900000, to show that it does not come back.
    ASSERT_EQ(limits.SetLimits(user, Only(LimitPeriod::Weekly, 300000)), PlayLimitResult::Done);
    now += LIMIT_COOLING_OFF_SECONDS;
    EXPECT_EQ(Limit(user, LimitPeriod::Weekly).limit, 300000);
    EXPECT_EQ(Limit(user, LimitPeriod::Weekly).pendingAt, 0);

    // A limit of nothing is refused and changes nothing, the other periods included.
    for (const Minor bad : {Minor{0}, Minor{-100}})
        EXPECT_EQ(
            limits.SetLimits(user, {std::optional<Minor>(1000), std::optional<Minor>(bad), std::nullopt}),
            PlayLimitResult::BadLimit);
    // The daily limit was gone by now, so the 1000 sent along with the bad weekly one would have
    // held at once had the changes been written one by one.
    EXPECT_EQ(daily().limit, std::nullopt);
    EXPECT_EQ(Limit(user, LimitPeriod::Weekly).limit, 300000);
    EXPECT_EQ(limits.SetLimits("nobody", Only(LimitPeriod::Daily, 1000)), PlayLimitResult::UnknownUser);
}

TEST_P(PlayLimitStore, ASelfExclusionClosesDepositsAndPaidTablesUntilItsEndButNotWithdrawals) {
    const std::string user = Player();
    // Puts in winnings without a deposit, the two sides summing to zero. The player's id is in the
    // key, which keeps it apart from other players' grants.
    const LedgerMove won{
        "grant:" + user + ":won", "grant", {{WORLD_GRANTS, -50000}, {WinningsAccount(user), 50000}}, ""};
    ASSERT_EQ(store->Post(won), MoveResult::Applied);
    ASSERT_EQ(wallet.SubmitIdentityProof(user, "id.png", "image/png"), WalletResult::Done);
    ASSERT_EQ(wallet.ApproveIdentity(user), WalletResult::Done);

    for (const int days : {0, 6, 366, -7})
        EXPECT_EQ(limits.SelfExclude(user, days), PlayLimitResult::BadDays) << days;
    // None of the refused lengths started an exclusion.
    EXPECT_EQ(store->SelfExcludedUntil(user), std::nullopt);

    int64_t until = 0;
    ASSERT_EQ(limits.SelfExclude(user, 30, &until), PlayLimitResult::Done);
    EXPECT_EQ(until, now + 30 * 86400);
    EXPECT_EQ(store->SelfExcludedUntil(user), until);
    DepositBar bar;
    EXPECT_EQ(Pay(user, 50000, &bar), WalletResult::PlayBarred);
    EXPECT_EQ(bar.kind, DepositBar::SelfExcluded);
    EXPECT_EQ(bar.excludedUntil, until);

    // It can be lengthened, never shortened.
    int64_t kept = 0;
    // Seven days is a valid length in itself; it is refused because it would end before the 30
    // already running. The refusal still fills in the end that stands, so a caller can show it.
    EXPECT_EQ(limits.SelfExclude(user, 7, &kept), PlayLimitResult::WouldShortenExclusion);
    EXPECT_EQ(kept, until);
    EXPECT_EQ(store->SelfExcludedUntil(user), until);
    // The new length counts from now and is not added to the old one: the end is 60 days ahead,
    // not 90.
    ASSERT_EQ(limits.SelfExclude(user, 60, &until), PlayLimitResult::Done);
    EXPECT_EQ(until, now + 60 * 86400);

    Withdrawal w;
    // Requested and paid while the exclusion runs: 20000 of the 50000 in winnings.
    EXPECT_EQ(wallet.RequestWithdrawal({user, "upi-payout", 20000, R"({"upiId":"asha@okaxis"})"}, &w),
              WalletResult::Done);
    EXPECT_EQ(wallet.MarkWithdrawalPaid(w.id), WalletResult::Done);

    // The last second is still excluded, and the end itself is not.
    now = until - 1;
    EXPECT_EQ(store->SelfExcludedUntil(user), until);
    EXPECT_EQ(Pay(user, 50000), WalletResult::PlayBarred);
    now = until;
    EXPECT_EQ(store->SelfExcludedUntil(user), std::nullopt);
    EXPECT_FALSE(limits.SettingsOf(user).Excluded(now));
    EXPECT_EQ(Pay(user, 50000), WalletResult::Done);
    // An unknown player reads as not excluded rather than as an error.
    EXPECT_EQ(store->SelfExcludedUntil("nobody"), std::nullopt);
}

// One deposit of 60000 fits into 100000, and two would make 120000. If the check and the write
// were not one step, several threads could see nothing used and all go through. Each round takes a
// new player and another of the periods.
TEST_P(PlayLimitStore, DepositsAtOnceDoNotPassALimitTogether) {
    constexpr int CLIENTS = 8;
    for (int round = 0; round < 3; ++round) {
        const std::string user = Player();
        ASSERT_EQ(limits.SetLimits(user, Only(LIMIT_PERIODS[static_cast<size_t>(round)], 100000)),
                  PlayLimitResult::Done);
        std::atomic<int> made{0}, barred{0}, others{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < CLIENTS; ++i)
            clients.emplace_back([&] {
                switch (wallet.CreateDeposit({user, "upi", 60000, NextReference(), ""})) {
                case WalletResult::Done:
                    ++made;
                    break;
                case WalletResult::PlayBarred:
                    ++barred;
                    break;
                // Kept apart so that a database error or another refusal under load cannot pass
                // for the limit doing its work.
                default:
                    ++others;
                }
            });
        // The threads hold references to the counters and the player of this round, so they must
        // end before the round does, and before the counters are read.
        for (std::thread& t : clients)
            t.join();
        EXPECT_EQ(made.load(), 1) << "round " << round;
        EXPECT_EQ(barred.load(), CLIENTS - 1) << "round " << round;
        EXPECT_EQ(others.load(), 0) << "round " << round;
    }
    // One deposit for each of the three rounds; the 21 refused ones wrote no row.
    EXPECT_EQ(Deposits(), 3);
}

// Without this line the tests written with TEST_P would have no database to run on. It runs each
// of them once for every database in the list.
INSTANTIATE_TEST_SUITE_P(Databases, PlayLimitStore, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

} // namespace
