// The end of a match: the result table ranked by score with ties in colour order, the local
// player's rank and prize (a pawn on its win square counts its bonus), the Mania verdict by the
// same scores, the card's headline (a win reads as a win, a loss as a loss), the
// 10-second countdown before the way out, the way out to "PelmoHome" and back to a board, and
// a second end-of-match call that changes nothing.
#include "board_fixture.h"
#include "case_name.h"
#include "recording_link.h"

#include "engine/core/rect_transform.h"
#include "engine/io/prefs.h"
#include "match_screen/match_result.h"
#include "match_screen/ui_manager.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

using ruvi_test::BoardTest;

// Shared steps for ending a match and reading its card. A test sets the static GameManager values
// first, then starts the match, places pawns to make the scores, and ends it with EndNow or a
// direct call on the UI manager. Objects are looked up by scene path on each call, so the helpers
// keep no pointers across a scene change.
class MatchEnd : public BoardTest {
public:
    // The link is a member of the fixture while IMatchLink holds its address, so it is taken out
    // before the board is torn down and before the member dies. This also runs for tests that
    // never installed it.
    void TearDown() override {
        IMatchLink::Uninstall(&link);
        BoardTest::TearDown();
    }
    // A room of the game server against people, the device "me" on seat 0: what pays is a
    // match the server referees; the device's own bots play for nothing.
    void AgainstPeople(int players) {
        GameManager::playingWithBots = false;
        // Set before the loop below asks SeatInPlay. Two players sit on seats 0 and 2, not 0 and
        // 1, while three sit on 0, 1 and 2.
        GameManager::GameType = players;
        static const char* IDS[] = {"me", "p1", "p2", "p3"};
        // Both lists are refilled with four empty strings first, so a seat out of play stays empty
        // and no name survives from an earlier match in these static lists.
        GameManager::playerIds.assign(4, "");
        GameManager::playerNames.assign(4, "");
        for (int seat = 0; seat < 4; ++seat)
            if (GameManager::SeatInPlay(seat))
                GameManager::playerIds[seat] = GameManager::playerNames[seat] = IDS[seat];
        IMatchLink::Install(&link);
    }
    ruvi_test::RecordingLink link;
    UIManager& ui() { return *UIManager::uiManager; }
    // A missing object or a missing text component gives a marker holding the path, so a
    // comparison fails with a readable message instead of a null access. The text is read whether
    // or not the label is showing; use Active to test visibility.
    std::string Text(const char* path) {
        engine::SceneObject* o = Find(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "<missing " + std::string(path) + ">";
    }
    // Looks at the whole chain of parents, so an active object under a hidden panel counts as
    // hidden. A path that is not found also reads as inactive.
    bool Active(const char* path) {
        engine::SceneObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    // Ends the match by the normal call and lets 1.1 seconds pass, which puts the card up. That
    // time counts against the countdown, so right after this call the line reads 9 seconds, and
    // the waits in the tests below are chosen with it in mind.
    void EndNow() {
        ui().GameOver("");
        eng->Step(1.1);
    }
};

struct RankCase {
    const char* name;
    int players;
    std::array<int, 4> steps; // per seat; seats not in play are ignored
    // Its length is also the number of rows the table must show, so it has to match the player
    // count.
    std::vector<int> order;   // seats from rank 1 down
    const char* localRank;
    const char* caption;
    // The prize of the local player's rank on a win, but the entry fee on a loss.
    const char* amount;
};
RUVI_CASE_PRINTS_NAME(RankCase)

class Ranking : public MatchEnd, public ::testing::WithParamInterface<RankCase> {};

// Each score comes from one pawn's steps. With {20, 0, 40, 0} and two players, seat 2 leads seat 0
// by 40 to 20; seat 0 takes the second prize of 4, so the caption is still a win. With {10, 30,
// 30, 0} seats 1 and 2 tie and the lower seat goes first, while seat 0 comes third, wins 0 and is
// shown the fee of 5.
TEST_P(Ranking, RanksTheColoursByScoreAndShowsTheLocalPlayersRankAndPrize) {
    const RankCase& c = GetParam();
    AgainstPeople(c.players);
    // Indexed by rank, from first place down, not by seat.
    GameManager::DistributedPrize = {10, 4, 0, 0};
    engine::Prefs::SetFloat("selectedEntryFee", 5);
    StartMatch();
    // A seat with 0 steps is not placed at all: its pawns stay as StartMatch left them and it
    // scores 0, which is how the four-way tie comes about.
    for (int seat = 0; seat < 4; ++seat)
        if (GameManager::SeatInPlay(seat) && c.steps[static_cast<size_t>(seat)] > 0)
            Place(seat, 0, c.steps[static_cast<size_t>(seat)]);
    EndNow();
    ASSERT_TRUE(ui().GameOverPanel->activeSelf());
    // Stops the test on a wrong length, because the loop below indexes playerData up to the
    // expected size.
    ASSERT_EQ(ui().playerData.size(), c.order.size());
    const char* rows = c.players == 2 ? "Canvas/GameOverPanel/Card/TwoPlayerPanel/Row"
                                      : "Canvas/GameOverPanel/Card/FourPlayerPanel/Row";
    // By rank, matching DistributedPrize. The rows show a plain 0 for a place that pays nothing;
    // the fee appears in the local player's own block, not here.
    static const char* PRIZES[] = {"\u20B9"
                                   "10",
                                   "\u20B9"
                                   "4",
                                   "\u20B9"
                                   "0",
                                   "\u20B9"
                                   "0"};
    for (size_t i = 0; i < c.order.size(); ++i) {
        EXPECT_EQ(ui().playerData[i].at("index"), c.order[i]) << "rank " << i + 1;
        const std::string row = rows + std::to_string(i);
        EXPECT_EQ(Text((row + "/Name").c_str()), gm().SeatName(c.order[i]));
        EXPECT_EQ(Text((row + "/Prize").c_str()), PRIZES[i]);
    }
    // Only the seats that played have a row.
    engine::SceneObject* panel = c.players == 2 ? ui().twoPlayerPanel.get() : ui().fourPlayerPanel.get();
    // Relies on the panel's children being its rows in rank order. With three players the
    // four-seat panel is used, so rows 0 to 2 show and row 3 must be hidden.
    for (size_t i = 0; i < panel->ChildCount(); ++i)
        EXPECT_EQ(panel->GetChild(i)->activeSelf(), i < c.order.size()) << "row " << i;
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Rank"), c.localRank);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Result"), c.caption);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Amount"), c.amount);
    // A three-player match is handed off as "4", following the panel it uses.
    EXPECT_EQ(ui().dataToSendToAndroid.players, c.players == 2 ? "2" : "4");
}

