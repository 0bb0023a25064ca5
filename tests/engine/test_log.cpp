#include "engine/io/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "support/temp_dir.h"

using namespace engine;

namespace {

const std::string JWT = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl";

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        start = Log::LastSeq();
    }
    void TearDown() override {
        Log::ClearSecrets();
        Log::CloseFile();
    }
    uint64_t start = 0;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST_F(LogTest, CredentialsAreMaskedInEveryForm) {
    struct Case {
        std::string line;
        std::string masked;
    };
    const Case cases[] = {
        {"Authorization: Bearer " + JWT, "Authorization: Bearer eyJh\u2026"},
        {"header bearer  " + JWT + " sent", "header bearer  eyJh\u2026 sent"},
        {R"(SocketManager.ReceiveGameData: Received data: {"message":"13","token":")" + JWT +
             R"(","players":"4"})",
         R"(SocketManager.ReceiveGameData: Received data: {"message":"13","token":"eyJh…","players":"4"})"},
        {R"({"AuthToken" : "abcdefghijklmnop"})", R"({"AuthToken" : "abcd…"})"},
        {R"({"phoneNumber":"9999999999","otpValue":"4321"})",
         R"({"phoneNumber":"9999999999","otpValue":"…"})"},
        {R"({"otp": 123456, "password":"hunter2"})", R"({"otp": …, "password":"…"})"},
        {R"(forwarded "{\"idToken\":\"abcdefghijklmnop\"}")", R"(forwarded "{\"idToken\":\"abcd…\"}")"},
        {"ruvi://play?gameId=13&token=abcdefghijklmnop&players=4",
         "ruvi://play?gameId=13&token=abcd…&players=4"},
        {"join-game,token:abcdefghijklmnop,roomId:r1", "join-game,token:abcd…,roomId:r1"},
        {"AuthToken: abcdefghijklmnop", "AuthToken: abcd…"},
        // Game lines that only talk about tokens stay as written.
        {"[WIN_CHECK] isOneToken: False, pieces count: 4", "[WIN_CHECK] isOneToken: False, pieces count: 4"},
        {"HomeUIManager: Game Mode Parsed - OneToken: True, Mania: False, Timer: False, AdvancedDice: False "
         "(Source Mode: onetoken)",
         "HomeUIManager: Game Mode Parsed - OneToken: True, Mania: False, Timer: False, AdvancedDice: False "
         "(Source Mode: onetoken)"},
        {"[LoginScreen] Login failed: No token in response or response null",
         "[LoginScreen] Login failed: No token in response or response null"},
        {"[NetworkManager] Initialized. Token present: True",
         "[NetworkManager] Initialized. Token present: True"},
        {"[GoogleSignIn] WebClientId: 123456789012...", "[GoogleSignIn] WebClientId: 123456789012..."},
        {R"({"tokenType":"x","gameMode":"onetoken","token":""})",
         R"({"tokenType":"x","gameMode":"onetoken","token":""})"},
    };
    for (const auto& c : cases) {
        const uint64_t before = Log::LastSeq();
        Log::Info(c.line);
        const auto lines = Log::Since(before);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, c.masked);
    }
}

TEST_F(LogTest, RegisteredSecretsAreMaskedWhereverTheyAppear) {
    Log::AddSecret("s3cr3t-default-token");
    Log::AddSecret("abc"); // too short to mask without hiding ordinary words
    Log::Warning("loaded s3cr3t-default-token;again:s3cr3t-default-token abc");
    EXPECT_TRUE(Log::Contains("loaded s3cr\u2026;again:s3cr\u2026 abc", start));
    EXPECT_FALSE(Log::Contains("s3cr3t-default-token", start));
    EXPECT_EQ(Log::Mask("x s3cr3t-default-token"), "x s3cr\u2026");
}

TEST_F(LogTest, FileGetsTheMaskedLinesOwnerOnlyAndRotates) {
    ruvi_test::TempDir dir;
    ASSERT_TRUE(Log::OpenFile(dir.str()));
    Log::Error("Authorization: Bearer " + JWT);
    const std::string path = dir / "ruvi.log";
    EXPECT_EQ(Log::FilePath(), path);
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("[error] Authorization: Bearer eyJh\u2026"), std::string::npos);
    EXPECT_EQ(text.find(JWT), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);

    const std::string filler(1000, 'z');
    for (long written = 0; written <= Log::MAX_FILE_BYTES; written += static_cast<long>(filler.size()))
        Log::Info(filler);
    Log::Info("after rotation");
    EXPECT_TRUE(std::filesystem::exists(path + ".1"));
    EXPECT_LT(std::filesystem::file_size(path), static_cast<uintmax_t>(Log::MAX_FILE_BYTES / 2));
    EXPECT_NE(ReadAll(path).find("after rotation"), std::string::npos);
    Log::ClearCaptured();
}
