// Reading inbound frames into checked records: the required members of each event, frames that
// are not JSON, not objects, nameless or unknown, and the values the records derive.
#include "online/socket_events.h"

#include "engine/io/log.h"

#include <gtest/gtest.h>

namespace {

using online::FramePath;
using online::ReadInboundFrame;

// Fixture shared by the tests below. It holds no frames itself, only the log position from which a
// test may search for the lines it caused.
class SocketEventsTest : public ::testing::Test {
protected:
    // Echo is switched off because most of the frames are meant to be refused and each refusal
    // writes a log line. The sequence number is read before the test body runs, so a search
    // starting from it is bounded to this test's own lines.
    void SetUp() override {
        engine::Log::SetEcho(false);
        logStart = engine::Log::LastSeq();
    }
    // Log sequence number at the start of the test, for checks that look at the log once after a
    // loop instead of case by case.
    uint64_t logStart = 0;
};

// A complete game start, used as text by the first two tests and parsed as a template by the mania
// queue test. The two seats differ on purpose: player-1 has "name", a score and one pawn, while
// player-2 has only "userName", so present and absent members are covered by one frame.
// "isAdvancedDice" is left out for the same reason. Changing a value here means changing the
// expectations in AGameStartReadsEveryMember.
const char* GAME_START =
    R"({"event":"game-start","roomId":"r1","socketID":["s1","s2"],"playerData":{"player-1":{"userId":"u1","socketId":"s1","name":"A","score":3,"pawns":[{"position":1,"killingValue":0,"lives":2}]},"player-2":{"userId":"u2","socketId":"s2","userName":"B"}},"players":2,"gameMode":"Turbo_Timer","prizePool":9.5,"distributedPrizes":[9.5,0],"gameStartedAt":1700000000000,"gameDuration":600})";

// Runs one table through both entry paths. The path matters to the outcome as well as to the
// wording of the log: "waiting-for-player" is accepted on the connection but unhandled when
// forwarded, and a game start holding only "playerData" passes when forwarded but fails on the
// connection for want of its other members.
TEST_F(SocketEventsTest, RequiredMembersAreCheckedAndAFailingFrameIsLoggedAndDropped) {
    const auto C = FramePath::Connection;
    const auto F = FramePath::Forwarded;
    // One row of the table. A null "logged" has two meanings: for an accepted frame the log is not
    // checked, and for a dropped frame the log must not have moved at all. The frame is a
    // std::string because some rows are built by joining pieces.
    struct Case {
        FramePath path;
        std::string frame;
        bool accepted;
        const char* logged; // fragment of the line written for a dropped frame
    };
    // Event names are matched with case, so "Game-Start" counts as unknown. The byte count
    // expected for the huge frame follows from its pieces: 23 characters before the padding,
    // 200000 of padding and 2 to close it make 200025, so editing that literal means recounting.
    // The deeply nested row is balanced, valid JSON, and it is the nesting that gets it refused.
    const Case cases[] = {
        // Frames that are no event at all.
        {C, "", false, nullptr},
        {C, "not json", false, "Error processing socket message: "},
        {C, "[1,2]", false, "Error processing socket message: expected a JSON object"},
        {F, "{oops", false, "OnSocketMessage: Failed to parse JSON"},
        {C, R"({"roomId":"r1"})", false, R"(Unknown event received: {"roomId":"r1"})"},
        {C, R"({"event":7})", false, R"(Unknown event received: {"event":7})"},
        {C, R"({"event":"Game-Start"})", false, "Unknown event received: "},
        // A huge unknown frame is echoed by its head only, with its length.
        {C, R"({"event":"huge","pad":")" + std::string(200000, 'x') + R"("})", false,
         "\u2026 (200025 bytes)"},
        {F, R"({"event":"nope"})", false, "OnSocketMessage: Unhandled event 'nope'"},
        {F, R"({"event":"waiting-for-player","roomId":"r"})", false,
         "OnSocketMessage: Unhandled event 'waiting-for-player'"},
        {C, std::string(300, '[') + std::string(300, ']'), false,
         "Error processing socket message: JSON nested"},
        // "your-turn": message and userId, both strings.
        {C, R"({"event":"your-turn","message":"go","userId":"s1"})", true, nullptr},
        {C, R"({"event":"your-turn","message":"","userId":"s1"})", true, nullptr},
        {C, R"({"event":"your-turn","userId":"s1"})", false, "Invalid your-turn event data received."},
        {C, R"({"event":"your-turn","message":"go"})", false, "Invalid your-turn event data received."},
        {C, R"({"event":"your-turn","message":"go","userId":5})", false,
         "Invalid your-turn event data received."},
        {C, R"({"event":"your-turn","message":"go","userId":null})", false,
         "Invalid your-turn event data received."},
        // "dice-roll": playerId and a die from 1 to 6.
        {C, R"({"event":"dice-roll","playerId":"s1","diceNumber":6})", true, nullptr},
        {C, R"({"event":"dice-roll","playerId":"s1"})", false, "Invalid dice-roll data received."},
        {C, R"({"event":"dice-roll","diceNumber":3})", false, "Invalid dice-roll data received."},
        {C, R"({"event":"dice-roll","playerId":"s1","diceNumber":"3"})", false,
         "Invalid dice-roll data received."},
        {C, R"({"event":"dice-roll","playerId":"s1","diceNumber":7})", false,
         "Invalid dice-roll data received."},
        {C, R"({"event":"dice-roll","playerId":"s1","diceNumber":0})", false,
         "Invalid dice-roll data received."},
        {F, R"({"event":"dice-roll","playerId":"s1"})", false, "HandleDiceRollFromBridge Error: "},
        // A die off its faces is dropped on both paths, right at its edges.
        {C, R"({"event":"dice-roll","playerId":"s1","diceNumber":1})", true, nullptr},
        {C, R"({"event":"dice-roll","playerId":"s1","diceNumber":-1})", false,
         "Invalid dice-roll data received."},
        {F, R"({"event":"dice-roll","playerId":"s1","diceNumber":1})", true, nullptr},
        {F, R"({"event":"dice-roll","playerId":"s1","diceNumber":6})", true, nullptr},
        {F, R"({"event":"dice-roll","playerId":"s1","diceNumber":0})", false,
         "HandleDiceRollFromBridge Error: invalid dice-roll data"},
        {F, R"({"event":"dice-roll","playerId":"s1","diceNumber":7})", false,
         "HandleDiceRollFromBridge Error: invalid dice-roll data"},
        // "pawns-updated": playerId and a list of pawn objects with whole positions in range.
        {C, R"({"event":"pawns-updated","playerId":"s1","pawns":[{"position":1},{"position":58}]})", true,
         nullptr},
        {C, R"({"event":"pawns-updated","playerId":"s1","pawns":[]})", true, nullptr},
        {C, R"({"event":"pawns-updated","playerId":"s1"})", false, "Invalid pawns-updated data received."},
        {C, R"({"event":"pawns-updated","pawns":[]})", false, "Invalid pawns-updated data received."},
        {C, R"({"event":"pawns-updated","playerId":"s1","pawns":{}})", false,
         "Invalid pawns-updated data received."},
        {C, R"({"event":"pawns-updated","playerId":"s1","pawns":[5]})", false,
         "Invalid pawns-updated data received."},
        {C, R"({"event":"pawns-updated","playerId":"s1","pawns":[{"killingValue":1}]})", false,
         "Invalid pawns-updated data received."},
        {C, R"({"event":"pawns-updated","playerId":"s1","pawns":[{"position":59}]})", false,
         "Invalid pawns-updated data received."},
        {C, R"({"event":"pawns-updated","playerId":"s1","pawns":[{"position":-1}]})", false,
         "Invalid pawns-updated data received."},
        // "update-kill": playerId, pawns and a pawn index that is not negative.
        {C, R"({"event":"update-kill","playerId":"s2","pawnIndex":3,"pawns":[{"position":1}]})", true,
         nullptr},
        {C, R"({"event":"update-kill","playerId":"s2","pawns":[]})", false,
         "Invalid update-kill data received."},
        {C, R"({"event":"update-kill","playerId":"s2","pawnIndex":1})", false,
         "Invalid update-kill data received."},
        {C, R"({"event":"update-kill","pawnIndex":1,"pawns":[]})", false,
         "Invalid update-kill data received."},
        {C, R"({"event":"update-kill","playerId":"s2","pawnIndex":-1,"pawns":[]})", false,
         "Invalid update-kill data received."},
        // "game-start" / "game-rejoin": roomId, socketID (strings) and playerData on the connection;
        // the forwarded path asks only for playerData.
        {C, GAME_START, true, nullptr},
        {C, R"({"event":"game-rejoin","roomId":"r","socketID":["a"],"playerData":{}})", true,
         "[RECONNECT] Game rejoin data received! Loading game..."},
        {C, R"({"event":"game-start","socketID":["a","b"],"playerData":{}})", false,
         "Invalid game-start data received: Missing required fields."},
        {C, R"({"event":"game-start","roomId":"r","playerData":{}})", false,
         "Invalid game-start data received: Missing required fields."},
        {C, R"({"event":"game-start","roomId":"r","socketID":["a","b"]})", false,
         "Invalid game-start data received: Missing required fields."},
        {C, R"({"event":"game-start","roomId":"r","socketID":["a",2],"playerData":{}})", false,
         "Invalid game-start data received: Missing required fields."},
        {C, R"({"event":"game-start","roomId":"r","socketID":"a,b","playerData":{}})", false,
         "Invalid game-start data received: Missing required fields."},
        {C,
         R"({"event":"game-start","roomId":"r","socketID":["a"],"playerData":{"player-1":{"pawns":[{"position":99}]}}})",
         false, "Invalid game-start data received: pawn position out of range."},
        {F, R"({"event":"game-start","playerData":{}})", true,
         "HandleGameStartFromBridge: Processing game-start"},
        {F, R"({"event":"game-start","roomId":"r","socketID":["a","b"]})", false,
         "HandleGameStartFromBridge: Missing playerData"},
        // "player-id" needs its id.
        {C, R"({"event":"player-id","id":"s9"})", true, nullptr},
        {C, R"({"event":"player-id"})", false, "[SocketManager] Invalid player-id data received."},
        // Lobby events read absent members as empty.
        {C, R"({"event":"waiting-for-player"})", true, nullptr},
        {C, R"({"event":"match-found","players":"x","entryFee":"y"})", true, nullptr},
        {C, R"({"event":"win"})", true, nullptr},
    };
    for (const Case& c : cases) {
        // Taken afresh for each row because many rows expect the same text, such as "Invalid
        // dice-roll data received.", and an earlier row's line should not count for a later one.
        const uint64_t before = engine::Log::LastSeq();
        auto frame = ReadInboundFrame(c.frame, c.path);
        // A non-fatal check, so one wrong row does not hide the results of the rows after it. The
        // frame text is printed to tell which row failed.
        EXPECT_EQ(frame.has_value(), c.accepted) << c.frame;
        // Applies to accepted rows too: a rejoin on the connection and a forwarded game start are
        // both accepted and still have to write their line.
        if (c.logged) {
            EXPECT_TRUE(engine::Log::Contains(c.logged, before)) << c.frame << " should log " << c.logged;
        }
        // Only the empty frame reaches this branch. An unchanged sequence number shows that
        // nothing at all was written, which a search for some fragment could not prove.
        if (!c.accepted && !c.logged) {
            EXPECT_EQ(engine::Log::LastSeq(), before) << "an empty frame is dropped quietly";
        }
    }
}

// Follows the template frame into its typed record, member by member, including the members that
// the frame leaves out.
TEST_F(SocketEventsTest, AGameStartReadsEveryMember) {
    auto frame = ReadInboundFrame(GAME_START, FramePath::Connection);
    // Stops the test here if the frame was dropped, since everything below dereferences it.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->event, "game-start");
    // The parsed JSON is carried next to the typed record, so a reader of the frame can still
    // reach the raw members.
    EXPECT_EQ(frame->payload["roomId"], "r1");
    // std::get throws if the variant holds another alternative, so this line also checks that the
    // event name led to the right record type. The reference points into "frame", which has to
    // outlive it.
    const auto& d = std::get<LudoModels::GameStartData>(frame->record);
    EXPECT_FALSE(d.isRejoin);
    EXPECT_EQ(d.roomId, "r1");
    EXPECT_EQ(d.socketIDs, (std::vector<std::string>{"s1", "s2"}));
    ASSERT_EQ(d.playerData.size(), 2u);
    // The lookup goes by seat key and gives a pointer, so it is checked for null before use.
    const auto* p1 = d.Player("player-1");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->name, "A");
    EXPECT_TRUE(p1->hasName);
    EXPECT_EQ(p1->score, 3);
    ASSERT_EQ(p1->pawns.size(), 1u);
    EXPECT_EQ(p1->pawns[0].lives, 2);
    EXPECT_TRUE(p1->pawns[0].hasLives);
    // The flag keeps "no name was sent" apart from an empty name. Player-2 sent only "userName",
    // which lands in its own field and does not set the flag.
    EXPECT_FALSE(d.Player("player-2")->hasName);
    EXPECT_EQ(d.Player("player-2")->userName, "B");
    EXPECT_EQ(d.players, 2);
    EXPECT_EQ(d.gameMode, "Turbo_Timer");
    // An absent member stays an empty optional instead of turning into false, so the two remain
    // distinguishable.
    EXPECT_FALSE(d.isAdvancedDice.has_value());
    EXPECT_FLOAT_EQ(*d.prizePool, 9.5f);
    EXPECT_EQ(d.distributedPrizes->size(), 2u);
    // This value does not fit in 32 bits, so the check would also catch a field or a conversion
    // that is too narrow.
    EXPECT_EQ(d.gameStartedAt, 1700000000000);
    EXPECT_EQ(d.gameDuration, 600);
}

