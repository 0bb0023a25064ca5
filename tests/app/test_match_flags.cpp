// Starting a board from the command line: the flags fill the match settings as the lobby would,
// a value the board cannot play is an error that names the flag, and a driver session replays
// exactly.
#include "app/match_flags.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "match/game_manager.h"
#include "run_ruvi.h"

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

// Words of a case for its test name: letters and digits, one underscore between runs.
std::string CaseName(const std::string& text) {
    std::string name;
    // Read as unsigned char because `std::isalnum` is undefined for negative values, which a plain
    // char may hold. A run of other characters gives one underscore, and none at the start: "three
    // one-pawn timer" becomes `three_one_pawn_timer` and "--mode" becomes `mode`.
    for (unsigned char c : text)
        if (std::isalnum(c))
            name += static_cast<char>(c);
        else if (!name.empty() && name.back() != '_')
            name += '_';
    // A text that ends in other characters has left an underscore behind, as "--players=" does; it
    // is removed here.
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    // A text without a letter or digit, such as ",", leaves nothing, and a test name may not be
    // empty.
    return name.empty() ? "blank" : name;
}

// What goes in and what the settings should be afterwards. The defaults are those of a board
// started without flags, so a case names only what its flags change.
struct FlagCase {
    std::string name{};
    std::vector<std::string> args{};
    int players = 4;
    bool bots = true, online = true, oneToken = false, mania = false, timer = false;
    std::array<int32_t, 4> chooses{};
    float pool = 2;
};
// GoogleTest finds this by the argument's type and uses it in failure messages, in place of a dump
// of the struct's bytes.
void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.name;
}

class MatchFlagsTest : public ::testing::TestWithParam<FlagCase> {
public:
    // The match settings are static and outlive a test, so they are reset before and after each
    // one. The stored settings are kept in memory because applying the flags can write to them, as
    // the name does.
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
    // A flag the match parser does not own, placed behind the case's own. After parsing it must be
    // all that is left, so the parser has to take out its flags together with their values.
    args.push_back("--headless");
    app::MatchFlags flags;
    std::string error;
    ASSERT_TRUE(app::ConsumeMatchFlags(args, flags, error)) << error;
    EXPECT_EQ(args, std::vector<std::string>{"--headless"}) << "the app's own flags stay";
    app::ApplyMatchFlags(flags);
    EXPECT_EQ(GameManager::GameType, c.players);
    EXPECT_EQ(GameManager::playingWithBots, c.bots);
    EXPECT_EQ(GameManager::onlineMultiPlay, c.online);
    EXPECT_EQ(GameManager::isOneToken, c.oneToken);
    EXPECT_EQ(GameManager::isMania, c.mania);
    EXPECT_EQ(GameManager::onlineMultiPlayTimer, c.timer);
    // No flag sets this one directly; it follows from the seats and is true as soon as one of the
    // four is chosen.
    EXPECT_EQ(GameManager::isAdvancedDice, (c.chooses != std::array<int32_t, 4>{}));
    EXPECT_EQ(GameManager::playerAdvancedDice, c.chooses);
    // Exact comparison works since 2, 9.5 and 0 have exact float forms. The shares below involve a
    // division by five, hence the tolerant check there: a pool of 9.5 gives 4.75, 1.9, 1.9 and 0.
    EXPECT_EQ(GameManager::PoolValue, c.pool);
    // The pool is split by place: all to the first of two, else half and two fifths.
    const std::array<float, 4> split = c.players == 2
                                           ? std::array<float, 4>{c.pool, 0, 0, 0}
                                           : std::array<float, 4>{c.pool / 2, c.pool / 5, c.pool / 5, 0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(GameManager::DistributedPrize[i], split[i]) << "place " << i + 1;
}

// The seat list becomes one mark for each seat, so "0,2" gives {1, 0, 1, 0}. The last case puts
// the seats before the number of players, and both orders have to work.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchFlagsTest,
    ::testing::Values(FlagCase{.name = "defaults"},
                      FlagCase{.name = "two offline without bots",
                               .args = {"--players", "2", "--no-bots", "--offline"},
                               .players = 2,
                               .bots = false,
                               .online = false},
                      FlagCase{.name = "three one-pawn timer",
                               .args = {"--players=3", "--mode", "OneToken-Timer", "--pool", "9.5"},
                               .players = 3,
                               .oneToken = true,
                               .timer = true,
                               .pool = 9.5f},
                      FlagCase{.name = "words combine with commas",
                               .args = {"--mode=timer,onetoken,mania"},
                               .oneToken = true,
                               .mania = true,
                               .timer = true},
                      FlagCase{.name = "turbo is mania",
                               .args = {"--mode", "turbo", "--advanced-dice", "0,2"},
                               .mania = true,
                               .chooses = {1, 0, 1, 0}},
                      FlagCase{.name = "quick is mania", .args = {"--mode", "QUICK"}, .mania = true},
                      FlagCase{
                          .name = "classic alone", .args = {"--mode", "classic", "--pool", "0"}, .pool = 0},
                      FlagCase{.name = "seats with spaces, in play with three",
                               .args = {"--advanced-dice", "1, 2", "--players", "3"},
                               .players = 3,
                               .chooses = {0, 1, 1, 0}}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return CaseName(info.param.name); });

