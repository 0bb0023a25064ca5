// The automation driver end to end: the real program, commands through a pipe, one answer
// line per command.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "http_test_server.h"

namespace {

using Json = nlohmann::json;

// One run of the program. `answers` and `rawLines` grow together, one entry for each line of
// standard output, so index i in either belongs to the i-th answer. `status` is what `pclose`
// returned, a wait status rather than an exit code, and it stays -1 when the pipe could not be
// opened.
struct DriverRun {
    std::vector<Json> answers;
    std::vector<std::string> rawLines;
    int status = -1;
};

// Feeds `input` to `ruvi --headless --automation` and collects its standard output.
DriverRun Drive(const std::string& input, const std::string& extraFlags = "") {
    // The process id keeps test processes that run side by side apart. Calls within one process
    // share the directory and its `data` folder, and nothing here empties it, so a later call
    // starts with whatever settings an earlier one stored.
    const auto dir = std::filesystem::temp_directory_path() / ("ruvi-driver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto in = dir / "in.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it for reading.
    std::ofstream(in) << input;
    // Standard error goes to its own file, because a log line mixed into standard output would be
    // counted as an answer and shift every index after it.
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
    // `pclose` waits for the program to end. A status of 0 means a normal exit with code 0, while
    // exit code 2 would show up here as 512 on Linux.
    r.status = ::pclose(p);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        r.rawLines.push_back(line);
        // With exceptions turned off, a line that is not JSON becomes a discarded value. It still
        // takes its place in `answers`, and the `is_object` checks of the tests then fail on it
        // instead of an exception ending the test.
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
    // Twelve lines go in. `quit` is answered itself, at index 10, and the `scene` behind it gets
    // no answer, which makes eleven.
    ASSERT_EQ(r.answers.size(), 11u); // nothing after quit
    for (const auto& a : r.answers) {
        // These two checks must stop the test, not just report: the elements are const here, and
        // `operator[]` on a const object must not be given a key that is absent.
        ASSERT_TRUE(a.is_object());
        ASSERT_TRUE(a.contains("ok"));
        if (!a["ok"].get<bool>()) {
            EXPECT_TRUE(a["error"].is_string());
        }
    }
    EXPECT_EQ(r.answers[0]["scene"], "Splash") << "without board flags the app opens with the splash";
    EXPECT_NE(r.answers[1]["error"].get<std::string>().find("bad JSON"), std::string::npos);
    EXPECT_EQ(r.answers[2]["error"], "a command must be a JSON object");
    EXPECT_EQ(r.answers[3]["error"], "missing field 'cmd'");
    EXPECT_EQ(r.answers[4]["error"], "unknown command 'fly'");
    EXPECT_EQ(r.answers[5]["error"], "no such object 'Nowhere/AtAll'");
    EXPECT_FALSE(r.answers[6]["ok"].get<bool>());
    EXPECT_FALSE(r.answers[7]["ok"].get<bool>());
    EXPECT_TRUE(r.answers[8]["ok"].get<bool>());
    // Two seconds at 60 frames each make 120. The number is exact, so the two refused steps before
    // it must not have run a frame either.
    EXPECT_EQ(r.answers[8]["frame"], 120);
    EXPECT_EQ(r.answers[9]["error"], "missing field 'method'");
}

TEST(AutomationDriver, EndOfInputQuitsCleanly) {
    // The single command has no newline behind it, so this covers both a last line cut short by
    // the end of input and a session that never says `quit`.
    const DriverRun r = Drive("{\"cmd\":\"scene\"}");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_TRUE(r.answers[0]["ok"].get<bool>());
}

TEST(AutomationDriver, TapsReachTheSceneAndTheScreenshotIsAPng) {
    const auto png =
        std::filesystem::temp_directory_path() / ("ruvi-shot-" + std::to_string(::getpid()) + ".png");
    // A picture left by an earlier process with the same id would let the signature check below
    // pass without a new screenshot.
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
    // Two taps have landed by now, one by path and one at 540,330, which lies on the same button.
    // `text` keeps the markup and `plainText` is the same string without the tags.
    EXPECT_EQ(r.answers[3]["tree"]["text"], "Taps: <b>2</b>");
    EXPECT_EQ(r.answers[3]["tree"]["plainText"], "Taps: 2");
    EXPECT_EQ(r.answers[4]["hit"], "Canvas/Background"); // a tap beside the button counts nothing
    // The whole tree: the canvas with its children, each with name, flags and components.
    const Json& roots = r.answers[5]["tree"];
    ASSERT_TRUE(roots.is_array());
    // The order of the roots is not relied on. Without this flag the loop would pass just as well
    // on a tree that has no canvas at all.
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
    // Zeroed first, so a missing or too short file leaves bytes that cannot match the signature.
    char magic[8] = {};
    f.read(magic, 8);
    // A PNG file starts with the byte 0x89 and then the letters P, N and G, so the comparison
    // skips one byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::filesystem::remove(png);
}

TEST(AutomationDriver, TheBackKeyAsksBeforeLeavingAMatchAndAsksAgainToStay) {
    // The first back key opens the panel (answer 2 shows it) and the second closes it (answer 4).
    // An unknown key and a missing one are refused in between, then a third back key opens the
    // panel again so that its leave button can be tapped.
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
                              "--board --seed 5");
    ASSERT_EQ(r.answers.size(), 10u);
    // Compared as a whole object, so a field added to the answer of `key` fails here too.
    EXPECT_EQ(r.answers[1], (Json{{"ok", true}, {"key", "back"}}));
    EXPECT_TRUE(r.answers[2]["tree"]["active"].get<bool>()) << r.rawLines[2];
    EXPECT_FALSE(r.answers[4]["tree"]["active"].get<bool>()) << "a second back key stays";
    EXPECT_FALSE(r.answers[5]["ok"].get<bool>());
    EXPECT_FALSE(r.answers[6]["ok"].get<bool>());
    EXPECT_EQ(r.answers[8]["hit"], "Canvas/LeaveMatchPanel/Card/LeaveButton");
    EXPECT_EQ(r.answers[9]["scene"], "PelmoHome");
}

TEST(AutomationDriver, HostileLinesGetShortErrorsAndTheDriverGoesOn) {
    // The brackets balance, so nesting depth is the only thing wrong with this value. At 200000
    // bytes it stays well under the line cap, which would otherwise answer first.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 2u << 20 is 2097152 characters, twice the cap of 1048576 bytes. The line is a valid `scene`
    // command otherwise, so only its length can get it refused.
    const std::string huge = "{\"cmd\":\"scene\",\"pad\":\"" + std::string(2u << 20, 'x') + "\"}";
    const std::string longBad = std::string(900000, 'x'); // under the cap, but not JSON
    struct Case {
        std::string line;
        std::string error; // the start of the error text
    };
    // The order matters, since answer i is checked against case i. The numbers are valid JSON but
    // out of range: 1e39 is more than a float can hold (about 3.4e38), and 9007199254740992 is 2
    // to the 53rd, up to which a double holds every whole number.
    const Case cases[] = {
        {"{\"cmd\":\"call\",\"object\":\"SocketManager\",\"method\":\"EmitEvent\",\"arg\":" + deep + "}",
         "bad JSON: JSON nested more than 256 levels"},
        {huge, "a command line holds at most 1048576 bytes"},
        {longBad, "bad JSON: "},
        {"{\"cmd\":\"fly" + std::string(5000, 'y') + "\"}", "unknown command 'flyyy"},
        {"{\"cmd\":\"logs\",\"from\":1e30}", "'from' must be a number from 0 to 9007199254740992"},
        {"{\"cmd\":\"logs\",\"from\":-1}", "'from' must be a number from 0 to 9007199254740992"},
        {"{\"cmd\":\"tap\",\"x\":1e39,\"y\":10}", "'x' must be a number from -1000000 to 1000000"},
        {"{\"cmd\":\"press\",\"x\":10,\"y\":-1e39}", "'y' must be a number from -1000000 to 1000000"},
        {"{\"cmd\":\"step\",\"frames\":1e300}", "'frames' must be a number from 0 to 5184000"},
        {"{\"cmd\":\"wait\",\"log\":\"x\",\"timeout\":1e308}", "'timeout' must be a number from 0 to 86400"},
    };
    std::string input;
    for (const Case& c : cases)
        input += c.line + "\n";
    input += "{\"cmd\":\"scene\"}\n";
    const DriverRun r = Drive(input);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.answers.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Json& a = r.answers[i];
        ASSERT_TRUE(a.is_object()) << i;
        EXPECT_EQ(a["ok"], false) << i;
        const std::string error = a.value("error", "");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. A missing `error` reads as empty text and fails it without throwing.
        EXPECT_EQ(error.rfind(cases[i].error, 0), 0u) << i << ": " << error;
        EXPECT_LT(r.rawLines[i].size(), 400u) << i << ": the answer echoes no more than a short piece";
    }
    EXPECT_EQ(r.answers.back()["ok"], true) << "the driver still answers";
}