INSTANTIATE_TEST_SUITE_P(Seats, Ranking,
                         ::testing::Values(RankCase{"TwoPlayers",
                                                    2,
                                                    {20, 0, 40, 0},
                                                    {2, 0},
                                                    "Rank 2",
                                                    "You Won ",
                                                    "\u20B9"
                                                    "4"},
                                           RankCase{"ThreePlayers",
                                                    3,
                                                    {10, 30, 30, 0},
                                                    {1, 2, 0},
                                                    "Rank 3",
                                                    "You Lost ",
                                                    "\u20B9"
                                                    "5"},
                                           RankCase{"FourTiedInColourOrder",
                                                    4,
                                                    {0, 0, 0, 0},
                                                    {0, 1, 2, 3},
                                                    "Rank 1",
                                                    "You Won ",
                                                    "\u20B9"
                                                    "10"}),
                         CaseName{});

// PayoutAt takes a place counted from 0 and the entry fee. When no place pays, first place alone
// decides the win; once some place pays, the prize does. At the paid table, place 0 wins 10, and
// place 1 has a prize of 0, so it is lost and shows the fee of 5.
TEST(MatchPayout, FirstPlaceAtATableThatPaysNobodyIsStillAWin) {
    const std::vector<match_rules::Ranked> ranking{{2, 40}, {0, 20}};
    const MatchResult free(ranking, {0, 0, 0, 0});
    EXPECT_TRUE(free.PayoutAt(0, 0).won);
    EXPECT_FALSE(free.PayoutAt(1, 0).won);
    // A paid table: only the places that pay are wins, and a loss shows the fee.
    const MatchResult paid(ranking, {10, 0, 0, 0});
    EXPECT_TRUE(paid.PayoutAt(0, 5).won);
    const Payout lost = paid.PayoutAt(1, 5);
    EXPECT_FALSE(lost.won);
    EXPECT_EQ(lost.shownAmount, 5);
}