// A value a person typed that the board cannot play is an error naming the flag and the value,
// whatever flag it is; nothing falls back to a default quietly.
struct BadCase {
    // `error` is the full message, not just its start.
    std::vector<std::string> args;
    std::string error;
};
// Prints the arguments as they would be typed, with a space before each one but the first.
void PrintTo(const BadCase& c, std::ostream* os) {
    for (size_t i = 0; i < c.args.size(); ++i)
        *os << (i ? " " : "") << c.args[i];
}

class BadMatchFlagsTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadMatchFlagsTest, AreAnError) {
    std::vector<std::string> args = GetParam().args;
    app::MatchFlags flags;
    std::string error;
    // The arguments are copied first because parsing takes them by reference and may change them,
    // while the parameter is const.
    EXPECT_FALSE(app::ConsumeMatchFlags(args, flags, error));
    EXPECT_EQ(error, GetParam().error);
}

// The fixed part of each message. A case adds the refused value in quotes, exactly as it was
// typed.
const std::string PLAYERS = "--players wants 2, 3 or 4, not ";
const std::string MODE = "--mode wants classic or a combination of onetoken, mania, turbo, quick and timer "
                         "(e.g. timer,onetoken), not ";
const std::string POOL = "--pool wants an amount of 0 or more, not ";
const std::string SEATS = "--advanced-dice wants seats 0 to 3 separated by commas (e.g. 0,2), not ";

// Some of these look like numbers at first: "nan" and "inf" are read as numbers by common parsers,
// and 1e39 is beyond the largest float. The argument after a flag is its value even when it looks
// like a flag itself, as "--offline" does. Seat 1 is a valid seat but not in play with two
// players, so it gets the message that depends on the number of players.
INSTANTIATE_TEST_SUITE_P(
    Values, BadMatchFlagsTest,
    ::testing::Values(
        BadCase{{"--players", "9"}, PLAYERS + "'9'"}, BadCase{{"--players", "two"}, PLAYERS + "'two'"},
        BadCase{{"--players=1"}, PLAYERS + "'1'"}, BadCase{{"--players", "4.0"}, PLAYERS + "'4.0'"},
        BadCase{{"--players="}, PLAYERS + "''"}, BadCase{{"--players", "--offline"}, PLAYERS + "'--offline'"},
        BadCase{{"--mode", "nonsense"}, MODE + "'nonsense'"},
        BadCase{{"--mode", "timer,nonsense"}, MODE + "'timer,nonsense'"},
        BadCase{{"--mode", "timeronetoken"}, MODE + "'timeronetoken'"},
        BadCase{{"--mode", "classic,mania"}, MODE + "'classic,mania'"},
        BadCase{{"--mode", ","}, MODE + "','"}, BadCase{{"--pool", "-3"}, POOL + "'-3'"},
        BadCase{{"--pool", "lots"}, POOL + "'lots'"}, BadCase{{"--pool", "nan"}, POOL + "'nan'"},
        BadCase{{"--pool", "inf"}, POOL + "'inf'"}, BadCase{{"--pool", "1e39"}, POOL + "'1e39'"},
        BadCase{{"--pool", "2rs"}, POOL + "'2rs'"}, BadCase{{"--advanced-dice", "7"}, SEATS + "'7'"},
        BadCase{{"--advanced-dice", "0,7"}, SEATS + "'0,7'"},
        BadCase{{"--advanced-dice", "0-2"}, SEATS + "'0-2'"},
        BadCase{{"--advanced-dice", "0,,2"}, SEATS + "'0,,2'"},
        BadCase{{"--advanced-dice", ""}, SEATS + "''"},
        BadCase{{"--advanced-dice", "1", "--players", "2"},
                "--advanced-dice wants seats in play with 2 players (0 and 2), not '1'"},
        BadCase{{"--players", "3", "--advanced-dice", "0,3"},
                "--advanced-dice wants seats in play with 3 players (0, 1 and 2), not '0,3'"},
        BadCase{{"--name", " "}, "--name wants a name, not ' '"},
        BadCase{{"--pool", "5", "--mode"}, "--mode needs a value"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        // Test names must be unique within a suite, and the words alone are not: "0-2" and "0,,2"
        // both shorten to `0_2`. The index in front keeps them apart.
        std::string name = std::to_string(info.index);
        for (const std::string& a : info.param.args)
            name += "_" + CaseName(a);
        return name;
    });

// Through the real program: every bad option, ours or the app's, exits 2 with its reason and
// the usage line, before any window or board.
struct ExitCase {
    // Put on a shell command line as it is, so spaces separate arguments.
    std::string args;
    std::string firstLine; // the start of the reason's line
};
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.args;
}

class BadOptionExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(BadOptionExitTest, ExitsTwoWithTheUsageLine) {
    // The bad option comes after a complete headless run of one frame. If it were accepted by
    // mistake, the program would soon end with another code instead of running on.
    const ruvi_test::RuviRun run = ruvi_test::RunRuvi("", "--headless --frames 1 " + GetParam().args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    std::istringstream lines(run.err);
    std::string reason, usage;
    // The reason must be the first line and the usage line the second, so a log line printed ahead
    // of them fails the test.
    std::getline(lines, reason);
    std::getline(lines, usage);
    // A prefix test, which lets a case give only the start of a long reason such as the list of
    // modes or scenes.
    EXPECT_EQ(reason.rfind(GetParam().firstLine, 0), 0u) << reason;
    EXPECT_EQ(usage, "usage: ruvi [--headless] [--automation] [options]");
    EXPECT_TRUE(run.out.empty()) << run.out;
}

// These names have no index in front, so the arguments of two cases must not shorten to the same
// words.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptionExitTest,
    ::testing::Values(
        ExitCase{"--players 9", "ruvi: --players wants 2, 3 or 4, not '9'"},
        ExitCase{"--mode nonsense", "ruvi: --mode wants classic or"},
        ExitCase{"--advanced-dice 7", "ruvi: --advanced-dice wants seats 0 to 3"},
        ExitCase{"--pool -3", "ruvi: --pool wants an amount of 0 or more, not '-3'"},
        ExitCase{"--size 10x10", "ruvi: --size wants WxH from 90x160 to 8192x8192 (e.g. 540x960), "
                                 "not '10x10'"},
        ExitCase{"--frames lots", "ruvi: --frames wants a whole number from 0 to 1000000, not 'lots'"},
        ExitCase{"--seed x", "ruvi: --seed "}, ExitCase{"--bogus", "ruvi: unknown option --bogus"},
        ExitCase{"--scene Nope", "ruvi: --scene wants one of "}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return CaseName(info.param.args); });

TEST(BadOptionExit, AnUnknownSceneListsTheScenesThereAre) {
    const ruvi_test::RuviRun run = ruvi_test::RunRuvi("", "--headless --scene Nope");
    EXPECT_EQ(run.exitCode, 2);
    const std::string reason = run.err.substr(0, run.err.find('\n'));
    // The space in front and the comma behind make each name match as a whole entry. Without the
    // space, "GameScene" would be found inside "OnlineGameScene".
    for (const char* scene : {"OnlineGameScene", "GameScene", "League", "PelmoHome"})
        EXPECT_NE(reason.find(std::string(" ") + scene + ","), std::string::npos)
            << scene << " in: " << reason;
    EXPECT_NE(reason.find("not 'Nope'"), std::string::npos) << reason;
}

