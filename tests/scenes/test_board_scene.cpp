// The board scenes provide every object the board and the match screen look for, under the
// names and in the child order they expect.
#include "board_fixture.h"
#include "case_name.h"

#include "engine/render/font.h"
#include "engine/render/render.h"
#include "match_screen/sound_manager.h"
#include "match_screen/ui_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

INSTANTIATE_TEST_SUITE_P(ThreeScenes, BoardScene, ::testing::Values("OnlineGameScene", "League", "GameScene"),
                         [](const auto& info) { return std::string(info.param); });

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

// ---------------------------------------------------------------- what a player can read

// The smallest text a phone at arm's length still reads, on the 1080-wide canvas.
constexpr float SMALLEST_TEXT = 24;

void ForEachObject(engine::SceneObject* o, const std::function<void(engine::SceneObject&)>& fn) {
    fn(*o);
    for (const auto& child : o->Children())
        ForEachObject(child.get(), fn);
}

std::string PathOf(const engine::SceneObject& o) {
    std::string path = o.name;
    for (const engine::SceneObject* p = o.Parent(); p; p = p->Parent())
        path = p->name + "/" + path;
    return path;
}

// Where the ink of a label's laid-out line boxes is, in canvas units.
engine::Rect InkRect(const engine::Text& t) {
    const engine::TextLayout& l = t.Layout();
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const engine::TextPiece& p : l.pieces) {
        if (p.text.find_first_not_of(' ') == std::string::npos) continue;
        x0 = std::min(x0, p.position.x);
        x1 = std::max(x1, p.position.x + p.width);
        y1 = std::max(y1, p.position.y);
        y0 = std::min(y0, p.position.y - engine::Font::Height(l.fontSize));
    }
    const engine::Affine m = t.gameObject().LocalToWorld();
    const engine::Vec2 a = m.Apply({x0, y0}), b = m.Apply({x1, y1});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.x >= outer.x - 0.01f && inner.y >= outer.y - 0.01f &&
           inner.x + inner.w <= outer.x + outer.w + 0.01f && inner.y + inner.h <= outer.y + outer.h + 0.01f;
}

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f &&
           b.y < a.y + a.h - 0.5f;
}

struct MatchSetUp {
    const char* name;
    const char* mode;
    bool online, bots, pickingSeat;
};
RUVI_CASE_PRINTS_NAME(MatchSetUp)

class BoardText : public BoardTest, public ::testing::WithParamInterface<MatchSetUp> {};

// Every label of the board, shown or not yet shown, end panels included, is drawn at 24 units
// or more (shrinking to fit included), whatever its parents' scale.
TEST_P(BoardText, NoLabelIsSmallerThanAPhoneReads) {
    const MatchSetUp& c = GetParam();
    GameManager::onlineMultiPlay = c.online;
    GameManager::playingWithBots = c.bots;
    GameManager::ApplyModeString(c.mode);
    if (c.pickingSeat) {
        GameManager::isAdvancedDice = true;
        GameManager::playerAdvancedDice = {1, 0, 0, 0};
    }
    Load();
    eng->Step(5.05);
    int labels = 0;
    ForEachObject(Find("Canvas"), [&](engine::SceneObject& o) {
        const auto* t = o.GetComponent<engine::Text>();
        if (!t) return;
        ++labels;
        const float smallest = t->bestFit ? std::min(t->fontSize, t->minFontSize) : t->fontSize;
        EXPECT_GE(smallest * o.WorldScale().y, SMALLEST_TEXT - 0.01f)
            << PathOf(o) << " \"" << t->text << "\" size " << t->fontSize << " min " << t->minFontSize
            << " scale " << o.WorldScale().y;
    });
    EXPECT_GT(labels, 30);
}

INSTANTIATE_TEST_SUITE_P(Matches, BoardText,
                         ::testing::Values(MatchSetUp{"OnlineAgainstBots", "classic", true, true, false},
                                           MatchSetUp{"PassAndPlay", "classic", false, false, false},
                                           MatchSetUp{"Mania", "mania", true, true, false},
                                           MatchSetUp{"TimerOnePawnPicking", "timer,onetoken", true, true,
                                                      true},
                                           MatchSetUp{"ManiaPicking", "mania", true, true, true}),
                         CaseName{});