// The crown and the prize vary separately: second place with a prize collects without a crown, and
// first place at a table that pays nobody has the crown with nothing to collect.
struct OutcomeCase {
    const char* name;
    bool online;
    bool bots; // practice against the device's bots: nothing is paid or shown
    int players;
    std::array<int, 4> steps; // per seat
    std::array<float, 4> prizes;
    const char* title; // offline: the leader's name comes before " wins!"
    bool crown;
    bool collect; // a prize to collect
};
RUVI_CASE_PRINTS_NAME(OutcomeCase)

class Outcome : public MatchEnd, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcome, TheCardSaysWhoWonAndOffersOnlyWhatThereIs) {
    const OutcomeCase& c = GetParam();
    GameManager::GameType = c.players;
    // A practice case skips this and sets neither mode flag itself, so it depends on the online
    // and bot flags the fixture starts with. The player count is set above because this call does
    // not happen for practice or offline cases.
    if (c.online && !c.bots) AgainstPeople(c.players);
    GameManager::DistributedPrize = c.prizes;
    engine::Prefs::SetFloat("selectedEntryFee", 5);
    if (!c.online) {
        GameManager::onlineMultiPlay = false;
        GameManager::playingWithBots = false;
    }
    StartMatch();
    for (int seat = 0; seat < 4; ++seat)
        if (GameManager::SeatInPlay(seat) && c.steps[static_cast<size_t>(seat)] > 0)
            Place(seat, 0, c.steps[static_cast<size_t>(seat)]);
    EndNow();
    ASSERT_TRUE(ui().GameOverPanel->activeSelf());
    // The offline title is built from whoever leads the table, so it checks the name against the
    // ranking: in the three-player case seat 1 leads with 40 steps.
    const std::string title =
        c.online ? c.title : gm().SeatName(ui().playerData.front().at("index")) + c.title;
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/Banner/Title"), title);
    EXPECT_EQ(Active("Canvas/GameOverPanel/Card/Crown"), c.crown);
    EXPECT_EQ(Active("Canvas/GameOverPanel/Card/CollectRewardButton"), c.collect);
    EXPECT_TRUE(Active("Canvas/GameOverPanel/Card/ExitButton"));
    EXPECT_TRUE(Active("Canvas/GameOverPanel/Card/RestartButton"));
    // From the card's first frame, EXIT stands beside COLLECT, or alone in the middle.
    EXPECT_EQ(Find("Canvas/GameOverPanel/Card/ExitButton")->rectTransform()->anchoredPosition.x,
              c.collect ? 200.0f : 0.0f);
    // The first of a match that pays nobody has won nothing to collect, but has not lost.
    const bool lostOnline = c.online && !c.collect && !c.crown;
    // Practice shows no amount anywhere, the rows included.
    if (c.bots) {
        // The practice cases set prizes of 10 and 4 and a fee of 5, so an amount that slipped
        // through would have something to show.
        for (engine::Text* t : Find("Canvas/GameOverPanel")->GetComponentsInChildren<engine::Text>()) {
            EXPECT_EQ(t->text.find("\u20B9"), std::string::npos) << t->gameObject().Path();
        }
    }
    // The losing banner needs an online match with neither crown nor prize. Second place with a
    // prize keeps the other banner, and so does an offline result.
    EXPECT_EQ(ui().banner->sprite == ui().loseBanner, lostOnline);
    if (c.online && c.crown) {
        EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Result"), "You Won ");
    }