TEST(MatchFlags, TheNameIsSeatZerosOnEveryBoard) {
    engine::Prefs::OpenInMemory();
    GameManager::ResetSettings();
    std::vector<std::string> args{"--name", "Kavya"};
    app::MatchFlags flags;
    std::string error;
    ASSERT_TRUE(app::ConsumeMatchFlags(args, flags, error));
    app::ApplyMatchFlags(flags);
    // Has to end the test when it fails, since the next line reads the first element.
    ASSERT_FALSE(GameManager::playerNames.empty());
    EXPECT_EQ(GameManager::playerNames[0], "Kavya");
    // The name is kept in two places, the match's list of players and the stored settings, and
    // both are checked.
    EXPECT_EQ(engine::Prefs::GetString("name"), "Kavya");
    GameManager::ResetSettings();
}

// One driver session: the fill, a roll, the offered pawn; the dump of the board after it.
std::string BoardSession() {
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-board-" + std::to_string(::getpid()));
    // Cleared before the run as well as after it. Settings left from an earlier session could
    // change the next one, and the two sessions compared below must start alike.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto in = dir / "in.txt";
    // Seven commands, so the board's dump is answer 5 and the player holder's is answer 6, counted
    // from zero. The steps between the taps give the game time to finish the roll and the walk
    // before the next command.
    std::ofstream(in) << "{\"cmd\":\"step\",\"seconds\":6}\n"
                         "{\"cmd\":\"tap\",\"path\":\"Canvas/Dice/Dice0\"}\n"
                         "{\"cmd\":\"step\",\"seconds\":0.6}\n"
                         "{\"cmd\":\"tap\",\"path\":\"Canvas/Board/Homes/HomeYellow/YellowPawn0\"}\n"
                         "{\"cmd\":\"step\",\"seconds\":3}\n"
                         "{\"cmd\":\"dump\",\"path\":\"Canvas/Board\"}\n"
                         "{\"cmd\":\"dump\",\"path\":\"Canvas/PlayerHolder\"}\n";
    // The fixed seed is what makes two sessions comparable. Log text is thrown away so that only
    // answers are returned.
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + RUVI_APP_PATH +
                            " --headless --automation --board --seed 7 --data-dir " +
                            (dir / "data").string() + " < " + in.string() + " 2>/dev/null";
    std::string out;
    // If the pipe cannot be opened the result is empty text, which the caller notices when it
    // finds no pawn.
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

// Searches depth first, a node before its children, and returns the first match or null. The
// pointer leads into the caller's document, so it is good only while that document lives
// unchanged.
const nlohmann::json* FindNamed(const nlohmann::json& node, const std::string& name) {
    // The type is checked first because `value` throws on anything but an object. A missing tree
    // therefore counts as not found.
    if (node.is_object() && node.value("name", "") == name) return &node;
    if (node.is_object() && node.contains("children"))
        for (const auto& c : node["children"])
            if (const auto* f = FindNamed(c, name)) return f;
    return nullptr;
}

TEST(MatchFlags, ASeededDriverSessionGivesTheSameBoardEveryRun) {
    const std::string first = BoardSession();
    const std::string second = BoardSession();
    // Compares the raw text of all the answers, not only the board, so any difference in a tap or
    // a step shows too. Two empty runs would be equal as well, which is why the pawn is looked up
    // afterwards.
    EXPECT_EQ(first, second);
    // The tapped pawn is out of home, walked and no longer offered.
    std::istringstream lines(first);
    std::string line;
    nlohmann::json board;
    // Each round overwrites `board`, so after six lines it holds the sixth answer, the dump of the
    // board. The seventh is left unread, having served only in the comparison above.
    for (int i = 0; i < 6 && std::getline(lines, line); ++i)
        board = nlohmann::json::parse(line, nullptr, false);
    const nlohmann::json* pawn = FindNamed(board["tree"], "YellowPawn0");
    // Ends the test before the null pointer is used, and shows the start of the output to tell
    // what came back instead.
    ASSERT_NE(pawn, nullptr) << first.substr(0, 300);
    EXPECT_FALSE((*pawn)["inHome"].get<bool>());
    EXPECT_GE((*pawn)["steps"].get<int>(), 2);
    EXPECT_FALSE((*pawn)["moveNow"].get<bool>());
}

} // namespace
