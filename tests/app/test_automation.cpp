// The automation driver end to end: the real program, commands through a pipe, one answer
// line per command.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Json = nlohmann::json;

struct DriverRun {
    std::vector<Json> answers;
    std::vector<std::string> rawLines;
    int status = -1;
};

// Feeds `input` to `ruvi --headless --automation` and collects its standard output.
DriverRun Drive(const std::string& input, const std::string& extraFlags = "") {
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-driver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto in = dir / "in.txt";
    std::ofstream(in) << input;
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + RUVI_APP_PATH +
                            " --headless --automation --data-dir " + (dir / "data").string() + " " +
                            extraFlags + " < " + in.string() + " 2>" + (dir / "err.txt").string();
    DriverRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    r.status = ::pclose(p);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        r.rawLines.push_back(line);
        r.answers.push_back(Json::parse(line, nullptr, false));
    }
    return r;
}

} // namespace

TEST(AutomationDriver, AnswersEveryLineIncludingBadOnes) {
    const DriverRun r = Drive("{\"cmd\":\"scene\"}\n"
                              "not json at all\n"
                              "[1,2]\n"
                              "{\"nocmd\":1}\n"
                              "{\"cmd\":\"fly\"}\n"
                              "{\"cmd\":\"tap\",\"path\":\"Nowhere/AtAll\"}\n"
                              "{\"cmd\":\"step\"}\n"
                              "{\"cmd\":\"step\",\"seconds\":\"x\"}\n"
                              "{\"cmd\":\"step\",\"seconds\":2}\n"
                              "{\"cmd\":\"call\",\"object\":\"Canvas\"}\n"
                              "{\"cmd\":\"quit\"}\n"
                              "{\"cmd\":\"scene\"}\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.answers.size(), 11u); // nothing after quit
    for (const auto& a : r.answers) {
        ASSERT_TRUE(a.is_object());
        ASSERT_TRUE(a.contains("ok"));
        if (!a["ok"].get<bool>()) {
            EXPECT_TRUE(a["error"].is_string());
        }
    }
    EXPECT_EQ(r.answers[0]["scene"], "OnlineGameScene");
    EXPECT_NE(r.answers[1]["error"].get<std::string>().find("bad JSON"), std::string::npos);
    EXPECT_EQ(r.answers[2]["error"], "a command must be a JSON object");
    EXPECT_EQ(r.answers[3]["error"], "missing field 'cmd'");
    EXPECT_EQ(r.answers[4]["error"], "unknown command 'fly'");
    EXPECT_EQ(r.answers[5]["error"], "no such object 'Nowhere/AtAll'");
    EXPECT_FALSE(r.answers[6]["ok"].get<bool>());
    EXPECT_FALSE(r.answers[7]["ok"].get<bool>());
    EXPECT_TRUE(r.answers[8]["ok"].get<bool>());
    EXPECT_EQ(r.answers[8]["frame"], 120);
    EXPECT_EQ(r.answers[9]["error"], "missing field 'method'");
}

TEST(AutomationDriver, EndOfInputQuitsCleanly) {
    const DriverRun r = Drive("{\"cmd\":\"scene\"}");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_TRUE(r.answers[0]["ok"].get<bool>());
}

TEST(AutomationDriver, TapsReachTheSceneAndTheScreenshotIsAPng) {
    const auto png =
        std::filesystem::temp_directory_path() / ("ruvi-shot-" + std::to_string(::getpid()) + ".png");
    std::filesystem::remove(png);
    const DriverRun r = Drive("{\"cmd\":\"step\",\"seconds\":0.5}\n"
                              "{\"cmd\":\"tap\",\"path\":\"Canvas/RollButton\"}\n"
                              "{\"cmd\":\"tap\",\"x\":540,\"y\":330}\n"
                              "{\"cmd\":\"dump\",\"path\":\"Canvas/TapCount\"}\n"
                              "{\"cmd\":\"tap\",\"x\":5,\"y\":5}\n"
                              "{\"cmd\":\"dump\"}\n"
                              "{\"cmd\":\"screenshot\",\"file\":\"" +
                                  png.string() + "\"}\n",
                              "--scene Demo");
    ASSERT_EQ(r.answers.size(), 7u);
    EXPECT_EQ(r.answers[1]["hit"], "Canvas/RollButton");
    EXPECT_EQ(r.answers[3]["tree"]["text"], "Taps: <b>2</b>");
    EXPECT_EQ(r.answers[3]["tree"]["plainText"], "Taps: 2");
    EXPECT_EQ(r.answers[4]["hit"], "Canvas/Background"); // a tap beside the button counts nothing
    // The whole tree: the canvas with its children, each with name, flags and components.
    const Json& roots = r.answers[5]["tree"];
    ASSERT_TRUE(roots.is_array());
    bool sawCanvas = false;
    for (const auto& root : roots)
        if (root["name"] == "Canvas") {
            sawCanvas = true;
            EXPECT_TRUE(root["activeInHierarchy"].get<bool>());
            EXPECT_FALSE(root["children"].empty());
        }
    EXPECT_TRUE(sawCanvas);
    ASSERT_TRUE(r.answers[6]["ok"].get<bool>());
    std::ifstream f(png, std::ios::binary);
    char magic[8] = {};
    f.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::filesystem::remove(png);
}

TEST(AutomationDriver, TheBackKeyAsksBeforeLeavingAMatchAndAsksAgainToStay) {
    const DriverRun r = Drive("{\"cmd\":\"step\",\"seconds\":5.2}\n"
                              "{\"cmd\":\"key\",\"key\":\"back\"}\n"
                              "{\"cmd\":\"dump\",\"path\":\"Canvas/LeaveMatchPanel\"}\n"
                              "{\"cmd\":\"key\",\"key\":\"back\"}\n"
                              "{\"cmd\":\"dump\",\"path\":\"Canvas/LeaveMatchPanel\"}\n"
                              "{\"cmd\":\"key\",\"key\":\"home\"}\n"
                              "{\"cmd\":\"key\"}\n"
                              "{\"cmd\":\"key\",\"key\":\"back\"}\n"
                              "{\"cmd\":\"tap\",\"path\":\"Canvas/LeaveMatchPanel/Card/LeaveButton\"}\n"
                              "{\"cmd\":\"scene\"}\n",
                              "--seed 5");
    ASSERT_EQ(r.answers.size(), 10u);
    EXPECT_EQ(r.answers[1], (Json{{"ok", true}, {"key", "back"}}));
    EXPECT_TRUE(r.answers[2]["tree"]["active"].get<bool>()) << r.rawLines[2];
    EXPECT_FALSE(r.answers[4]["tree"]["active"].get<bool>()) << "a second back key stays";
    EXPECT_FALSE(r.answers[5]["ok"].get<bool>());
    EXPECT_FALSE(r.answers[6]["ok"].get<bool>());
    EXPECT_EQ(r.answers[8]["hit"], "Canvas/LeaveMatchPanel/Card/LeaveButton");
    EXPECT_EQ(r.answers[9]["scene"], "PelmoHome");
}
