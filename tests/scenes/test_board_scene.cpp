// The board scenes provide every object the board and the match screen look for, under the
// names and in the child order they expect.
#include "board_fixture.h"

#include "match_screen/sound_manager.h"
#include "match_screen/ui_manager.h"

namespace {

using ruvi_test::BoardTest;

class BoardScene : public BoardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BoardScene, HasTheObjectsTheBoardAndTheMatchScreenUse) {
    Load(GetParam());
    GameManager& g = gm();
    UIManager& ui = *UIManager::uiManager;
    EXPECT_EQ(eng->ActiveSceneName(), GetParam());

    // Homes with exactly four pawns each, by pawn index, of the seat's colour.
    for (int seat = 0; seat < 4; ++seat) {
        engine::SceneObject* home = g.ludoHomes[static_cast<size_t>(seat)].get();
        ASSERT_NE(home, nullptr);
        ASSERT_EQ(home->ChildCount(), 4u);
        for (int i = 0; i < 4; ++i) {
            PlayerPiece* p = home->GetChild(static_cast<size_t>(i))->GetComponent<PlayerPiece>();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p, Pawn(seat, i));
            EXPECT_EQ(p->PawnIndex(), i);
            EXPECT_EQ(p->myTurnIndex, seat);
            EXPECT_EQ(p->gameObject().GetChild(0)->name, "Marker");
            EXPECT_EQ(p->rollingDice.get(), Die(seat));
            EXPECT_EQ(Die(0)->playerPieces[static_cast<size_t>(seat * 4 + i)].get(), p);
        }
    }
    // The ring, numbered.
    ASSERT_EQ(g.pathObjectsParent->commonPoints.size(), 52u);
    for (int r = 0; r < 52; ++r) {
        EXPECT_EQ(g.pathObjectsParent->commonPoints[static_cast<size_t>(r)]->pathNum, r);
        EXPECT_EQ(g.pathObjectsParent->commonPoints[static_cast<size_t>(r)]->gameObject().tag, "PathPoint");
        EXPECT_EQ(g.pathObjectsParent->commonPoints[static_cast<size_t>(r)]->gameObject().GetChild(1)->name,
                  "Highlight");
    }
    // Seat panels: avatar, name, id and hearts in group 0, the score at child 1 of group 1.
    ASSERT_EQ(g.allPlayers.size(), 4u);
    ASSERT_EQ(ui.PlayerHolder->ChildCount(), 4u);
    for (int seat = 0; seat < 4; ++seat) {
        engine::SceneObject* panel = g.allPlayers[static_cast<size_t>(seat)].get();
        EXPECT_EQ(ui.PlayerHolder->GetChild(static_cast<size_t>(seat)), panel);
        engine::SceneObject* info = panel->GetChild(0);
        EXPECT_NE(info->GetChild(0)->GetComponent<engine::Image>(), nullptr);
        EXPECT_EQ(info->GetChild(1)->GetComponent<engine::Text>()->text, "Waiting...");
        EXPECT_NE(info->GetChild(2)->GetComponent<engine::Text>(), nullptr);
        EXPECT_EQ(info->GetChild(3)->ChildCount(), 3u) << "three lives";
        EXPECT_NE(panel->GetChild(1)->GetChild(1)->GetComponent<engine::Text>(), nullptr);
        EXPECT_NE(g.timerImage[static_cast<size_t>(seat)].get(), nullptr);
    }
    // Dice: a face holder with its own button, and the marker of the seat to roll.
    for (RollingDice* d :
         {g.rollingDice.get(), g.rollingDiceMultiPlay[0].get(), g.rollingDiceMultiPlay[3].get()}) {
        EXPECT_EQ(d->Child(0)->name, "Number");
        EXPECT_NE(d->HolderButton(), nullptr);
        EXPECT_EQ(d->Child(1)->name, "TurnMarker");
        EXPECT_NE(d->animator.get(), nullptr);
        EXPECT_EQ(d->diceQueueContainer.get(), g.maniaUI.get()) << "the shared Mania panel";
    }
    EXPECT_NE(g.handyAnimation.get(), nullptr);
    EXPECT_TRUE(g.confettiAtWin->HasState("confetti"));
    EXPECT_EQ(g._avatarSprites.size(), 6u);
    EXPECT_NE(g.maniaUI->Find("NextButton"), nullptr);
    EXPECT_NE(g.advancedDicePanel->Find("Content"), nullptr);
    // The match screen's references.
    EXPECT_EQ(ui._fillDuration, 5.0f);
    for (bool present :
         {bool(ui.dialogueMaker), bool(ui.prizePool), bool(ui.timerObject), bool(ui.countsObject),
          bool(ui._loadingPanel), bool(ui._fillImage), bool(ui.GameOverPanel), bool(ui.banner),
          bool(ui.twoPlayerPanel), bool(ui.fourPlayerPanel), bool(ui.contestantsPlayerHolder),
          bool(ui.myRank), bool(ui.SkipGameOverPanel), bool(ui.ComeBackOverPanel),
          bool(ui.WarningBackgroundPanel), bool(ui.processingLoadingPanel)})
        EXPECT_TRUE(present);
    EXPECT_EQ(ui.gameOverButtons.size(), 2u);
    EXPECT_EQ(ui.winBanner, ui.banner->sprite);
    EXPECT_NE(SoundManager::Instance(), nullptr);
    EXPECT_TRUE(SoundManager::Instance()->gameObject().IsPersistent());
}