    // One countdown line, the one that fits, and no amount shown twice.
    eng->Step(1.0);
    std::vector<std::string> lines;
    std::map<std::string, int> amounts;
    engine::SceneObject* card = Find("Canvas/GameOverPanel/Card");
    for (engine::Text* t : card->GetComponentsInChildren<engine::Text>()) {
        if (t->text.rfind("Collect your reward in", 0) == 0 || t->text.rfind("Continue in", 0) == 0)
            lines.push_back(t->text);
        // Table rows are left out of the count because a row's prize can rightly equal the local
        // player's amount: the first of four has 10 in both places.
        const bool inRows = t->gameObject().IsChildOf(ui().twoPlayerPanel.get()) ||
                            t->gameObject().IsChildOf(ui().fourPlayerPanel.get());
        if (!inRows && t->text.rfind("\u20B9", 0) == 0) ++amounts[t->text];
    }
    // EndNow's 1.1 seconds and the 1.0 above make 2.1 seconds, so the count from 10 has reached 8.
    EXPECT_EQ(lines, (std::vector<std::string>{c.collect ? "Collect your reward in 8 seconds"
                                                         : "Continue in 8 seconds"}));
    for (const auto& [amount, shown] : amounts)
        EXPECT_EQ(shown, 1) << amount;

    // The result is readable and reachable at once: "Processing..." covers none of it.
    engine::SceneObject* exit = Find("Canvas/GameOverPanel/Card/ExitButton");
    const engine::Rect cardRect = card->rectTransform()->WorldRect();
    int notes = 0;
    for (const auto& child : Find("Canvas")->Children()) {
        // Matched by prefix, so a panel whose name carries a suffix is counted too; inactive ones
        // are skipped.
        if (child->name.rfind("ProcessingPanel", 0) != 0 || !child->activeSelf()) continue;
        ++notes;
        const engine::Rect r = child->rectTransform()->WorldRect();
        // The note must lie wholly above or below the card. Shared edges are allowed, but standing
        // beside it at the same height is not.
        EXPECT_TRUE(r.y + r.h <= cardRect.y || r.y >= cardRect.y + cardRect.h) << "over the card";
    }
    // Practice counts as online here and shows the note as well, although nothing is paid.
    EXPECT_EQ(notes, c.online ? 1 : 0) << "the hand-off shows its note online only";
    const engine::SceneObject* hit = eng->RaycastAt(exit->rectTransform()->WorldRect().Center());
    ASSERT_NE(hit, nullptr);
    // A button's label may take the ray before the button does, so a hit on a child of the button
    // also proves that nothing covers it.
    EXPECT_TRUE(hit == exit || hit->IsChildOf(exit)) << hit->Path();
}

INSTANTIATE_TEST_SUITE_P(
    Results, Outcome,
    ::testing::Values(
        OutcomeCase{"FirstOfFour", true, false, 4, {30, 10, 0, 0}, {10, 4, 0, 0}, "You won!", true, true},
        OutcomeCase{
            "SecondWithAPrize", true, false, 4, {20, 30, 0, 0}, {10, 4, 0, 0}, "2nd place", false, true},
        OutcomeCase{"LastOfFour", true, false, 4, {0, 30, 20, 10}, {10, 4, 0, 0}, "You lost", false, false},
        OutcomeCase{"BehindInTwo", true, false, 2, {10, 0, 30, 0}, {10, 0, 0, 0}, "You lost", false, false},
        OutcomeCase{
            "FirstOfANoPrizeMatch", true, false, 2, {30, 0, 10, 0}, {0, 0, 0, 0}, "You won!", true, false},
        OutcomeCase{"FirstInPractice", true, true, 4, {30, 10, 0, 0}, {10, 4, 0, 0}, "You won!", true, false},
        OutcomeCase{
            "LastInPractice", true, true, 4, {0, 30, 20, 10}, {10, 4, 0, 0}, "You lost", false, false},
        OutcomeCase{
            "ThreeOnOneDevice", false, false, 3, {10, 40, 20, 0}, {0, 0, 0, 0}, " wins!", true, false}),
    CaseName{});

