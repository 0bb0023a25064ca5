// Support tickets belong to their owner and keep every text as given; a finished room leaves
// each player's result once, and history, totals and the leaderboard read from it.
#include "store_databases.h"

#include "game/room.h"
#include "store/sql_accounts.h"
#include "store/support.h"

#include <gtest/gtest.h>

namespace {

using namespace server::store;

// Each TEST_P below runs once for every database listed in StoreDatabases, so the same behaviour
// is required of all of them.
class SupportStore : public testing::TestWithParam<StoreDatabase> {
protected:
    // The order of these members matters. They are initialised from top to bottom, and support and
    // both users need an open store; on destruction the store goes last.
    std::unique_ptr<SqlStore> store = GetParam().open();
    Support support{store->Database()};
    NewUser asha = store->AddUser("Asha", 0, false);
    NewUser bilal = store->AddUser("Bilal", 0, false);
    // A fixed time in milliseconds, passed explicitly to the calls that need one, so the expected
    // times and periods do not depend on when the test runs.
    int64_t now = 1'780'000'000'000;
};

TEST_P(SupportStore, ATicketIsItsOwnersAndKeepsItsConversationInOrder) {
    // Quotes, a statement terminator, markup and non-Latin text: stored and read back as sent.
    const std::string subject = "Refund'); DROP TABLE tickets; -- <b>₹</b>";
    const std::string description = "हिन्दी \"quoted\" \\ back\nslash\t%s $1";
    const auto opened = support.OpenTicket(asha.user.id, subject, description, now);
    ASSERT_EQ(opened.result, TicketResult::Done);

    auto list = support.TicketsOf(asha.user.id);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].subject, subject);
    EXPECT_EQ(list[0].status, TICKET_OPEN);
    EXPECT_EQ(list[0].lastMessage, description);
    EXPECT_EQ(list[0].lastAuthor, AUTHOR_USER);
    EXPECT_TRUE(support.TicketsOf(bilal.user.id).empty());

    // Somebody else's ticket is no ticket: not read, not written to, not even "closed".
    EXPECT_FALSE(support.TicketOf(bilal.user.id, opened.ticketId));
    EXPECT_EQ(support.AddMessage(bilal.user.id, opened.ticketId, "mine now", now), TicketResult::NotFound);
    // Here the owner is real but the id is not. The quotes in it must be compared as plain text
    // and so match no ticket.
    EXPECT_EQ(support.AddMessage(asha.user.id, "' OR '1'='1", "x", now), TicketResult::NotFound);

    // Each message is a second later than the one before, which lets updatedAtMs below show which
    // of them set it.
    EXPECT_EQ(support.StaffReply(opened.ticketId, "We are looking into it.", now + 1000), TicketResult::Done);
    EXPECT_EQ(support.AddMessage(asha.user.id, opened.ticketId, "Thanks", now + 2000), TicketResult::Done);
    EXPECT_EQ(support.StaffReply(opened.ticketId, "Refunded.", now + 3000), TicketResult::Done);
    const auto read = support.TicketOf(asha.user.id, opened.ticketId);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->messages.size(), 4u);
    const std::pair<const char*, std::string> expected[] = {{AUTHOR_USER, description},
                                                            {AUTHOR_STAFF, "We are looking into it."},
                                                            {AUTHOR_USER, "Thanks"},
                                                            {AUTHOR_STAFF, "Refunded."}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read->messages[i].author, expected[i].first) << i;
        EXPECT_EQ(read->messages[i].text, expected[i].second) << i;
    }
    // Both summary fields follow the latest message, here the staff's second reply at now + 3000,
    // not the time of opening.
    EXPECT_EQ(read->lastAuthor, AUTHOR_STAFF);
    EXPECT_EQ(read->updatedAtMs, now + 3000);

    EXPECT_EQ(support.Close(opened.ticketId, now + 4000), TicketResult::Done);
    // Closed here means that the ticket was closed already; the call that really closes it returns
    // Done.
    EXPECT_EQ(support.Close(opened.ticketId, now + 4000), TicketResult::Closed);
    EXPECT_EQ(support.AddMessage(asha.user.id, opened.ticketId, "again", now), TicketResult::Closed);
    EXPECT_EQ(support.StaffReply(opened.ticketId, "again", now), TicketResult::Closed);
    // Still the description and three replies: neither of the two refused writes above left a
    // message.
    EXPECT_EQ(support.TicketOf(asha.user.id, opened.ticketId)->messages.size(), 4u);
    EXPECT_EQ(support.TicketsOf(asha.user.id)[0].status, TICKET_CLOSED);
}