// Covers values that are worked out from a record's members instead of being read directly from
// the frame.
TEST_F(SocketEventsTest, RecordsDeriveColourLivesAndDeparture) {
    auto pawns = ReadInboundFrame(
        R"({"event":"pawns-updated","playerId":"s1","playerKey":"player-3","pawns":[{"position":1,"lives":1},{"position":5}]})",
        FramePath::Connection);
    ASSERT_TRUE(pawns);
    const auto& p = std::get<LudoModels::PawnsUpdatedData>(pawns->record);
    // The colour index is zero-based while the number in the key is one-based, so "player-3" gives
    // 2.
    EXPECT_EQ(p.ColorIndex(), 2);
    // The first pawn says 1 and the second says nothing, yet the result is 3. The last entry
    // decides, and 3 is the value when that entry carries no lives.
    EXPECT_EQ(p.Lives(), 3) << "the last entry has no lives";
    EXPECT_EQ(p.pawns[0].lives, 1);

    struct Key {
        const char* key;
        int index;
    };
    // Keys without the full "player-" prefix, or without a number after it, give -1, so a caller
    // has to test for that before indexing with the result. The extra parentheses around the
    // record are needed because the preprocessor would otherwise split the macro's arguments at
    // the commas inside the braces.
    for (const Key& k : {Key{"player-1", 0}, Key{"player-4", 3}, Key{"", -1}, Key{"player-", -1},
                         Key{"p-2", -1}, Key{"player-x", -1}})
        EXPECT_EQ((LudoModels::UpdateKillData{"s", 0, {}, k.key}.ColorIndex()), k.index) << k.key;

    struct Win {
        const char* message;
        bool departure;
    };
    // Each departure message carries a different telling word, and the mixed spellings "Left" and
    // "DISCONNECTED" show that case is ignored. A plain win and an empty message must both give
    // false.
    for (const Win& w :
         {Win{"Opponent Left the game", true}, Win{"player DISCONNECTED", true}, Win{"won by forfeit", true},
          Win{"chose to leave", true}, Win{"match abandoned", true}, Win{"Red wins!", false}, Win{"", false}})
        EXPECT_EQ((LudoModels::WinData{w.message, "", "", "", ""}.MentionsDeparture()), w.departure)
            << w.message;

    // A bare event with no members is accepted. The record fills in a default message and keeps
    // the event name it arrived under.
    auto left = ReadInboundFrame(R"({"event":"opponent-left"})", FramePath::Connection);
    ASSERT_TRUE(left);
    EXPECT_EQ(std::get<LudoModels::PlayerLeftData>(left->record).message, "Opponent left the game");
    EXPECT_EQ(std::get<LudoModels::PlayerLeftData>(left->record).event, "opponent-left");
}

