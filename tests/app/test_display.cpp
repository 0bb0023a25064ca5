// Without a display the window front end refuses to run windowless in silence: it says so and
// what to run instead. Headless runs need no display, and a video driver named on purpose
// (the tests' dummy one) is taken as meant.
#include "case_name.h"
#include "run_ruvi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Goes in front of the program. Unsetting the three variables makes the result independent of the
// machine the tests run on, and `timeout` ends a run that would otherwise keep its window loop
// going; its exit code 124 matches no case.
const std::string NO_DISPLAY =
    "timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy";

// `saysNoDisplay` picks the check: either standard error is exactly the refusal and standard
// output is empty, or the refusal must not appear and other log text is allowed.
struct DisplayCase {
    std::string name;
    std::string env;
    std::string args;
    std::string input;
    int exitCode;
    bool saysNoDisplay;
};
RUVI_CASE_PRINTS_NAME(DisplayCase)

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, WindowOnlyWhereItCanShow) {
    const DisplayCase& c = GetParam();
    const ruvi_test::RuviRun run = ruvi_test::RunRuvi(c.env, c.args, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.substr(0, 2000);
    const std::string expected =
        "ruvi: no display found (DISPLAY and WAYLAND_DISPLAY are not set), so no window "
        "can open.\n"
        "  without a window:     ./ruvi --headless --automation   (JSON commands on "
        "standard input; see README.md)\n"
        "  on a virtual display: xvfb-run -a ./ruvi play\n";
    if (c.saysNoDisplay) {
        EXPECT_EQ(run.err, expected) << "the reason and what to run instead, and nothing else";
        EXPECT_TRUE(run.out.empty()) << run.out;
    } else {
        EXPECT_EQ(run.err.find("no display found"), std::string::npos) << run.err.substr(0, 2000);
    }
}

// `env` takes its -u options first and assignments after them, so the driver appended in the last
// case survives the unsetting. That case differs from `WindowDriverWithoutADisplay` in nothing
// else, and the exit code goes from 1 to 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, DisplayTest,
    ::testing::Values(DisplayCase{"WindowWithoutADisplay", NO_DISPLAY, "", "", 1, true},
                      DisplayCase{"WindowDriverWithoutADisplay", NO_DISPLAY, "--automation",
                                  "{\"cmd\":\"quit\"}\n", 1, true},
                      DisplayCase{"HeadlessWithoutADisplay", NO_DISPLAY, "--headless --frames 2", "", 0,
                                  false},
                      DisplayCase{"AutomationWithoutADisplay", NO_DISPLAY, "--headless --automation",
                                  "{\"cmd\":\"scene\"}\n", 0, false},
                      DisplayCase{"DummyDriverChosenOnPurpose", NO_DISPLAY + " SDL_VIDEODRIVER=dummy",
                                  "--automation", "{\"cmd\":\"quit\"}\n", 0, false}),
    CaseName{});

} // namespace