TEST_P(SupportStore, OpenTicketsAndMessagesHaveACeiling) {
    // Fills the limit exactly, so the next attempt is the first one over it.
    for (int64_t i = 0; i < Support::MAX_OPEN_TICKETS; ++i)
        ASSERT_EQ(support.OpenTicket(asha.user.id, "s", "d", now + i).result, TicketResult::Done);
    EXPECT_EQ(support.OpenTicket(asha.user.id, "s", "d", now).result, TicketResult::TooMany);
    // A closed one makes room again.
    const std::string first = support.TicketsOf(asha.user.id).back().id;
    ASSERT_EQ(support.Close(first, now), TicketResult::Done);
    const auto last = support.OpenTicket(asha.user.id, "s", "d", now);
    ASSERT_EQ(last.result, TicketResult::Done);
    // One ticket was closed and one opened, so the total is back at the limit. This call takes no
    // user, and the count fits because only Asha has tickets here.
    EXPECT_EQ(support.OpenTickets().size(), static_cast<size_t>(Support::MAX_OPEN_TICKETS));

    // Starts at 2 because the description is already message 1. The loop ends with exactly
    // MAX_MESSAGES stored, and the next message is TooMany.
    for (int64_t seq = 2; seq <= Support::MAX_MESSAGES; ++seq)
        ASSERT_EQ(support.AddMessage(asha.user.id, last.ticketId, "m", now), TicketResult::Done) << seq;
    EXPECT_EQ(support.AddMessage(asha.user.id, last.ticketId, "m", now), TicketResult::TooMany);
    // An unknown user is told NotFound, so no ticket can exist without an owner.
    EXPECT_EQ(support.OpenTicket("nobody", "s", "d", now).result, TicketResult::NotFound);
}

// A real room played to its end: the one who stays wins, both results are kept once.
TEST_P(SupportStore, AFinishedRoomLeavesEachPlayersResultOnce) {
    const Slot slot = *store->SlotById("classic-2-10");
    match_rules::ScriptedSource dice{0};
    // The third value of each player, "sa" or "sb", is what OnFrame uses to tell who sent a frame.
    server::game::Room room("r1", slot, {{asha.user.id, "Asha", "sa"}, {bilal.user.id, "Bilal", "sb"}},
                            *store, dice, now);
    server::game::Outbox out;
    room.Start(now, out);
    // Bilal leaves a table for two, so Asha is the only one left and the room ends at once without
    // a move being played.
    room.OnFrame("sb", *server::protocol::ParseClientFrame("leave-game"), now, out);
    ASSERT_TRUE(room.Over());

    const auto mine = support.History(asha.user.id);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].room, "r1");
    EXPECT_EQ(mine[0].slotId, slot.id);
    EXPECT_EQ(mine[0].gameMode, "classic");
    EXPECT_EQ(mine[0].players, 2);
    EXPECT_EQ(mine[0].place, 1);
    EXPECT_EQ(mine[0].entryFee, slot.entryFee);
    // Places count from 1 but prizes from 0, so first place is paid prizes[0].
    EXPECT_EQ(mine[0].prize, slot.prizes[0]);
    EXPECT_GT(mine[0].finishedAtMs, 0);
    const auto theirs = support.History(bilal.user.id);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].place, 2);
    EXPECT_EQ(theirs[0].prize, 0);
    // The prize has to arrive in the winner's balance as well as in the history, with the same
    // amount.
    EXPECT_EQ(store->BalancesOf(asha.user.id)->winnings, slot.prizes[0]);

    // The same room finishing again after a restart records nothing new.
    ASSERT_TRUE(
        RecordMatch(*store, {"r1", slot.id, "classic", 2, slot.entryFee, now, {{asha.user.id, 2, 0}}}));
    // The repeated record named Asha second with no prize. RecordMatch still returned true, but
    // her first result stands, so finishing a room again is harmless and never overwrites.
    EXPECT_EQ(support.History(asha.user.id)[0].place, 1);
    const PlayTotals t = support.TotalsOf(asha.user.id);
    EXPECT_EQ(t.played, 1);
    EXPECT_EQ(t.won, 1);
    EXPECT_EQ(t.winnings, slot.prizes[0]);
    EXPECT_EQ(support.TotalsOf(bilal.user.id).won, 0);
}

