// Matchmaking on its own: the confirmation round against the clock the test hands in.
#include "game/matchmaker.h"
#include "store/sqlite_store.h"

#include <gtest/gtest.h>

namespace {

using server::game::Matchmaker;
using server::game::Outbox;
using server::game::Player;
using server::protocol::Json;

// Keeps the order of sending, so the comparisons below check the sequence for one socket as well
// as its content.
std::vector<std::string> EventsTo(const Outbox& out, const std::string& socket) {
    std::vector<std::string> v;
    for (const auto& f : out.frames)
        if (f.socketId == socket) v.push_back(Json::parse(f.text)["event"]);
    return v;
}

// The joins happen at time 0 and the limit is 20000, so the two ticks stand on either side of the
// edge: at 19999 nothing may happen yet, at 20000 the match is aborted.
TEST(Matchmaker, AnUnconfirmedMatchIsAbortedOnTimeAndWhoPaidIsRefunded) {
    server::store::SqliteStore store(":memory:");
    const auto ua = store.AddUser("Asha", 1000, false), ub = store.AddUser("Bilal", 1000, false);
    int rooms = 0;
    // The lambda counts in `rooms` by reference, so `rooms` is declared first and outlives the
    // matchmaker.
    Matchmaker mm(
        store, [&] { return "r" + std::to_string(++rooms); }, 20000);
    const Player a{"sa", ua.user.id, "Asha", false}, b{"sb", ub.user.id, "Bilal", false};
    Outbox out;
    mm.Join(a, "classic-2-10", 0, out);
    mm.Join(a, "classic-2-10", 0, out); // the client's retry keeps one place
    mm.Join(b, "classic-2-10", 0, out);
    // Had the retry taken a second place, it would have filled the two-player table before this
    // player joined.
    EXPECT_EQ(EventsTo(out, "sb"), (std::vector<std::string>{"waiting-for-player", "match-found"}));
    mm.Confirm(a, out);
    // Confirming takes the fee of 1000 at once, the whole balance.
    EXPECT_EQ(store.Balance(ua.user.id), 0);

    Outbox early;
    mm.Tick(19999, early);
    EXPECT_TRUE(early.frames.empty());
    EXPECT_TRUE(mm.Waiting(ub.user.id));
    Outbox late;
    mm.Tick(20000, late);
    EXPECT_EQ(EventsTo(late, "sa"), (std::vector<std::string>{"match-aborted"}));
    EXPECT_EQ(EventsTo(late, "sb"), (std::vector<std::string>{"match-aborted"}));
    // Asha gets her 1000 back; Bilal never confirmed, so his 1000 must be unchanged and not raised
    // by a refund.
    EXPECT_EQ(store.Balance(ua.user.id), 1000);
    EXPECT_EQ(store.Balance(ub.user.id), 1000);
    EXPECT_FALSE(mm.Waiting(ua.user.id));
    EXPECT_TRUE(mm.TakeReady().empty());
}

// Five players queue for a table of four, and just the first four confirm. Each holds exactly the
// entry fee, so a balance of 0 shows it was taken once.
TEST(Matchmaker, AFullTableConfirmedByAllBecomesOneReadyMatchInQueueOrder) {
    server::store::SqliteStore store(":memory:");
    std::vector<Player> players;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        const auto u = store.AddUser(name, 1000, false);
        players.push_back({std::string("s") + name, u.user.id, name, false});
    }
    Matchmaker mm(store, [n = 0]() mutable { return "r" + std::to_string(++n); });
    Outbox out;
    for (const Player& p : players)
        mm.Join(p, "classic-4-10", 0, out);
    for (size_t i = 0; i < 4; ++i)
        mm.Confirm(players[i], out);
    const auto ready = mm.TakeReady();
    ASSERT_EQ(ready.size(), 1u);
    ASSERT_EQ(ready[0].members.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ready[0].members[i].socketId, players[i].socketId);
    EXPECT_EQ(ready[0].slot.id, "classic-4-10");
    EXPECT_TRUE(mm.Waiting(players[4].userId)); // the fifth waits for the next table
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(store.Balance(players[i].userId), 0);
    // Waiting costs nothing: the fifth player never confirmed and keeps the full balance.
    EXPECT_EQ(store.Balance(players[4].userId), 1000);
}

} // namespace
