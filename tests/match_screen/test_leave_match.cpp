// Leaving a match under way: the top bar's leave button and the back key ask first; LEAVE goes
// home the way the kind of match requires (online the leave message goes out before the
// deliberate close), STAY or a second back key carries on, and once the match is over the end
// panels are the way out.
#include "board_fixture.h"
#include "case_name.h"

#include "engine/core/rect_transform.h"
#include "match/match_link.h"
#include "match_screen/ui_manager.h"

#include <string>
#include <vector>

namespace {

using ruvi_test::BoardTest;

// Plays the game-server link's part and keeps what the board asked of it, in order.
struct RecordingLink : IMatchLink {
    // Holds event texts as they were sent, plus a fixed word for skipping, leaving and closing.
    // Pawn updates are not kept, so an empty list does not mean that no pawn was reported.
    std::vector<std::string> calls;
    // The link claims to be open, started and synced at all times, even after CloseSocket, which
    // merely notes the call.
    bool IsOpen() const override { return true; }
    std::string MySocketId() const override { return "me"; }
    bool HasGameStartData() const override { return true; }
    void ApplySyncData() override {}
    bool HasStartedSyncComplete() const override { return true; }
    void ForceSyncComplete() override {}
    void EmitEvent(const std::string& text) override { calls.push_back(text); }
    void EmitSkipTurn() override { calls.push_back("skip-turn"); }
    void EmitUpdatePawns(const std::string&, int, int, int, int, bool) override {}
    void EmitUpdateKillPawn(const std::string&, int, int, int) override {}
    void EmitLeaveGame() override { calls.push_back("leave-game"); }
    void CloseSocket() override { calls.push_back("close"); }
};

enum class Asked { ByLeaveButton, ByBackKey };

struct LeaveCase {
    const char* name;
    bool online;
    Asked asked;
};
RUVI_CASE_PRINTS_NAME(LeaveCase)

class LeaveMatch : public BoardTest, public ::testing::WithParamInterface<LeaveCase> {
public:
    void SetUp() override {
        // The fixture's own setup goes first, so the values set below are the ones the match
        // starts with.
        BoardTest::SetUp();
        GameManager::GameType = 2;
        if (GetParam().online) {
            IMatchLink::Install(&link);
        } else {
            GameManager::onlineMultiPlay = false;
            GameManager::playingWithBots = false;
        }
    }
    void TearDown() override {
        // Runs for the offline cases too, where nothing was installed. It comes before the fixture
        // is destroyed, so the installed pointer does not outlive the link member.
        IMatchLink::Uninstall(&link);
        BoardTest::TearDown();
    }
    engine::SceneObject* Question() const { return Find("Canvas/LeaveMatchPanel"); }
    // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop there as well.
    void Ask() {
        if (GetParam().asked == Asked::ByLeaveButton) {
            engine::SceneObject* button = Find("Canvas/TopBar/LeaveButton");
            ASSERT_NE(button, nullptr) << "no leave button on the top bar";
            TapObject(*button);
        } else {
            eng->PressBackKey();
            eng->StepFrames(1);
        }
    }
    RecordingLink link;
};

TEST_P(LeaveMatch, AsksFirstAndLeaveGoesHome) {
    StartMatch();
    // The panel has to exist from the start and be inactive; Find returns it in that state, so
    // null means missing, not hidden.
    ASSERT_NE(Question(), nullptr) << "nothing asks before leaving";
    ASSERT_FALSE(Question()->activeSelf());
    ASSERT_NO_FATAL_FAILURE(Ask());
    ASSERT_TRUE(Question()->activeSelf());
    EXPECT_EQ(Find("Canvas/LeaveMatchPanel/Card/Message")->GetComponent<engine::Text>()->text,
              "Leave the match? You will lose this game.");
    EXPECT_FALSE(GameManager::gameEnd) << "asking ends nothing";
    // Nothing clears the list before this point, so starting the match must not have sent anything
    // recorded either.
    EXPECT_TRUE(link.calls.empty());

    TapObject(*Find("Canvas/LeaveMatchPanel/Card/LeaveButton"));
    eng->StepFrames(1);
    EXPECT_EQ(eng->ActiveSceneName(), "PelmoHome");
    if (GetParam().online) {
        // Comparing the whole list fixes the count as well as the order: a second close or a stray
        // skip-turn fails too.
        EXPECT_EQ(link.calls, (std::vector<std::string>{"leave-game", "close"}));
        EXPECT_TRUE(Logged("[UIManager] leave-game event emitted (SpeciallyQuit) before disconnect."));
        EXPECT_TRUE(Logged("GameManager GameEnd == True"));
        EXPECT_TRUE(Logged("\"status\":\"leave\""));
    } else {
        EXPECT_TRUE(link.calls.empty()) << "offline there is no link to tell";
    }
    EXPECT_GE(Played("Sounds/click_sound"), 1);
}

TEST_P(LeaveMatch, StayOrASecondBackKeyCarriesOnWithTheMatch) {
    StartMatch();
    ASSERT_NE(Question(), nullptr) << "nothing asks before leaving";
    struct Cancel {
        const char* how;
        bool byBackKey;
    };
    // Both ways of cancelling run in the same match, so the second pass also shows that the
    // question can be opened again after STAY.
    for (const Cancel& c : {Cancel{"STAY", false}, Cancel{"back key", true}}) {
        ASSERT_NO_FATAL_FAILURE(Ask());
        ASSERT_TRUE(Question()->activeSelf()) << c.how;
        // The question covers the board: a tap on the die does not roll it.
        const int rollsBefore = Played("Sounds/DiceRollSound");
        TapDie(0);
        EXPECT_EQ(Played("Sounds/DiceRollSound"), rollsBefore) << c.how;
        if (c.byBackKey) {
            eng->PressBackKey();
            eng->StepFrames(1);
        } else {
            TapObject(*Find("Canvas/LeaveMatchPanel/Card/StayButton"));
        }
        EXPECT_FALSE(Question()->activeSelf()) << c.how;
        EXPECT_EQ(eng->ActiveSceneName(), "OnlineGameScene") << c.how;
        EXPECT_FALSE(GameManager::gameEnd) << c.how;
    }
    EXPECT_TRUE(link.calls.empty());
    // A real roll after both cancels shows that the die takes taps again and that seat 0 still has
    // its turn.
    Roll(0, 6);
    EXPECT_GT(Played("Sounds/DiceRollSound"), 0) << "the match goes on";
    EXPECT_EQ(Die(0)->numberGot, 6);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveMatch,
                         ::testing::Values(LeaveCase{"OnlineByLeaveButton", true, Asked::ByLeaveButton},
                                           LeaveCase{"OnlineByBackKey", true, Asked::ByBackKey},
                                           LeaveCase{"OfflineByLeaveButton", false, Asked::ByLeaveButton},
                                           LeaveCase{"OfflineByBackKey", false, Asked::ByBackKey}),
                         CaseName{});

// Takes no parameters and installs no link; these tests run with the match settings BoardTest
// provides.
class LeaveAtTheEdges : public BoardTest {
public:
    engine::SceneObject* Question() const { return Find("Canvas/LeaveMatchPanel"); }
};

TEST_F(LeaveAtTheEdges, WhileTheBoardLoadsTheQuestionStandsOverTheLoadingPanel) {
    // Load without StartMatch leaves the board behind its loading panel, which the next check
    // confirms before the key is pressed.
    Load();
    eng->StepFrames(1);
    ASSERT_TRUE(Find("Canvas/LoadingPanel")->activeSelf());
    eng->PressBackKey();
    eng->StepFrames(1);
    ASSERT_NE(Question(), nullptr) << "nothing asks before leaving";
    ASSERT_TRUE(Question()->activeSelf());
    engine::SceneObject* stay = Find("Canvas/LeaveMatchPanel/Card/StayButton");
    // An active panel could still be covered by the loading panel. The raycast asks what a finger
    // on the middle of STAY would really hit.
    const engine::SceneObject* hit = eng->RaycastAt(stay->rectTransform()->WorldRect().Center());
    ASSERT_NE(hit, nullptr);
    // The hit may be something inside the button, such as its label, and that counts as the
    // button.
    EXPECT_TRUE(hit == stay || hit->IsChildOf(stay)) << hit->Path();
}

TEST_F(LeaveAtTheEdges, OnceTheMatchIsOverTheEndPanelsAreTheWayOut) {
    StartMatch();
    ASSERT_NE(Question(), nullptr) << "nothing asks before leaving";
    eng->PressBackKey();
    eng->StepFrames(1);
    ASSERT_TRUE(Question()->activeSelf());
    // The match ends while the question is still open, so the question has to close without an
    // answer.
    UIManager::uiManager->GameOver("");
    eng->Step(1.1);
    EXPECT_TRUE(UIManager::uiManager->GameOverPanel->activeSelf());
    EXPECT_FALSE(Question()->activeSelf()) << "the question went with the match";
    // With the match over, the back key must neither bring the question back nor leave the scene.
    eng->PressBackKey();
    eng->StepFrames(1);
    EXPECT_FALSE(Question()->activeSelf()) << "nothing under way to leave";
    EXPECT_EQ(eng->ActiveSceneName(), "OnlineGameScene");
}

} // namespace