TEST_P(SupportStore, TheLeaderboardRanksPrizeMoneyWonInThePeriod) {
    const NewUser chetan = store->AddUser("Chetan", 0, false);
    const int64_t day = 86'400'000;
    // The number of players is taken from the finishers and the fee is fixed. Each call needs its
    // own room name, since a second record for the same room and player is ignored.
    auto play = [&](const std::string& room, int64_t at, std::vector<Finisher> finishers) {
        support.Record(
            {room, "classic-4-10", "classic", static_cast<int>(finishers.size()), 1000, at, finishers});
    };
    // Bilal's big win is old; inside the week Asha and Chetan tie on money and Asha has the
    // more first places (one of them at a free table).
    play("old", now - 30 * day, {{bilal.user.id, 1, 90000}, {asha.user.id, 2, 0}});
    // Prizes count whatever the place. Asha has 2400 from this room; Chetan has 1200 here for
    // second place and 1200 from w2 for first, which also makes 2400.
    play("w1", now - day, {{asha.user.id, 1, 2400}, {chetan.user.id, 2, 1200}, {bilal.user.id, 3, 0}});
    play("w2", now - 2 * day, {{chetan.user.id, 1, 1200}, {asha.user.id, 2, 0}});
    play("w3", now, {{asha.user.id, 1, 0}, {bilal.user.id, 2, 0}}); // a free table pays nothing

    const auto week = support.Leaderboard(now - 7 * day, 10);
    ASSERT_EQ(week.size(), 2u); // Bilal won nothing this week
    EXPECT_EQ(week[0].userName, "Asha");
    EXPECT_EQ(week[0].winnings, 2400);
    // The first places in w1 and w3. The free table adds no money but does count as a win, and
    // that breaks the tie: 2 against Chetan's 1.
    EXPECT_EQ(week[0].wins, 2);
    EXPECT_EQ(week[0].rank, 1);
    EXPECT_EQ(week[1].userName, "Chetan");
    EXPECT_EQ(week[1].winnings, 2400);
    EXPECT_EQ(week[1].wins, 1);
    // Equal money does not mean a shared rank; the ranks run on as 1 and 2.
    EXPECT_EQ(week[1].rank, 2);

    // Starting from 0 takes in all results, and the limit of 1 keeps only the top row, which is
    // now Bilal's old win of 90000.
    const auto ever = support.Leaderboard(0, 1);
    ASSERT_EQ(ever.size(), 1u);
    EXPECT_EQ(ever[0].userId, bilal.user.id);
    EXPECT_EQ(ever[0].winnings, 90000);
    EXPECT_TRUE(support.Leaderboard(now + 1, 10).empty());
}