TEST_F(MatchEnd, APawnOnItsWinSquareCountsFiftyMoreInTheShownTable) {
    AgainstPeople(2);
    GameManager::DistributedPrize = {10, 0, 0, 0};
    StartMatch();
    Place(0, 0, 57); // on the win square
    Place(2, 0, 56); // red's 96 steps beat the 57 steps, not the 57 steps and the win bonus
    Place(2, 1, 40);
    EndNow();
    const char* rows = "Canvas/GameOverPanel/Card/TwoPlayerPanel/Row";
    EXPECT_EQ(Text((rows + std::string("0/Name")).c_str()), gm().SeatName(0));
    // 57 steps and the bonus of 50 make 107, against 56 + 40 = 96 for the other seat. Without the
    // bonus the order would turn round, so the row order and the rank below depend on it too.
    EXPECT_EQ(Text((rows + std::string("0/Score")).c_str()), "107");
    EXPECT_EQ(Text((rows + std::string("1/Score")).c_str()), "96");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Rank"), "Rank 1");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Score"), "Score 107");
    EXPECT_EQ(ui().wonAmount, 10.0f);
    EXPECT_NE(ui().lastHandOff.find("\"score\":\"107\""), std::string::npos) << ui().lastHandOff;
}

struct ManiaCase {
    const char* name;
    int localSteps, opponentSteps;
    const char* localLabel; // what the seat panels say: the opposite of the scores
    const char* opponentLabel;
    const char* verdict;
    // A draw still needs a first row: at 25 to 25 the tie goes to seat 0, as in the other modes.
    int first; // the seat ranked first
};
RUVI_CASE_PRINTS_NAME(ManiaCase)

class ManiaEnd : public MatchEnd, public ::testing::WithParamInterface<ManiaCase> {};

TEST_P(ManiaEnd, TheVerdictAndTheTableComeFromTheScoresNotFromTheSeatLabels) {
    const ManiaCase& c = GetParam();
    GameManager::ApplyModeString("mania");
    GameManager::GameType = 2;
    StartMatch();
    Place(0, 0, c.localSteps);
    Place(2, 0, c.opponentSteps);
    // Written after the pawns are placed, so these misleading texts are what the labels hold when
    // the match ends. In the "Ahead" case the labels say 0 to 999 while the board says 30 to 20.
    gm().ScoreLabel(0)->text = c.localLabel;
    gm().ScoreLabel(2)->text = c.opponentLabel;
    // No time is stepped after this call, so the panel and the table have to be ready when it
    // returns.
    ui().ManiaGameOverByScore();
    EXPECT_TRUE(Logged("Mania Game Over! Player Score: " + std::to_string(c.localSteps) +
                       ", Best Opponent Score: " + std::to_string(c.opponentSteps)));
    EXPECT_TRUE(Logged(c.verdict));
    ASSERT_TRUE(ui().GameOverPanel->activeSelf());
    EXPECT_EQ(ui().playerData.front().at("index"), c.first);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/TwoPlayerPanel/Row0/Score"),
              std::to_string(std::max(c.localSteps, c.opponentSteps)));
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, ManiaEnd,
    ::testing::Values(ManiaCase{"Ahead", 30, 20, "0", "999", "Player WINS by score!", 0},
                      ManiaCase{"Level", 25, 25, "5", "999", "DRAW! Scores are equal.", 0},
                      ManiaCase{"Behind", 10, 40, "999", "0", "Player LOSES by score.", 2}),
    CaseName{});

