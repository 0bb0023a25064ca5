// Whole matches against bots on the virtual clock: the local seat plays through taps as a bot
// would, and every match reaches its result panel; a bot match's result is the local player's
// real rank.
#include "autoplay.h"
#include "board_fixture.h"

#include "engine/random.h"
#include "match_screen/ui_manager.h"

namespace {

using ruvi_test::BoardTest;

struct Case {
    const char* mode;
    int players;
    bool online;
    uint64_t seed;
};

class WholeMatch : public BoardTest, public ::testing::WithParamInterface<Case> {};

TEST_P(WholeMatch, AgainstBotsRunsToTheResultPanel) {
    const Case& c = GetParam();
    engine::Random::Seed(c.seed);
    GameManager::GameType = c.players;
    GameManager::onlineMultiPlay = c.online;
    GameManager::ApplyModeString(c.mode);
    GameManager::GameTime = 2; // a timer match of two minutes
    StartMatch();
    const auto r = ruvi_test::PlayLocalSeatUntilTheEnd(*eng, 4 * 3600, 0.1);
    ASSERT_TRUE(r.ended) << c.mode << " seed " << c.seed;
    EXPECT_GT(r.taps, 0);
    UIManager& ui = *UIManager::uiManager;
    ASSERT_TRUE(ui.GameOverPanel->activeSelf() || ui.SkipGameOverPanel->activeSelf());
    if (!ui.GameOverPanel->activeSelf()) return;
    // The panel ranks the seats in play by score, and the result sent is the real rank.
    ASSERT_EQ(ui.playerData.size(), static_cast<size_t>(c.players));
    for (size_t i = 1; i < ui.playerData.size(); ++i)
        EXPECT_GE(ui.playerData[i - 1].at("highestNumber"), ui.playerData[i].at("highestNumber"));
    const bool won = ui.playerData[0].at("index") == 0;
    if (GameManager::isMania) {
        // Mania ends when the local player's 22 counted moves are used up.
        EXPECT_EQ(Die(0)->movesRemaining, 0);
        EXPECT_TRUE(Logged("Mania Game Over - Winner by Score!"));
        return;
    }
    EXPECT_TRUE(Logged(std::string("GameOver: Bot game ended. Player ") + (won ? "WON" : "LOST") +
                       ". Emitting result: " + (won ? "win" : "lose")));
}

INSTANTIATE_TEST_SUITE_P(SeedsAndModes, WholeMatch,
                         ::testing::Values(Case{"classic", 4, true, 3}, Case{"classic", 2, true, 11},
                                           Case{"onetoken", 3, true, 5}, Case{"mania", 4, true, 8},
                                           Case{"timer", 4, true, 13}, Case{"classic", 4, false, 21}));

} // namespace