INSTANTIATE_TEST_SUITE_P(ThreeScenes, BoardScene,
                         ::testing::Values("OnlineGameScene", "League", "GameScene"));

TEST_F(BoardTest, TheSeatColoursFollowTheBoardsMode) {
    struct Case {
        bool online;
        std::array<const char*, 4> tags;
    };
    for (const Case& c :
         {Case{true, {"Yellow", "Blue", "Red", "Green"}}, Case{false, {"Yellow", "Green", "Blue", "Red"}}}) {
        GameManager::onlineMultiPlay = c.online;
        Load();
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(Pawn(seat, 0)->gameObject().tag, c.tags[static_cast<size_t>(seat)]) << seat;
            EXPECT_EQ(gm().ludoHomes[static_cast<size_t>(seat)]->name,
                      std::string("Home") + c.tags[static_cast<size_t>(seat)]);
        }
        EXPECT_EQ(gm().rollingDice->gameObject().activeSelf(), !c.online) << "one shared die offline";
        EXPECT_EQ(gm().rollingDiceMultiPlay[0]->gameObject().activeSelf(), c.online);
    }
}

// Nothing on the screen covers what a player must be able to read: the computer and picking
// marks are drawn after everything else on their panel, and in Mania with a picking seat the
// queue panel and the picker stand apart, both on the screen and clear of the seat panels.
TEST_F(BoardTest, MarksAndBottomPanelsAreNeverCovered) {
    GameManager::ApplyModeString("mania");
    GameManager::isAdvancedDice = true;
    GameManager::playerAdvancedDice = {1, 0, 0, 0};
    StartMatch();
    eng->StepFrames(2);
    for (int seat = 0; seat < 4; ++seat) {
        const engine::SceneObject* info =
            Find(("Canvas/PlayerHolder/Player" + std::to_string(seat) + "/Info").c_str());
        ASSERT_NE(info, nullptr);
        const size_t n = info->ChildCount();
        EXPECT_EQ(info->GetChild(n - 2)->name, "BotBadge") << seat;
        EXPECT_EQ(info->GetChild(n - 1)->name, "ChoosesDiceBadge") << seat;
    }
    engine::SceneObject* mania = Find("Canvas/ManiaUI");
    engine::SceneObject* picker = Find("Canvas/DicePicker");
    ASSERT_TRUE(mania->activeInHierarchy());
    ASSERT_TRUE(picker->activeInHierarchy());
    const engine::Rect m = mania->rectTransform()->WorldRect();
    const engine::Rect p = picker->rectTransform()->WorldRect();
    const engine::Rect seat0 = Find("Canvas/PlayerHolder/Player0/Info")->rectTransform()->WorldRect();
    EXPECT_LE(m.y + m.h, p.y) << "the queue sits below the picker";
    EXPECT_LE(p.y + p.h, seat0.y) << "and both below the seat panels";
    EXPECT_GE(m.y, 0.0f) << "on the screen";
}

} // namespace