TEST_P(SupportStore, BannedAndSuspendedPlayersAreLeftOffTheLeaderboard) {
    const NewUser chetan = store->AddUser("Chetan", 0, false);
    const NewUser dev = store->AddUser("Dev", 0, false); // never given a profile row
    support.Record({"w1",
                    "classic-4-10",
                    "classic",
                    4,
                    1000,
                    now,
                    {{asha.user.id, 1, 4000},
                     {bilal.user.id, 2, 3000},
                     {chetan.user.id, 3, 2000},
                     {dev.user.id, 4, 1000}}});
    // Reads the board anew on each call and joins name and rank, so one comparison checks who is
    // listed, in what order and with which rank.
    auto names = [&] {
        std::vector<std::string> out;
        for (const LeaderboardRow& row : support.Leaderboard(0, 10))
            out.push_back(row.userName + "#" + std::to_string(row.rank));
        return out;
    };
    // Dev is listed although he has no profile row, so a missing status must count as not barred.
    // A query that required the row would lose him.
    ASSERT_EQ(names(), (std::vector<std::string>{"Asha#1", "Bilal#2", "Chetan#3", "Dev#4"}));

    SqlAccounts accounts(store->Database());
    ASSERT_TRUE(accounts.SetStatus(asha.user.id, AccountStatus::Banned, "cheating", now / 1000));
    ASSERT_TRUE(accounts.SetStatus(chetan.user.id, AccountStatus::Suspended, "review", now / 1000));
    // The others move up; the barred keep their results, only the board leaves them out.
    EXPECT_EQ(names(), (std::vector<std::string>{"Bilal#1", "Dev#2"}));
    // Only the board filters by status; the totals still show the prize of a banned player.
    EXPECT_EQ(support.TotalsOf(asha.user.id).winnings, 4000);

    // Lifting the suspension puts Chetan back in second place with his old 2000, without anything
    // being recorded again.
    ASSERT_TRUE(accounts.SetStatus(chetan.user.id, AccountStatus::Active, "", now / 1000));
    EXPECT_EQ(names(), (std::vector<std::string>{"Bilal#1", "Chetan#2", "Dev#3"}));
}

TEST_P(SupportStore, TournamentsAreSeededAndReferralEarningsComeFromTheLedger) {
    const auto list = support.Tournaments();
    // The test adds no tournaments, so these must come with the opened database.
    ASSERT_GE(list.size(), 3u);
    for (const Tournament& t : list) {
        EXPECT_FALSE(t.title.empty()) << t.id;
        EXPECT_GE(t.entryFee, 0) << t.id;
        EXPECT_GT(t.winningAmount, t.entryFee) << t.id;
        EXPECT_GT(t.players, 1) << t.id;
    }
    EXPECT_EQ(support.ReferralsOf(asha.user.id).earnings, 0); // no reward is paid by default
    // The two legs, -1000 and +1000, cancel out. The kind is what marks this move as a referral
    // reward, and the account credited is the one that earned it.
    const LedgerMove reward{"referral:" + bilal.user.id,
                            REFERRAL_REWARD_KIND,
                            {{WORLD_GRANTS, -1000}, {DepositAccount(asha.user.id), 1000}},
                            "referred Bilal"};
    ASSERT_EQ(store->Post(reward), MoveResult::Applied);
    // A grant of another kind to the same account: it must not count, so the earnings below are
    // 1000 and not 1500.
    ASSERT_EQ(
        store->Post({"other", "grant", {{WORLD_GRANTS, -500}, {DepositAccount(asha.user.id), 500}}, ""}),
        MoveResult::Applied);
    EXPECT_EQ(support.ReferralsOf(asha.user.id).earnings, 1000);
    EXPECT_EQ(support.ReferralsOf(bilal.user.id).earnings, 0);
}

TEST(SupportTime, IsoTimeIsUtcWithMilliseconds) {
    EXPECT_EQ(IsoTime(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(IsoTime(1'780'000'000'123), "2026-05-28T20:26:40.123Z");
    // Times before 1970 must round down. In C++ -1 / 1000 is 0, which would leave -1 milliseconds;
    // the right split is second -1 plus 999 milliseconds.
    EXPECT_EQ(IsoTime(-1), "1969-12-31T23:59:59.999Z");
}

INSTANTIATE_TEST_SUITE_P(Databases, SupportStore, testing::ValuesIn(StoreDatabases()), StoreDatabaseName);

} // namespace
