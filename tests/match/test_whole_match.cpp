// Whole matches of every offline mode and of the lobby's bot matches on the virtual clock: the
// people's seats play through taps as a bot would, and every match reaches its result panel by
// its own end; a bot match's result is the local player's real rank.
#include "autoplay.h"
#include "board_fixture.h"
#include "case_name.h"

#include "engine/io/random.h"
#include "match_screen/ui_manager.h"

namespace {

using ruvi_test::BoardTest;

struct Case {
    const char* name;
    const char* mode;
    int players;
    bool online; // the online board (the lobby's bot match) rather than the offline one
    bool bots;   // false: pass-and-play, every seat tapped by a person
    uint64_t seed;
};
RUVI_CASE_PRINTS_NAME(Case)

class WholeMatch : public BoardTest, public ::testing::WithParamInterface<Case> {};

TEST_P(WholeMatch, RunsToTheResultPanelByItsEnd) {
    const Case& c = GetParam();
    // A seeded match for its variety: the dice too come from the seeded generator.
    engine::Random::Seed(c.seed);
    UseAppDice();
    GameManager::GameType = c.players;
    GameManager::onlineMultiPlay = c.online;
    GameManager::playingWithBots = c.bots;
    GameManager::ApplyModeString(c.mode);
    GameManager::GameTime = 2; // a timer match of two minutes
    StartMatch();
    // The people tap within 0.4 s of being able to, as a player who pays attention does.
    const auto r = ruvi_test::PlayLocalSeatUntilTheEnd(*eng, 4 * 3600, 0.1, 0.4);
    ASSERT_TRUE(r.ended) << c.name << ": no end after " << r.seconds << " s";
    EXPECT_GT(r.taps, 0);
    UIManager& ui = *UIManager::uiManager;
    // The result panel, never the skip panel of a player who ran out of lives: nobody who taps
    // in time loses one, and bots never miss a turn.
    ASSERT_TRUE(ui.GameOverPanel->activeSelf());
    EXPECT_FALSE(ui.SkipGameOverPanel->activeSelf());
    EXPECT_FALSE(Logged("missed"));
    for (int seat = 0; seat < 4; ++seat)
        if (GameManager::SeatInPlay(seat)) {
            EXPECT_EQ(gm().HeartsOf(seat)->ChildCount(), 3u) << "seat " << seat;
        }
    // It ended the way its mode ends: by a win, by the last Mania move, or by the clock.
    const bool victory = Logged("[WIN_CHECK] VICTORY DETECTED!");
    if (GameManager::isMania) {
        EXPECT_TRUE(Logged("Mania Game Over - Winner by Score!"));
    } else if (GameManager::onlineMultiPlayTimer) {
        EXPECT_TRUE(victory || gm().gameTimer <= 0);
    } else {
        EXPECT_TRUE(victory);
    }

    // The panel ranks the seats in play by score.
    ASSERT_EQ(ui.playerData.size(), static_cast<size_t>(c.players));
    for (size_t i = 1; i < ui.playerData.size(); ++i)
        EXPECT_GE(ui.playerData[i - 1].at("highestNumber"), ui.playerData[i].at("highestNumber"));
    if (!c.bots) return;
    const bool won = ui.playerData[0].at("index") == 0;
    // Confetti is for the player's own win.
    if (!won && gm().confettiAtWin) {
        EXPECT_FALSE(gm().confettiAtWin->gameObject().activeSelf());
    }
    if (GameManager::isMania) {
        // Mania ends when the local player's 22 counted moves are used up.
        EXPECT_EQ(Die(0)->movesRemaining, 0);
        return;
    }
    // A bot match's result is the player's real rank.
    EXPECT_TRUE(Logged(std::string("GameOver: Bot game ended. Player ") + (won ? "WON" : "LOST") +
                       ". Emitting result: " + (won ? "win" : "lose")));
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeMatch,
                         ::testing::Values(Case{"PassAndPlayOfTwo", "classic", 2, false, false, 2},
                                           Case{"PassAndPlayOfThree", "classic", 3, false, false, 4},
                                           Case{"PassAndPlayOfFour", "classic", 4, false, false, 6},
                                           Case{"OfflineAgainstOneBot", "classic", 2, false, true, 7},
                                           Case{"OfflineAgainstThreeBots", "classic", 4, false, true, 21},
                                           Case{"OfflineOnePawn", "onetoken", 3, false, true, 9},
                                           Case{"OfflineMania", "mania", 4, false, true, 10},
                                           Case{"PassAndPlayMania", "mania", 2, false, false, 12},
                                           Case{"BotMatchOfFour", "classic", 4, true, true, 3},
                                           Case{"BotMatchOfTwo", "classic", 2, true, true, 11},
                                           Case{"BotMatchOnePawn", "onetoken", 3, true, true, 5},
                                           Case{"BotMatchMania", "mania", 4, true, true, 8},
                                           Case{"BotMatchTimer", "timer", 4, true, true, 13},
                                           Case{"BotMatchOnePawnTimer", "timer onetoken", 2, true, true, 14}),
                         CaseName{});

} // namespace
