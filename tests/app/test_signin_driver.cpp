// The whole way in, as a person drives the real program: the splash, the sign-in screen, a
// one-time password and home, against a scripted backend on 127.0.0.1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "http_test_server.h"
#include "run_ruvi.h"

namespace {

using nlohmann::json;

// The whole script is written to the program's standard input up front, and its answers are
// checked only after it has exited, one output line per command.
TEST(SignInDriver, SplashThenPhoneAndPasswordThenHome) {
    ruvi_test::TestHttpServer server;
    server.Reply("GET", "/api/v1/app/app-config", 200, R"({"success":true,"config":{}})");
    server.Reply("POST", "/api/v1/auth/sendOtp", 200, R"({"message":"OTP sent"})");
    server.Reply("POST", "/api/v1/auth/verifyOtp", 200, R"({"message":"ok","token":"driver-token-5d"})");
    ASSERT_TRUE(server.Start());

    const std::string login = "PelmoAuth_Canvas/Loginscreenpanel/";
    const std::string otp = "PelmoAuth_Canvas/Otpverifypanel/";
    // The checks below pick answers by position: 0 and 9 are the two "scene" commands and 10 is
    // "prefs", so a command added in between shifts them. The waits hold the script until a screen
    // or a reply is there, before the next step depends on it.
    const json commands[] = {
        {{"cmd", "scene"}},
        {{"cmd", "wait"}, {"path", login + "Title"}, {"text", "Sign in"}, {"timeout", 30}},
        {{"cmd", "type"}, {"path", login + "PhoneInput"}, {"text", "9876543210"}},
        {{"cmd", "tap"}, {"path", login + "SendOtpButton"}},
        {{"cmd", "wait"},
         {"path", "PelmoAuth_Canvas/StatusText"},
         {"text", "Enter the OTP sent to your phone."},
         {"timeout", 30}},
        {{"cmd", "type"}, {"path", otp + "OtpInput"}, {"text", "123456"}},
        {{"cmd", "tap"}, {"path", otp + "VerifyOtpButton"}},
        {{"cmd", "wait"}, {"log", "[LoginScreen] Calling UIManager.Instance.ShowHome()"}, {"timeout", 30}},
        {{"cmd", "step"}, {"frames", 2}},
        {{"cmd", "scene"}},
        {{"cmd", "prefs"}},
    };
    std::string input;
    for (const json& c : commands)
        input += c.dump() + "\n";

    // No data directory is passed, so RunRuvi uses a fresh one and the token checked below can
    // only come from this run.
    const ruvi_test::RuviRun run =
        ruvi_test::RunRuvi("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy",
                           "--headless --automation --backend-url " + server.Url(), input);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<json> answers;
    std::istringstream lines(run.out);
    // With exceptions off, a line that is not JSON becomes a discarded value and still counts in
    // the size check.
    for (std::string line; std::getline(lines, line);)
        answers.push_back(json::parse(line, nullptr, false));
    // Must stop the test on a mismatch, since the fixed indices below would otherwise run past the
    // end.
    ASSERT_EQ(answers.size(), std::size(commands)) << run.out;
    EXPECT_EQ(answers[0]["scene"], "Splash");
    for (size_t i = 1; i < answers.size(); ++i)
        EXPECT_EQ(answers[i]["ok"], true) << i << ": " << answers[i].dump();
    EXPECT_EQ(answers[9]["scene"], "PelmoHome");
    EXPECT_EQ(answers[10]["prefs"]["AuthToken"], "driver-token-5d");
    // The body is compared as text, so member order matters too: the ten digits typed go out with
    // +91 in front, and the empty "refferBy" is still sent.
    bool verified = false;
    for (const auto& r : server.Seen())
        if (r.path == "/api/v1/auth/verifyOtp")
            verified = r.body == R"({"phoneNumber":"+919876543210","otpValue":"123456","refferBy":""})";
    EXPECT_TRUE(verified);
}

} // namespace
