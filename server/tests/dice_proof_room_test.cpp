// A room whose dice are committed: the start carries the commitment, each roll its counter, and
// a restarted server goes on with the same seed, which gives every roll (the win that reveals it
// is played by the driver run against the real server).
#include "dice_proof/dice_proof.h"
#include "game/room.h"
#include "store/sqlite_store.h"

#include <gtest/gtest.h>

namespace {

using server::game::Member;
using server::game::Outbox;
using server::game::Room;
using server::protocol::Json;
using server::protocol::ParseClientFrame;

std::vector<Json> Frames(const Outbox& out, const std::string& event) {
    std::vector<Json> v;
    for (const auto& f : out.frames) {
        Json j = Json::parse(f.text);
        if (j["event"] == event) v.push_back(j);
    }
    return v;
}

TEST(CommittedDice, EveryRollIsTheSeedsAcrossARestart) {
    server::store::SqliteStore store{":memory:"};
    const server::store::Slot slot = *store.SlotById("classic-2-10");
    match_rules::ScriptedSource unused{0};
    const auto a = store.AddUser("Asha", 0, false), b = store.AddUser("Bilal", 0, false);
    int64_t now = 1'700'000'000'000;
    auto room = std::make_unique<Room>(
        "r1", slot, std::vector<Member>{{a.user.id, "Asha", "sa"}, {b.user.id, "Bilal", "sb"}}, store, unused,
        now);
    dice_proof::MatchDice dice;
    const std::string commitment = dice.Commitment(), seed = dice.Seed();
    room->CommitDice(std::move(dice));
    Outbox start;
    room->Start(now, start);
    for (const Json& s : Frames(start, "game-start"))
        EXPECT_EQ(s["diceCommitment"], commitment);

    // Rolls until a turn passes, a few times over; a restart in the middle keeps the seed.
    std::vector<dice_proof::Roll> rolls;
    for (int turn = 0; turn < 6; ++turn) {
        if (turn == 3) {
            room = Room::Restore(room->Journal(), store, unused, now);
            ASSERT_TRUE(room);
            Outbox ignored;
            room->Rejoin(a.user.id, "sa", now, ignored);
            room->Rejoin(b.user.id, "sb", now, ignored);
        }
        const std::string mover = room->State().turn == 0 ? "sa" : "sb";
        Outbox out;
        room->OnFrame(mover, *ParseClientFrame("roll-dice"), now, out);
        const auto roll = Frames(out, "dice-roll");
        ASSERT_EQ(roll.size(), 2u) << "one to each player";
        EXPECT_EQ(roll[0], roll[1]);
        ASSERT_TRUE(roll[0].contains("diceCounter"));
        rolls.push_back({roll[0]["diceCounter"].get<uint64_t>(), roll[0]["diceNumber"].get<int>()});
        Outbox skip;
        room->OnFrame(mover, *ParseClientFrame("skip-turn"), now, skip);
        now += 1000;
    }
    for (size_t i = 0; i < rolls.size(); ++i)
        EXPECT_EQ(rolls[i].counter, i) << "the counters run on across the restart";
    ASSERT_TRUE(room->Proof());
    EXPECT_EQ(room->Proof()->Seed(), seed);
    EXPECT_TRUE(dice_proof::Verify(commitment, seed, rolls).verified);
}

} // namespace