// Online Mania: the player whose moves ran out sees the board's own count at once; the server's
// standing, when its "win" comes, replaces it, rows, rank block and headline alike.
TEST_F(MatchEnd, TheServersStandingReplacesAManiaResultShownBeforeIt) {
    GameManager::ApplyModeString("mania");
    AgainstPeople(2);
    GameManager::DistributedPrize = {10, 0, 0, 0};
    engine::Prefs::SetFloat("selectedEntryFee", 5);
    StartMatch();
    Place(0, 0, 30);
    Place(2, 0, 10);
    ui().ManiaGameOverByScore();
    // Pins down the first result as a win worth 10. Without this the checks after the server's
    // standing could not show that anything was replaced.
    ASSERT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Rank"), "Rank 1");
    ASSERT_EQ(ui().wonAmount, 10.0f);
    ServerStanding standing;
    standing.order = {2, 0};
    // Indexed by seat, unlike DistributedPrize: the 10 belongs to seat 2, which the order puts in
    // row 0.
    standing.prizes = std::array<float, 4>{0, 0, 10, 0};
    ui().SetServerStanding(standing);
    EXPECT_EQ(ui().playerData.front().at("index"), 2);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/TwoPlayerPanel/Row0/Name"), gm().SeatName(2));
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/TwoPlayerPanel/Row0/Prize"), "\u20B9"
                                                                           "10");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Rank"), "Rank 2");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Result"), "You Lost ");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Amount"), "\u20B9"
                                                               "5");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/Banner/Title"), "You lost");
    // The amount won has to fall back from 10 as well as the texts, or the card would say lost
    // while the old prize was still held.
    EXPECT_EQ(ui().wonAmount, 0.0f);
    EXPECT_FALSE(Active("Canvas/GameOverPanel/Card/CollectRewardButton"));
}

TEST_F(MatchEnd, ConfettiFallsOnlyWhenTheCardSaysTheLocalPlayerWon) {
    struct Case {
        const char* name;
        int home;        // the seat whose pawn reaches the win square
        int redCaptures; // red's score from captures
        const char* title;
        bool confetti;
    };
    // In the second case the local pawn is home with 57 + 50 = 107, but red has 20 steps and 120
    // from captures, 140 in all. Reaching the win square first ends the match without deciding who
    // won it. In the third case red has just the 20.
    for (const Case& c : {Case{"red home first", 2, 0, "You lost", false},
                          Case{"home first but behind on score", 0, 120, "You lost", false},
                          Case{"home first and ahead", 0, 0, "You won!", true}}) {
        // All the cases run inside one test, with no SetUp between them, so the static settings
        // are cleared and set again before each new match.
        GameManager::ResetSettings();
        GameManager::onlineMultiPlay = true;
        GameManager::playingWithBots = true;
        GameManager::ApplyModeString("onetoken");
        GameManager::GameType = 2;
        GameManager::DistributedPrize = {2, 0, 0, 0};
        StartMatch();
        Place(c.home == 0 ? 2 : 0, 0, 20);
        // Must follow StartMatch, since it writes into the state of the match now on the board.
        gm().state.killedScore[2][0] = c.redCaptures;
        // The pawn stands on the win square and the board checks for a winner.
        Place(c.home, 0, 57);
        // The winner check ends the match itself, so EndNow is not used; the step after it gives
        // the card the same 1.1 seconds.
        ASSERT_TRUE(gm().checkWinner({Pawn(c.home, 0)})) << c.name;
        eng->Step(1.1);
        ASSERT_TRUE(ui().GameOverPanel->activeSelf()) << c.name;
        EXPECT_EQ(Text("Canvas/GameOverPanel/Card/Banner/Title"), c.title) << c.name;
        EXPECT_EQ(gm().confettiAtWin->gameObject().activeSelf(), c.confetti) << c.name;
        EXPECT_EQ(Active("Canvas/GameOverPanel/Card/Crown"), c.confetti) << c.name;
    }
}

// Practice against the device's bots: the result is the player's real rank, and the link hears
// nothing of it.
TEST_F(MatchEnd, APracticeResultIsTheLocalPlayersRealRankAndIsSentNowhere) {
    // The link is open and listening, so an empty event list means that nothing was sent, not that
    // there was nowhere to send it. AgainstPeople is avoided because it would turn the bots off.
    link.open = true;
    IMatchLink::Install(&link);
    StartMatch();
    Place(2, 0, 30); // red ahead while the local player holds the turn
    ASSERT_EQ(gm().currentTurnIndex, 0);
    EndNow();
    EXPECT_TRUE(Logged("GameOver: Practice against the device's bots: no fee, no prize, nothing sent."));
    EXPECT_EQ(ui().playerData.front().at("index"), 2);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/Banner/Title"), "You lost");
    // The streamed message is evaluated only when the check fails, which is when the list has a
    // first element, so front() is not called on an empty list.
    EXPECT_TRUE(link.events.empty()) << link.events.front();
}

