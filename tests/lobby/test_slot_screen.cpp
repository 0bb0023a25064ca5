/*
 * Opens the lobby's slot list in a running engine and checks what it shows, logs, stores and
 * sends, with HTTP replies and socket events supplied by the tests. A test scripts its replies
 * first, then opens the list through the home screen and pumps until the rows exist before it taps
 * one. From then on, taps and delivered events change the row's button and count, and outgoing
 * frames are read back by event name. The id of the slot being waited for is static state of the
 * screen, also kept in Prefs, so tests check that a wait which ended or never began leaves it
 * empty.
 */
#include "lobby/slot_screen.h"

#include "case_name.h"
#include "lobby/slot_item.h"
#include "lobby_fixture.h"
#include "shell/feel.h"

using engine::Prefs;
using namespace lobby_test;
using Ruvi::UI::SlotItem;
using Ruvi::UI::SlotScreen;

namespace {

// The first slot has one of two seats taken and no dice flag. The second is full, carries the flag
// as the number 1 and leaves out gameId and gameTime, so a row must cope with missing fields.
const char* TWO_SLOTS =
    R"({"slotes":[{"_id":"s1","text":"Starter","entryFee":10.5,"poolPrice":19.25,"player":2,"currentPlayers":1,"gameId":"g1","gameTime":600},)"
    R"({"_id":"s2","text":"Gold","entryFee":50,"poolPrice":90,"player":2,"currentPlayers":2,"isAdvancedDice":1}]})";

class SlotListTest : public LobbyTest {
public:
    // The home screen has to settle before its button is tapped. Replies that home itself asks
    // for, such as the profile, must therefore be scripted before this call.
    void OpenSlots(bool withLink = false) {
        OpenHome(withLink);
        SettleHome();
        Tap(std::string(HOME) + "/PlayNowButton");
    }
    // Counts over the whole list of requests seen, so a test takes a count first and compares
    // later ones with it.
    size_t SlotRequests() const {
        size_t n = 0;
        for (const auto& r : http.Seen())
            n += r.path == "/api/v1/auth/getSlotes";
        return n;
    }
    // A child marked for destruction can still be in the container, so it is skipped, or old and
    // new rows would be counted together. The pointers are borrowed from the container: ask again
    // after the list may have been rebuilt.
    std::vector<engine::SceneObject*> Rows() const {
        std::vector<engine::SceneObject*> rows;
        for (const auto& child : Obj(std::string(SLOTS) + "/SlotsContainer")->Children())
            if (!child->IsDestroyPending()) rows.push_back(child.get());
        return rows;
    }
    // A missing row gives a text that no row shows, so the comparison fails with a readable
    // message instead of reading past the end. The child itself must exist and have a Text.
    std::string RowText(size_t i, const std::string& child) const {
        auto rows = Rows();
        if (i >= rows.size()) return "<no row>";
        return rows[i]->Find(child)->GetComponent<engine::Text>()->text;
    }
    // Unlike RowText, a missing row throws here, because at() checks the index.
    engine::SceneObject* Join(size_t i) const { return Rows().at(i)->Find("JoinButton"); }
    std::string JoinLabel(size_t i) const {
        return Join(i)->Find("Text")->GetComponent<engine::Text>()->text;
    }
    std::string ErrorText() const { return TextOf(std::string(SLOTS) + "/ErrorText"); }
};

TEST_F(SlotListTest, RowsShowFeesToTheCentCountsAndWhoPicksDice) {
    Script("/api/v1/auth/getSlotes", TWO_SLOTS);
    OpenSlots();
    ASSERT_TRUE(PumpLogged("[SlotScreen] Successfully parsed 2 slots."));
    eng->StepFrames(2);
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(RowText(0, "Title"), "Starter");
    // Amounts keep the decimals they have and get no padding: 10.5 stays 10.5, 19.25 keeps both
    // digits and 50 shows no decimal point.
    EXPECT_EQ(RowText(0, "EntryFee"), "₹10.5");
    EXPECT_EQ(RowText(0, "PoolPrize"), "₹19.25");
    // With 1 of 2 seats taken the count follows a coloured waiting text; the full table, 2 of 2,
    // shows the bare count.
    EXPECT_EQ(RowText(0, "PlayerCount"), "<color=#00FF00>Waiting...</color> (1/2)");
    EXPECT_EQ(RowText(1, "EntryFee"), "₹50");
    EXPECT_EQ(RowText(1, "PlayerCount"), "2/2");
    // A missing flag counts as off, and the number 1 counts as on.
    EXPECT_FALSE(Rows()[0]->Find("PicksDice")->activeSelf());
    EXPECT_TRUE(Rows()[1]->Find("PicksDice")->activeSelf());
    EXPECT_FALSE(Active(std::string(SLOTS) + "/LoadingIndicator"));
    const auto seen = http.Seen();
    EXPECT_EQ(seen.back().body, R"({"gameMode":"LudoTimer"})");
    EXPECT_NE(Join(1)->GetComponent<Ruvi::UI::ButtonFeedback>(), nullptr) << "rows press like every button";
    EXPECT_FALSE(Logged("cannot be copied"));
}

struct BadListCase {
    const char* name;
    // The status matters as well as the body: the ServerError case carries a readable list, yet
    // with status 500 it must end as a fetch error and show no row.
    int status;
    const char* body;
    const char* logged;
};
RUVI_CASE_PRINTS_NAME(BadListCase)

const BadListCase BAD_LISTS[] = {
    {"EmptyList", 200, R"({"slotes":[]})", "[SlotScreen] Empty slots list for LudoTimer"},
    {"NoList", 200, R"({"message":"none"})", "[SlotScreen] Failed to parse slotes for LudoTimer"},
    {"NullList", 200, R"({"slotes":null})", "[SlotScreen] Failed to parse slotes for LudoTimer"},
    {"ListOfWrongType", 200, R"({"slotes":"many"})", "[SlotScreen] Failed to parse slotes for LudoTimer"},
    {"OnlyNonObjects", 200, R"({"slotes":[1,"x",null]})", "[SlotScreen] Empty slots list for LudoTimer"},
    {"BrokenJson", 200, R"({"slotes":[{"_id":)", "Slot Parse Error: "},
    {"NotAnObject", 200, R"([1,2])", "Slot Parse Error: "},
    {"ServerError", 500, R"({"slotes":[{"_id":"s1"}]})", "Slot Fetch Error: "},
};

class SlotListBadReply : public SlotListTest, public ::testing::WithParamInterface<BadListCase> {};

// Every kind of bad reply must end in the same retry loop, whether the request failed, the JSON
// was broken or the list held nothing usable.
TEST_P(SlotListBadReply, CountsDownFromFiveAndFetchesAgainForAsLongAsItFails) {
    const BadListCase& c = GetParam();
    Script("/api/v1/auth/getSlotes", c.body, c.status);
    OpenSlots();
    ASSERT_TRUE(PumpLogged(c.logged));
    eng->StepFrames(1);
    EXPECT_EQ(ErrorText(), "Retrying in 5s...");
    EXPECT_TRUE(Rows().empty());
    eng->Step(1.0);
    EXPECT_EQ(ErrorText(), "Retrying in 4s...");
    // Taken while the countdown still runs. With the 1.0 s already stepped, the next 4.1 s make
    // 5.1 s, just past the five, so exactly one more request is due.
    const size_t before = SlotRequests();
    eng->Step(4.1);
    ASSERT_TRUE(Pump([&] { return SlotRequests() == before + 1; }));
    // Now the backend answers: the list shows and the error goes.
    Script("/api/v1/auth/getSlotes", TWO_SLOTS);
    // The first retry went out before the good reply was scripted, so it is the second one, before
    // + 2, that brings the rows. Seven seconds leave room for another full countdown of five.
    ASSERT_TRUE(StepUntil([&] { return SlotRequests() == before + 2; }, 7));
    ASSERT_TRUE(Pump([&] { return Rows().size() == 2; }));
    EXPECT_FALSE(Active(std::string(SLOTS) + "/ErrorText"));
}

INSTANTIATE_TEST_SUITE_P(Replies, SlotListBadReply, ::testing::ValuesIn(BAD_LISTS), CaseName());

// Three visits: the first fills the cache, the second comes 20 s later and hits it, the third
// comes after another 31 s and misses. Those 31 s are past the half minute even when counted from
// the refresh of the second visit.
TEST_F(SlotListTest, ASecondVisitWithinHalfAMinuteShowsTheCacheAtOnceAndRefreshesQuietly) {
    Script("/api/v1/auth/getSlotes", TWO_SLOTS);
    OpenSlots();
    ASSERT_TRUE(Pump([&] { return Rows().size() == 2; }));
    Tap(std::string(SLOTS) + "/TitleBar/BackButton");
    ASSERT_TRUE(Active(HOME));
    eng->Step(20);
    // A cache hit still sends one request, the quiet refresh, so the count must grow by one and no
    // more.
    const size_t before = SlotRequests();
    Tap(std::string(HOME) + "/PlayNowButton");
    // Nothing is pumped between the tap and these checks, so the rows can only come from the
    // cache.
    EXPECT_TRUE(Logged("[SlotScreen] Cache HIT for 'LudoTimer'"));
    EXPECT_EQ(Rows().size(), 2u) << "rows at once, before any reply";
    EXPECT_FALSE(Active(std::string(SLOTS) + "/LoadingIndicator"));
    ASSERT_TRUE(PumpLogged("[SlotScreen] Background refresh: Data UNCHANGED"));
    EXPECT_EQ(SlotRequests(), before + 1);
    Tap(std::string(SLOTS) + "/TitleBar/BackButton");
    eng->Step(31);
    Tap(std::string(HOME) + "/PlayNowButton");
    EXPECT_TRUE(Logged("[SlotScreen] Cache MISS for 'LudoTimer'"));
    EXPECT_TRUE(Active(std::string(SLOTS) + "/LoadingIndicator"));
}

TEST_F(SlotListTest, AnInsufficientBalanceRefusesTheJoinAndSendsNothing) {
    // 30 + 19.5 makes 49.5, half a rupee short of the fee of 50. Both parts of the balance count,
    // and the comparison must not round.
    Script("/api/v1/member/getprofile", R"({"_id":"u-a","amount":30,"depositAmount":19.5,"coins":0})");
    Script("/api/v1/auth/getSlotes", TWO_SLOTS);
    OpenSlots(true);
    ASSERT_TRUE(Pump([&] { return Rows().size() == 2; }));
    Tap(Join(1));
    EXPECT_EQ(ErrorText(), "Insufficient balance! Required: ₹50");
    // A few frames give a join that was wrongly queued the time to go out before the frames are
    // checked.
    eng->StepFrames(5);
    EXPECT_TRUE(FramesOf("join-game").empty());
    EXPECT_TRUE(SlotScreen::activeWaitingSlotId.empty());
}

TEST_F(SlotListTest, AJoinWaitsInItsRowFollowsLiveCountsAndOpensTheConfirmationRound) {
    // 30 + 20 covers the fee of 50 exactly.
    Script("/api/v1/member/getprofile", R"({"_id":"u-a","userName":"Asha","amount":30,"depositAmount":20})");
    Script("/api/v1/auth/getSlotes", TWO_SLOTS);
    OpenSlots(true);
    ASSERT_TRUE(Pump([&] { return Rows().size() == 2; }));
    // The row shows 2/2, but a full count does not block a join.
    Tap(Join(1));
    ASSERT_TRUE(Pump([&] { return !FramesOf("join-game").empty(); }));
    EXPECT_NE(FramesOf("join-game")[0].find("\"s2\""), std::string::npos) << FramesOf("join-game")[0];
    // The slot and its fee are stored when the join is made. The later match-found event names no
    // fee, so this stored choice has to last until then.
    EXPECT_EQ(Prefs::GetString("selectedSlotId"), "s2");
    EXPECT_EQ(Prefs::GetString("ActiveWaitingSlotId"), "s2");
    EXPECT_FLOAT_EQ(Prefs::GetFloat("selectedEntryFee"), 50);
    EXPECT_EQ(JoinLabel(1), "CANCEL");
    EXPECT_EQ(Join(1)->GetComponent<engine::Image>()->color, SlotItem::CANCEL_COLOR);

    // Only one wait can run at a time: the other row refuses with a message, and the wait on s2
    // goes on.
    Tap(Join(0));
    EXPECT_EQ(ErrorText(), "Pehle se ek game ka wait ho raha hai. Cancel karo pehle.");

    // An id that no row has, here "nope", must be passed over without disturbing the others. The
    // row for s1 falls from 1 to 0 and then shows the bare count.
    Deliver(R"({"event":"slot-counts-updated","counts":{"s1":0,"nope":5}})");
    EXPECT_EQ(RowText(0, "PlayerCount"), "0/2");
    // While a row waits, its count gives way to a text whose dots change with time; after 0.6 s it
    // has two dots.
    eng->Step(0.6);
    EXPECT_EQ(RowText(1, "PlayerCount"), "<color=#FFD600>Waiting..</color>") << "the wait animates";

    // The server pairs the players without naming the fee: the table's fee stands.
    Deliver(R"({"event":"match-found","players":[{"userId":"u-a","name":"Asha"},)"
            R"({"userId":"u-b","name":"Bilal","isAdvancedDice":true}]})");
    eng->StepFrames(1);
    EXPECT_TRUE(Active(CONFIRM));
    EXPECT_FALSE(Active(SLOTS));
    // The player's own id is u-a from the profile, so the entry with the other id is the opponent,
    // and the dice badge follows that entry's flag.
    EXPECT_EQ(TextOf(std::string(CONFIRM) + "/Card/OpponentName"), "Bilal");
    EXPECT_EQ(TextOf(std::string(CONFIRM) + "/Card/EntryFee"), "Entry: ₹50");
    EXPECT_TRUE(Active(std::string(CONFIRM) + "/Card/OpponentPicksDice"));
    EXPECT_EQ(TextOf(std::string(CONFIRM) + "/DiceNotice"),
              "<color=#FFA500><b>PICKS DICE</b></color>  Bilal");
    EXPECT_TRUE(SlotScreen::activeWaitingSlotId.empty());
    // The default differs from the empty string, so this shows that the key is still stored, with
    // an empty value, and was not removed.
    EXPECT_EQ(Prefs::GetString("ActiveWaitingSlotId", "<none>"), "");
}

TEST_F(SlotListTest, CancellingTheWaitTellsTheServerAndTheRowJoinsAgain) {
    Script("/api/v1/auth/getSlotes", TWO_SLOTS);
    // No profile is scripted here, so the id that the cancel frame must carry is set by hand.
    Prefs::SetString("PlayerId", "u-a");
    OpenSlots(true);
    ASSERT_TRUE(Pump([&] { return Rows().size() == 2; }));
    Tap(Join(0));
    ASSERT_TRUE(Pump([&] { return !FramesOf("join-game").empty(); }));
    // The same button joins and cancels: the first tap started the wait, this one ends it.
    Tap(Join(0));
    ASSERT_TRUE(Pump([&] { return !FramesOf("cancel-matchmaking").empty(); }));
    EXPECT_EQ(FramesOf("cancel-matchmaking")[0], "cancel-matchmaking,userId:u-a");
    EXPECT_EQ(JoinLabel(0), "JOIN NOW");
    EXPECT_EQ(RowText(0, "PlayerCount"), "1/2");
    EXPECT_TRUE(SlotScreen::activeWaitingSlotId.empty());
}

TEST_F(SlotListTest, ARunningMatchIsOfferedOnItsRowAndRejoiningKeepsItsFeeForTheResult) {
    Script("/api/v1/auth/getSlotes", TWO_SLOTS);
    OpenSlots(true);
    ASSERT_TRUE(Pump([&] { return Rows().size() == 2; }));
    Prefs::SetFloat("selectedEntryFee", 10.5f); // from an earlier match
    // The event names the slot but no fee. Rejoining must take 50 from the row of s2 and overwrite
    // the 10.5 stored above, or the result would be reckoned with the wrong fee.
    Deliver(R"({"event":"rejoin-available","slotId":"s2","gameMode":"LudoTimer"})");
    EXPECT_EQ(JoinLabel(1), "REJOIN");
    EXPECT_EQ(Join(1)->GetComponent<engine::Image>()->color, SlotItem::REJOIN_COLOR);
    EXPECT_EQ(RowText(1, "PlayerCount"), "<color=#FFA500>Active Game Found!</color>");
    EXPECT_EQ(JoinLabel(0), "JOIN NOW");
    Tap(Join(1));
    ASSERT_TRUE(Pump([&] { return !FramesOf("rejoin-game").empty(); }));
    // Rejoining has its own event; a join-game frame here would ask for a new match.
    EXPECT_TRUE(FramesOf("join-game").empty());
    EXPECT_EQ(Prefs::GetString("selectedSlotId"), "s2");
    EXPECT_FLOAT_EQ(Prefs::GetFloat("selectedEntryFee"), 50);
}

TEST_F(SlotListTest, ALongListFollowsTheDragAndStopsAtItsEnds) {
    // Thirty rows are far taller than the screen, so the list has a long way to scroll.
    engine::Json slots = engine::Json::array();
    for (int i = 0; i < 30; ++i)
        slots.push_back({{"_id", "s" + std::to_string(i)},
                         {"text", "T" + std::to_string(i)},
                         {"entryFee", 1},
                         {"player", 2}});
    Script("/api/v1/auth/getSlotes", engine::Json{{"slotes", slots}}.dump());
    OpenSlots();
    ASSERT_TRUE(Pump([&] { return Rows().size() == 30; }));
    eng->StepFrames(2);
    auto* list = Obj(std::string(SLOTS) + "/SlotsContainer")->rectTransform();
    const float top = list->anchoredPosition.y;
    // A drag is only a press and a release at another height, with no move between them, so the
    // list must follow the release position too.
    auto drag = [&](float fromY, float toY) {
        eng->QueuePointer({engine::PointerAction::Down, 0, {540, fromY}});
        eng->QueuePointer({engine::PointerAction::Up, 0, {540, toY}});
        eng->StepFrames(2);
    };
    // Between the rows' buttons, on the left of a card.
    drag(900, 1500);
    // Dragging up by 1500 - 900 = 600 moves the list up by the same 600, one to one.
    EXPECT_FLOAT_EQ(list->anchoredPosition.y, top + 600);
    drag(1500, 300); // a pull down longer than the way back stops at the top
    EXPECT_FLOAT_EQ(list->anchoredPosition.y, top);
    // Twenty drags of 1400 add up to 28000, more than the list can scroll, so it must come to rest
    // at its lower end.
    for (int i = 0; i < 20; ++i)
        drag(300, 1700);
    const float bottom = list->anchoredPosition.y;
    EXPECT_GT(bottom, top + 4000);
    // World y grows upwards, so y is the row's lower edge, and 0 or more keeps it above the bottom
    // of the screen.
    const float lastRowBottom = Rows().back()->rectTransform()->WorldRect().y;
    EXPECT_GE(lastRowBottom, 0) << "the last row is on the screen";
    drag(300, 1700);
    EXPECT_FLOAT_EQ(list->anchoredPosition.y, bottom);
}

TEST_F(SlotListTest, AJoinThatCannotBeSentEndsTheWait) {
    Script("/api/v1/auth/getSlotes", TWO_SLOTS);
    OpenSlots(false);
    // A link that is not open, and the backend's address leads to no game server.
    online::EnsureSocketManager(*eng);
    ASSERT_TRUE(Pump([&] { return Rows().size() == 2; }));
    Tap(Join(0));
    // The failure comes only after some time, so the test steps for up to 15 s instead of
    // expecting it at the tap.
    ASSERT_TRUE(StepUntil([&] { return Logged("[SlotScreen] JoinGame failed to send!"); }, 15));
    eng->StepFrames(1);
    EXPECT_EQ(ErrorText(), "Join failed. Check connection.");
    EXPECT_EQ(JoinLabel(0), "JOIN NOW");
    // The waiting id has to be cleared here as well, or every later join would be refused as a
    // second wait.
    EXPECT_TRUE(SlotScreen::activeWaitingSlotId.empty());
}

} // namespace