// Long names, ids and four-digit scores stay on their card, clear of each other, of the
// avatar and of the hearts, on the left-hand and the mirrored right-hand cards alike; a name
// that does not fit is cut with an ellipsis on the card while the label keeps it whole.
TEST_F(BoardTest, SeatCardsKeepLongNamesAndFourDigitScoresInside) {
    struct Case {
        const char* name;
        const char* score;
        bool cut;
    };
    const Case cases[] = {
        {"Ravi", "7", false},
        {"Imran Shaikh", "9999", false},
        {"\u0935\u093f\u0935\u093e\u0928 \u0936\u0930\u094d\u092e\u093e", "1250", false},
        {"Maximiliano Bartholomew Fitzgerald", "9999", true},
        {"\u0935\u093f\u0935\u093e\u0928 \u0936\u0930\u094d\u092e\u093e \u0930\u093e\u091c\u092a\u0942\u0924 "
         "\u091a\u094c\u0939\u093e\u0928",
         "8888", true},
    };
    GameManager::playingWithBots = false; // every card shows its id
    Load();
    eng->StepFrames(1);
    for (const Case& c : cases) {
        for (int seat = 0; seat < 4; ++seat) {
            SCOPED_TRACE(std::string(c.name) + " on seat " + std::to_string(seat));
            engine::SceneObject* info = gm().allPlayers[static_cast<size_t>(seat)]->GetChild(0);
            info->GetChild(1)->GetComponent<engine::Text>()->text = c.name;
            info->GetChild(2)->GetComponent<engine::Text>()->text = "ARL69L8OV";
            gm().ScoreLabel(seat)->text = c.score;
        }
        eng->StepFrames(1);
        for (int seat = 0; seat < 4; ++seat) {
            SCOPED_TRACE(std::string(c.name) + " on seat " + std::to_string(seat));
            engine::SceneObject* panel = gm().allPlayers[static_cast<size_t>(seat)].get();
            engine::SceneObject* info = panel->GetChild(0);
            engine::Rect card = info->rectTransform()->WorldRect();
            card = {card.x + 6, card.y + 6, card.w - 12, card.h - 12}; // inside the border
            const auto* name = info->GetChild(1)->GetComponent<engine::Text>();
            const auto* id = info->GetChild(2)->GetComponent<engine::Text>();
            const auto* caption = panel->GetChild(1)->GetChild(0)->GetComponent<engine::Text>();
            const auto* score = gm().ScoreLabel(seat);
            ASSERT_TRUE(panel->GetChild(1)->activeInHierarchy());
            ASSERT_TRUE(id->enabled());
            struct Part {
                const char* what;
                engine::Rect rect;
            };
            const std::vector<Part> parts{
                {"name", InkRect(*name)},
                {"id", InkRect(*id)},
                {"caption", InkRect(*caption)},
                {"score", InkRect(*score)},
                {"avatar", info->GetChild(0)->rectTransform()->WorldRect()},
                {"hearts", info->GetChild(3)->rectTransform()->WorldRect()},
            };
            for (size_t i = 0; i < parts.size(); ++i) {
                EXPECT_TRUE(Inside(parts[i].rect, card)) << parts[i].what;
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE(Overlap(parts[i].rect, parts[j].rect))
                        << parts[i].what << " on " << parts[j].what;
            }
            EXPECT_EQ(name->text, c.name) << "the game reads the name back from the label";
            const std::string shown = name->Layout().pieces.back().text;
            EXPECT_EQ(shown.size() >= 3 && shown.substr(shown.size() - 3) == "\u2026", c.cut) << shown;
            EXPECT_GE(score->Layout().fontSize, SMALLEST_TEXT);
            EXPECT_EQ(score->Layout().pieces.back().text, c.score) << "scores are never cut";
        }
    }
}

// A computer player's card shows BOT, not a made-up id; a person's card shows the id.
TEST_F(BoardTest, OnlyPeopleHaveTheirIdShown) {
    StartMatch();
    eng->StepFrames(2);
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(seat);
        engine::SceneObject* info = gm().allPlayers[static_cast<size_t>(seat)]->GetChild(0);
        const bool bot = info->Find("BotBadge")->activeSelf();
        EXPECT_EQ(bot, seat != 0);
        auto* id = info->GetChild(2)->GetComponent<engine::Text>();
        id->text = "ARL69L8OV";
        eng->StepFrames(1);
        EXPECT_EQ(id->text, "ARL69L8OV") << "the label keeps the id";
        EXPECT_EQ(id->enabled(), !bot);
    }
}