TEST_F(MatchEnd, TheWayOutOpensAfterTenSecondsAndLeadsHomeAndBackToABoard) {
    StartMatch();
    EndNow();
    engine::SceneObject* exit = Find("Canvas/GameOverPanel/Card/ExitButton");
    // Tried while the countdown still runs: the tap must leave the scene unchanged.
    TapObject(*exit);
    eng->StepFrames(2);
    EXPECT_EQ(eng->ActiveSceneName(), "OnlineGameScene") << "not before the countdown ends";
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/CollectTimer"), "Collect your reward in 9 seconds");
    // Together with EndNow this is just over 10 seconds. The line rests on 0 for one more second,
    // so the buttons come alive after about 11 seconds, not 10.
    eng->Step(9.0);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/CollectTimer"), "Collect your reward in 0 seconds");
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/ContinueTimer"), "Continue in 0 seconds");
    eng->Step(1.0);
    EXPECT_TRUE(Logged("[UIManager] Countdown finished. Re-enabling buttons and assigning listeners."));
    EXPECT_FALSE(Find("Canvas/GameOverPanel/Card/CollectTimer")->activeSelf());
    // Two taps in one frame leave once.
    const engine::Vec2 at = exit->rectTransform()->WorldRect().Center();
    eng->Tap(at);
    eng->Tap(at);
    eng->StepFrames(2);
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome");
    EXPECT_TRUE(Logged("[UIManager] CollectRewards clicked. Method invoked."));
    EXPECT_TRUE(Logged("UIManager: QuitGame called. Online: True"));
    TapObject(*Find("HomeCanvas/HomePanel/PracticeButton"));
    eng->StepFrames(2);
    EXPECT_EQ(eng->ActiveSceneName(), "OnlineGameScene");
    // gameEnd is static and outlives the scene, so the new board has to start with it cleared.
    EXPECT_FALSE(GameManager::gameEnd);
    eng->Step(5.1);
    EXPECT_TRUE(gm().hasStarted) << "another match starts";
}

TEST_F(MatchEnd, PlayAgainRestartsTheBoardWithTheSameSettings) {
    GameManager::GameType = 2;
    StartMatch();
    EndNow();
    engine::SceneObject* again = Find("Canvas/GameOverPanel/Card/RestartButton");
    EXPECT_FALSE(again->GetComponent<engine::Button>()->interactable);
    // With EndNow's 1.1 seconds this makes 11.1, just past the second in which the line reads 0. A
    // shorter wait would tap a button that is still disabled.
    eng->Step(10.0);
    TapObject(*again);
    eng->StepFrames(1);
    EXPECT_EQ(eng->ActiveSceneName(), "GameScene");
    EXPECT_FALSE(GameManager::gameEnd);
    eng->Step(5.1);
    EXPECT_TRUE(gm().hasStarted);
    // Seat 1 is out of play with two players, so its hidden holder shows that the player count
    // survived the reload.
    EXPECT_FALSE(Find("Canvas/PlayerHolder/Player1")->activeSelf()) << "still two seats";
    EXPECT_TRUE(Die(0)->canDiceRoll);
}

