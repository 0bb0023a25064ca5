// Starting a board from the command line: the flags fill the match settings as the lobby would,
// values out of range give the defaults with a warning, and a driver session replays exactly.
#include "app/match_flags.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "match/game_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct FlagCase {
    std::vector<std::string> args;
    int players;
    bool bots, online, oneToken, mania, timer, advanced;
    std::array<int32_t, 4> chooses;
    float pool;
    size_t warnings;
};

class MatchFlagsTest : public ::testing::TestWithParam<FlagCase> {
public:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Prefs::OpenInMemory();
        GameManager::ResetSettings();
    }
    void TearDown() override { GameManager::ResetSettings(); }
};

TEST_P(MatchFlagsTest, FillTheMatchSettings) {
    const FlagCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.push_back("--headless");
    app::MatchFlags flags;
    std::string error;
    ASSERT_TRUE(app::ConsumeMatchFlags(args, flags, error)) << error;
    EXPECT_EQ(args, std::vector<std::string>{"--headless"}) << "the app's own flags stay";
    EXPECT_EQ(flags.warnings.size(), c.warnings);
    app::ApplyMatchFlags(flags);
    EXPECT_EQ(GameManager::GameType, c.players);
    EXPECT_EQ(GameManager::playingWithBots, c.bots);
    EXPECT_EQ(GameManager::onlineMultiPlay, c.online);
    EXPECT_EQ(GameManager::isOneToken, c.oneToken);
    EXPECT_EQ(GameManager::isMania, c.mania);
    EXPECT_EQ(GameManager::onlineMultiPlayTimer, c.timer);
    EXPECT_EQ(GameManager::isAdvancedDice, c.advanced);
    EXPECT_EQ(GameManager::playerAdvancedDice, c.chooses);
    EXPECT_EQ(GameManager::PoolValue, c.pool);
    // The pool is split by place: all to the first of two, else half and two fifths.
    const std::array<float, 4> split = c.players == 2
                                           ? std::array<float, 4>{c.pool, 0, 0, 0}
                                           : std::array<float, 4>{c.pool / 2, c.pool / 5, c.pool / 5, 0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(GameManager::DistributedPrize[i], split[i]) << "place " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchFlagsTest,
    ::testing::Values(FlagCase{{}, 4, true, true, false, false, false, false, {0, 0, 0, 0}, 2, 0},
                      FlagCase{{"--players", "2", "--no-bots", "--offline"},
                               2,
                               false,
                               false,
                               false,
                               false,
                               false,
                               false,
                               {0, 0, 0, 0},
                               2,
                               0},
                      FlagCase{{"--players=3", "--mode", "OneToken-Timer", "--pool", "9.5"},
                               3,
                               true,
                               true,
                               true,
                               false,
                               true,
                               false,
                               {0, 0, 0, 0},
                               9.5f,
                               0},
                      FlagCase{{"--mode", "turbo", "--advanced-dice", "0,2"},
                               4,
                               true,
                               true,
                               false,
                               true,
                               false,
                               true,
                               {1, 0, 1, 0},
                               2,
                               0},
                      FlagCase{{"--players", "5", "--pool", "-3", "--mode", "classic+fast", "--advanced-dice",
                                "0,7"},
                               4,
                               true,
                               true,
                               false,
                               false,
                               false,
                               true,
                               {1, 0, 0, 0},
                               2,
                               4},
                      FlagCase{{"--players", "x", "--pool", "lots"},
                               4,
                               true,
                               true,
                               false,
                               false,
                               false,
                               false,
                               {0, 0, 0, 0},
                               2,
                               2}));

TEST(MatchFlags, AFlagWithoutItsValueIsAnError) {
    std::vector<std::string> args{"--players"};
    app::MatchFlags flags;
    std::string error;
    EXPECT_FALSE(app::ConsumeMatchFlags(args, flags, error));
    EXPECT_EQ(error, "--players needs a value");
}

TEST(MatchFlags, TheNameIsSeatZerosOnEveryBoard) {
    engine::Prefs::OpenInMemory();
    GameManager::ResetSettings();
    std::vector<std::string> args{"--name", "Kavya"};
    app::MatchFlags flags;
    std::string error;
    ASSERT_TRUE(app::ConsumeMatchFlags(args, flags, error));
    app::ApplyMatchFlags(flags);
    ASSERT_FALSE(GameManager::playerNames.empty());
    EXPECT_EQ(GameManager::playerNames[0], "Kavya");
    EXPECT_EQ(engine::Prefs::GetString("name"), "Kavya");
    GameManager::ResetSettings();
}

// One driver session: the fill, a roll, the offered pawn; the dump of the board after it.
std::string BoardSession() {
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-board-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto in = dir / "in.txt";
    std::ofstream(in) << "{\"cmd\":\"step\",\"seconds\":6}\n"
                         "{\"cmd\":\"tap\",\"path\":\"Canvas/Dice/Dice0\"}\n"
                         "{\"cmd\":\"step\",\"seconds\":0.6}\n"
                         "{\"cmd\":\"tap\",\"path\":\"Canvas/Board/Homes/HomeYellow/YellowPawn0\"}\n"
                         "{\"cmd\":\"step\",\"seconds\":3}\n"
                         "{\"cmd\":\"dump\",\"path\":\"Canvas/Board\"}\n"
                         "{\"cmd\":\"dump\",\"path\":\"Canvas/PlayerHolder\"}\n";
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + RUVI_APP_PATH +
                            " --headless --automation --seed 7 --data-dir " + (dir / "data").string() +
                            " < " + in.string() + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[8192];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    std::filesystem::remove_all(dir);
    return out;
}

const nlohmann::json* FindNamed(const nlohmann::json& node, const std::string& name) {
    if (node.is_object() && node.value("name", "") == name) return &node;
    if (node.is_object() && node.contains("children"))
        for (const auto& c : node["children"])
            if (const auto* f = FindNamed(c, name)) return f;
    return nullptr;
}

TEST(MatchFlags, ASeededDriverSessionGivesTheSameBoardEveryRun) {
    const std::string first = BoardSession();
    const std::string second = BoardSession();
    EXPECT_EQ(first, second);
    // The tapped pawn is out of home, walked and no longer offered.
    std::istringstream lines(first);
    std::string line;
    nlohmann::json board;
    for (int i = 0; i < 6 && std::getline(lines, line); ++i)
        board = nlohmann::json::parse(line, nullptr, false);
    const nlohmann::json* pawn = FindNamed(board["tree"], "YellowPawn0");
    ASSERT_NE(pawn, nullptr) << first.substr(0, 300);
    EXPECT_FALSE((*pawn)["inHome"].get<bool>());
    EXPECT_GE((*pawn)["steps"].get<int>(), 2);
    EXPECT_FALSE((*pawn)["moveNow"].get<bool>());
}

} // namespace