TEST(AutomationDriver, ADownGameServerIsNotRedialledAsFastAsGameTimeIsStepped) {
    // Two minutes of game time pass in milliseconds; the re-dial waits for three real seconds.
    const std::string down = "http://127.0.0.1:" + std::to_string(ruvi_test::ClosedPort());
    // Taken before the program starts, so the measured time includes its start and is never
    // shorter than the time it had for dialling.
    const auto started = std::chrono::steady_clock::now();
    const DriverRun r =
        Drive("{\"cmd\":\"call\",\"object\":\"SocketManager\",\"method\":\"InitSocket\",\"arg\":\"t\"}\n"
              "{\"cmd\":\"step\",\"seconds\":120}\n"
              "{\"cmd\":\"logs\",\"from\":0}\n",
              "--backend-url " + down);
    ASSERT_EQ(r.answers.size(), 3u);
    EXPECT_EQ(r.answers[0]["ok"], true) << r.rawLines[0];
    size_t dials = 0;
    bool closed = false;
    for (const Json& line : r.answers[2]["lines"]) {
        const std::string text = line["text"];
        // Dials are counted by how their line begins, whatever follows, while the closing message
        // has to match in full.
        if (text.rfind("[GameServer] Establishing connection", 0) == 0) ++dials;
        if (text == "[SocketManager] Connection closed! Retrying in 3s...") closed = true;
    }
    EXPECT_TRUE(closed) << r.rawLines[2];
    // One dial, and one more for every three real seconds the run took (a slow machine steps
    // the two minutes in more than three seconds).
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(dials, 1u) << r.rawLines[2];
    // The cast rounds down: a run of 2.9 seconds allows one dial, one of 7 seconds allows three.
    // Were the wait counted in game time, 120 stepped seconds would allow about forty.
    EXPECT_LE(dials, 1u + static_cast<size_t>(real / 3)) << real << " s real: " << r.rawLines[2];
}