TEST_F(MatchEnd, WhenTheOpponentLeavesTheLocalPlayerRanksFirstAndMayLeaveAtOnce) {
    AgainstPeople(2);
    GameManager::DistributedPrize = {8, 0, 0, 0};
    StartMatch();
    // On scores alone the local player would come second, 0 to 30, and get no prize. Leaving
    // overrides the score, and the first prize of 8 follows the new rank.
    Place(2, 0, 30); // the opponent was ahead
    ui().InstantGameOver("Opponent left the game");
    eng->StepFrames(1);
    EXPECT_TRUE(Logged("[UIManager] InstantGameOver called: Opponent left the game"));
    EXPECT_TRUE(Logged("[FORFEIT] Prioritized current player me to Rank 1 due to opponent leave."));
    EXPECT_EQ(ui().playerData.front().at("index"), 0);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Rank"), "Rank 1");
    EXPECT_EQ(ui().wonAmount, 8.0f);
    EXPECT_NE(ui().lastHandOff.find("\"status\":\"win\""), std::string::npos) << ui().lastHandOff;
    // Checked after a single frame, with no countdown waited out, unlike a normal end.
    EXPECT_TRUE(Find("Canvas/GameOverPanel/Card/ExitButton")->GetComponent<engine::Button>()->interactable);
    eng->Step(1.5);
    EXPECT_FALSE(Find("Canvas/GameOverPanel/Card/CollectTimer")->activeSelf()) << "the countdown runs unseen";
}

TEST_F(MatchEnd, ASecondEndOfMatchCallIsIgnoredAndTheFirstResultStays) {
    StartMatch();
    Place(0, 0, 12);
    EndNow();
    // A copy, not a reference, so it keeps the first table for the comparison after the later
    // calls.
    const auto first = ui().playerData;
    const std::string rank = Text("Canvas/GameOverPanel/Card/MyRank/Rank");
    // Puts red ahead, 40 to 12, so a second ranking would swap the rows and could not go
    // unnoticed. Both ways of ending a match are then tried.
    Place(2, 0, 40);
    ui().InstantGameOver("Opponent left");
    ui().GameOver("");
    eng->Step(1.5);
    EXPECT_TRUE(Logged("[UIManager] InstantGameOver ignored: this match has already ended."));
    EXPECT_TRUE(Logged("[UIManager] GameOver ignored: this match has already ended."));
    EXPECT_EQ(ui().playerData, first);
    EXPECT_EQ(Text("Canvas/GameOverPanel/Card/MyRank/Rank"), rank);
    EXPECT_FALSE(ui().wonByLeave);
}

TEST_F(MatchEnd, OfflineTheResultListsTheContestantsOnly) {
    GameManager::onlineMultiPlay = false;
    GameManager::GameType = 2;
    StartMatch();
    EndNow();
    EXPECT_TRUE(ui().contestantsPlayerHolder->activeSelf());
    EXPECT_FALSE(ui().twoPlayerPanel->activeSelf());
    EXPECT_FALSE(ui().myRank->activeSelf());
    EXPECT_TRUE(ui().lastHandOff.empty()) << "no hand-off offline";
}

} // namespace

namespace {

// The result card's buttons and lines stand inside the card, clear of its frame, whichever of
// them show.
TEST_F(MatchEnd, EverythingOnTheResultCardStaysInsideItsFrame) {
    StartMatch();
    EndNow();
    // Long enough for the countdown to finish, so the card is measured in its settled state, after
    // the timer lines have gone.
    eng->Step(11);
    const engine::SceneObject* card = Find("Canvas/GameOverPanel/Card");
    ASSERT_NE(card, nullptr);
    const engine::Rect frame = card->rectTransform()->WorldRect();
    constexpr float MARGIN = 36; // the gold frame (24 units) and some air
    int checked = 0;
    for (const auto& child : card->Children()) {
        if (!child->activeSelf() || !child->rectTransform()) continue;
        const engine::Rect r = child->rectTransform()->WorldRect();
        EXPECT_GE(r.x, frame.x + MARGIN) << child->name;
        EXPECT_GE(r.y, frame.y + MARGIN) << child->name;
        EXPECT_LE(r.x + r.w, frame.x + frame.w - MARGIN) << child->name;
        EXPECT_LE(r.y + r.h, frame.y + frame.h - MARGIN) << child->name;
        ++checked;
    }
    // Guards against a pass in which nearly all the children were skipped and little was measured.
    EXPECT_GE(checked, 4);
}

} // namespace