// The frames of the server's word on money: a bot seat's flag, the recipient's Mania queue in a
// game start (taken whole or dropped, the start kept), more numbers for it, and the win's
// standing (taken whole or not at all).
TEST_F(SocketEventsTest, BotFlagsManiaQueuesAndTheWinsStandingAreReadWholeOrNotAtAll) {
    using engine::Json;
    // Parsed once and copied for each case below, so a change made for one case cannot leak into
    // the next.
    const Json start = Json::parse(GAME_START);
    struct QueueCase {
        const char* name;
        Json queue;
        bool kept;
    };
    // A queue that passes every check: each number has a counter at the same place, and "next" is
    // 1, a valid index into two entries. The outer braces form an object and the inner lists form
    // arrays.
    const Json good = {{"numbers", {3, 6}},    {"counters", {4, 5}},  {"next", 1},
                       {"movesRemaining", 21}, {"nextIsBonus", true}, {"used", {3}}};
    // Copies the good queue and replaces a single member, so when a case is refused, that member
    // is the cause.
    auto with = [&good](const char* key, Json value) {
        Json q = good;
        q[key] = std::move(value);
        return q;
    };
    // The broken rows cover a number above 6, lists of unequal length, a counter below zero, an
    // index of 3 for two entries, a count that is not a number, and a used number above 6.
    for (const QueueCase& c :
         {QueueCase{"good", good, true}, QueueCase{"a seven", with("numbers", {3, 7}), false},
          QueueCase{"a counter short", with("counters", {4}), false},
          QueueCase{"a negative counter", with("counters", {4, -1}), false},
          QueueCase{"next past the end", with("next", 3), false},
          QueueCase{"no moves count", with("movesRemaining", "x"), false},
          QueueCase{"a used seven", with("used", {7}), false}}) {
        Json frame = start;
        frame["maniaQueue"] = c.queue;
        // The flag is sent as the number 1 and has to read as true. It is set in every case, so it
        // is also shown to survive when the queue beside it is dropped.
        frame["playerData"]["player-2"]["isBot"] = 1;
        // The edited object is turned back into text so that it takes the same route as a frame
        // from the wire.
        auto read = ReadInboundFrame(frame.dump(), FramePath::Connection);
        ASSERT_TRUE(read) << c.name << ": the start itself stands";
        const auto& d = std::get<LudoModels::GameStartData>(read->record);
        EXPECT_EQ(d.maniaQueue.has_value(), c.kept) << c.name;
        EXPECT_TRUE(d.Player("player-2")->isBot);
        EXPECT_FALSE(d.Player("player-1")->isBot);
        // The members are compared only for the kept queue, because the optional is empty in the
        // other cases.
        if (c.kept) {
            EXPECT_EQ(d.maniaQueue->numbers, (std::vector<int>{3, 6}));
            EXPECT_EQ(d.maniaQueue->counters, (std::vector<int64_t>{4, 5}));
            EXPECT_EQ(d.maniaQueue->next, 1);
            EXPECT_EQ(d.maniaQueue->movesRemaining, 21);
            EXPECT_TRUE(d.maniaQueue->nextIsBonus);
            EXPECT_EQ(d.maniaQueue->used, std::vector<int>{3});
        }
    }

    struct MoreCase {
        const char* frame;
        bool read;
    };
    // Unlike the queue inside a game start, a bad frame here is refused as a whole, as there is
    // nothing else in it to keep. The refused rows have a counter missing, a negative "from", the
    // number 0 and no "playerId", which with the 7 above puts valid numbers at 1 to 6.
    for (const MoreCase& c :
         {MoreCase{R"({"event":"mania-queue","playerId":"s1","from":44,"numbers":[1,2],"counters":[60,61]})",
                   true},
          MoreCase{R"({"event":"mania-queue","playerId":"s1","from":44,"numbers":[1,2],"counters":[60]})",
                   false},
          MoreCase{R"({"event":"mania-queue","playerId":"s1","from":-1,"numbers":[1],"counters":[60]})",
                   false},
          MoreCase{R"({"event":"mania-queue","playerId":"s1","from":4,"numbers":[0],"counters":[60]})",
                   false},
          MoreCase{R"({"event":"mania-queue","from":4,"numbers":[1],"counters":[60]})", false}}) {
        auto read = ReadInboundFrame(c.frame, FramePath::Connection);
        EXPECT_EQ(read.has_value(), c.read) << c.frame;
        // Only the first row is expected to get here, which is why its values, 44 and {1, 2}, are
        // written out directly.
        if (read) {
            const auto& m = std::get<LudoModels::ManiaQueueMoreData>(read->record);
            EXPECT_EQ(m.from, 44);
            EXPECT_EQ(m.numbers, (std::vector<int>{1, 2}));
        }
    }
    // Looks once over the whole test's log, from the position saved in SetUp, instead of after
    // each refused row.
    EXPECT_TRUE(engine::Log::Contains("Invalid mania-queue data received.", logStart));

    struct WinCase {
        const char* frame;
        std::vector<std::string> order;
        size_t prizes;
    };
    // All four wins are accepted and only the standing varies. A repeated player with a negative
    // prize empties both the order and the prizes, and one entry that is not a string empties the
    // whole order instead of leaving just "player-2". In the first row the prize of 0 still counts
    // as an entry, hence 2 prizes.
    for (const WinCase& c :
         {WinCase{R"({"event":"win","order":["player-2","player-1"],"prizes":{"player-2":9.5,"player-1":0}})",
                  {"player-2", "player-1"},
                  2},
          WinCase{R"({"event":"win","order":["player-2","player-2"],"prizes":{"player-2":-1}})", {}, 0},
          WinCase{R"({"event":"win","order":["player-2",3]})", {}, 0},
          WinCase{R"({"event":"win","message":"Red wins"})", {}, 0}}) {
        auto read = ReadInboundFrame(c.frame, FramePath::Connection);
        ASSERT_TRUE(read) << c.frame;
        const auto& w = std::get<LudoModels::WinData>(read->record);
        EXPECT_EQ(w.order, c.order) << c.frame;
        EXPECT_EQ(w.prizes.size(), c.prizes) << c.frame;
    }
}

} // namespace