// An offered pawn carries an arrow that bounces over it, clear of the lifted pawn, and the
// arrow goes with the offer.
TEST_F(BoardTest, AnOfferedPawnHasABouncingArrowOverIt) {
    StartMatch();
    Roll(0, 6);
    PlayerPiece* pawn = Pawn(0, 0);
    ASSERT_TRUE(pawn->moveNow);
    engine::SceneObject* arrow = pawn->gameObject().GetChild(0)->Find("Arrow");
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(arrow->activeInHierarchy());
    float low = 1e9f, high = -1e9f;
    for (int frame = 0; frame < 40; ++frame) {
        eng->StepFrames(1);
        const float above = arrow->Position().y - ruvi_test::At(pawn).y;
        low = std::min(low, above);
        high = std::max(high, above);
    }
    EXPECT_GE(high - low, 12.0f) << "it bounces";
    // The body (60 high) lifts by up to 11 and swells to 1.18 while offered.
    EXPECT_GE(low - arrow->rectTransform()->Size().y / 2, 11 + 30 * 1.18f) << "above the lifted pawn";
    TapPawn(0, 0);
    eng->Step(1);
    EXPECT_FALSE(arrow->activeInHierarchy()) << "gone once the pawn moved";
}

// The canvas takes a tall window's shape, so that the background fills it from top to bottom
// with the board in the middle; a squat window keeps the reference canvas, and the background
// stays inside it. The background has no hard edge anywhere down the screen.
TEST_F(BoardTest, TheBackgroundFillsTallWindowsAndHasNoHardEdge) {
    struct Case {
        int w, h;
        engine::Vec2 canvas;
    };
    const Case cases[] = {{540, 1200, {1080, 2400}}, {1080, 1920, {1080, 1920}}, {720, 1000, {1080, 1920}}};
    struct CanvasBack {
        ~CanvasBack() { engine::SetCanvasSize(engine::REFERENCE_SIZE); }
    } back;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::SetCanvasSize(engine::CanvasSizeFor(c.w, c.h));
        EXPECT_EQ(engine::CanvasSize(), c.canvas);
        Load();
        eng->StepFrames(1);
        const engine::Rect screen = Find("Canvas/Background")->rectTransform()->WorldRect();
        EXPECT_EQ(screen.w, c.canvas.x);
        EXPECT_EQ(screen.h, c.canvas.y);
        const engine::Vec2 board = Find("Canvas/Board")->Position();
        EXPECT_EQ(board.x, c.canvas.x / 2);
        EXPECT_EQ(board.y, c.canvas.y / 2 - 50) << "the board keeps its place about the middle";

        auto r = engine::CreateSoftwareRenderer(c.w, c.h);
        engine::RenderFrame(*eng, *r);
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(r->ReadPixels(px, w, h));
        const auto at = [&](int x, int y) { return &px[(size_t(y) * w + x) * 4]; };
        const auto black = [&](int x, int y) { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2] == 0; };
        const engine::Viewport view = r->viewport();
        const int left = static_cast<int>(std::ceil(view.offset.x));
        // Down a column beside the board and the cards: filled, and only gently changing.
        const int x = static_cast<int>(view.CanvasToOutput({4, 0}).x);
        int steepest = 0;
        for (int y = 0; y < h; ++y) {
            ASSERT_FALSE(black(x, y)) << "a bar at row " << y;
            if (y == 0) continue;
            for (int ch = 0; ch < 3; ++ch)
                steepest = std::max(steepest, std::abs(at(x, y)[ch] - at(x, y - 1)[ch]));
        }
        EXPECT_LE(steepest, 2) << "a hard edge in the background";
        if (left > 1) {
            EXPECT_TRUE(black(left - 2, h / 2)) << "nothing drawn beside a squat canvas";
            EXPECT_TRUE(black(w - left + 1, h / 2));
        }
    }
}

// The avatar disc shows the first letters of the first two words of the name, in whatever
// script the name is written, and every one of them has a glyph to draw.
TEST_F(BoardTest, AvatarInitialsComeFromTheNameInAnyScript) {
    struct Case {
        const char* name;
        const char* initials;
    };
    const Case cases[] = {
        {"Ravi Kumar", "RK"},
        {"  ravi", "R"},
        {"\u0935\u093f\u0935\u093e\u0928 \u0936\u0930\u094d\u092e\u093e", "\u0935\u0936"},
        {"\u0906\u0930\u0935 kumar singh", "\u0906K"},
        {"\u00c9mile Zola", "\u00c9Z"},
        {"(Bot) Anu", "A"},
        {"\U0001F600 Ravi", "R"},
        {"Waiting...", "?"},
        {"", "?"},
    };
    Load();
    eng->StepFrames(1);
    engine::SceneObject* info = gm().allPlayers[1]->GetChild(0);
    auto* name = info->GetChild(1)->GetComponent<engine::Text>();
    const auto* initials = info->Find("Initials")->GetComponent<engine::Text>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        name->text = c.name;
        eng->StepFrames(1);
        EXPECT_EQ(initials->text, c.initials);
        for (size_t i = 0; i < initials->text.size();)
            EXPECT_TRUE(engine::Font::Covers(engine::NextCodePoint(initials->text, i)));
    }
}

} // namespace
