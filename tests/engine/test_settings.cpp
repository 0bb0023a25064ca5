/*
 * Checks how settings are merged from flags, environment variables and a JSON file, which input is
 * refused or only warned about, and what installing them changes. ParseSettings receives its
 * arguments and environment as values, so the tests never alter the real environment. Install does
 * change shared state, namely the current settings, the random source and the log's masking, and
 * TearDown undoes that. Log checks search from the sequence number taken in SetUp, so messages
 * from earlier tests do not count.
 */
#include "engine/io/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "engine/io/log.h"
#include "engine/io/random.h"
#include "support/temp_dir.h"

using namespace engine;
using ruvi_test::TempDir;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        start = Log::LastSeq();
        // HOME points into the temporary directory, so the default data directory falls inside it
        // and no real user file is picked up.
        env = {{"HOME", dir / "home"}};
    }
    void TearDown() override {
        // Installing default settings also removes a seed left by a test; the masked secrets are
        // cleared separately.
        Settings::Install(Settings{});
        Log::ClearSecrets();
    }
    void WriteFile(const std::string& path, const std::string& text) {
        // The stream is a temporary, so the file is closed by the end of this statement.
        // Owner-only mode then keeps the warning about readable secrets away from tests that do
        // not ask for it.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), 0600);
    }

    TempDir dir;
    Environment env;
    uint64_t start = 0;
};

} // namespace

TEST_F(SettingsTest, DefaultsKeepSecretsEmptyExceptTheDecryptionKey) {
    auto s = ParseSettings({}, env);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->dataDir, dir / "home/.local/share/ruvi");
    EXPECT_EQ(s->decryptionKey, "TablaRoseBin0869");
    EXPECT_EQ(s->defaultToken, "");
    EXPECT_EQ(s->defaultOtp, "");
    EXPECT_EQ(s->googleClientId, "");
    EXPECT_EQ(s->appVersion, "1.0.0");
    EXPECT_FALSE(s->seed.has_value());
    EXPECT_EQ(s->settingsFile, "");

    env["XDG_DATA_HOME"] = dir / "xdg";
    EXPECT_EQ(ParseSettings({}, env)->dataDir, dir / "xdg/ruvi");
    // A relative path is not accepted here, so the directory derived from HOME applies again.
    env["XDG_DATA_HOME"] = "relative/ignored";
    EXPECT_EQ(ParseSettings({}, env)->dataDir, dir / "home/.local/share/ruvi");
}

TEST_F(SettingsTest, FlagsOverrideVariablesOverrideTheFile) {
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    // The keys overlap on purpose: probe-host is set in the file, a variable and a flag,
    // backend-url in the file and a variable, and default-token only in the file, so each result
    // shows which source won.
    WriteFile(data + "/settings.json", R"({"backend-url":"https://file.example","probe-host":"probe.file",
        "default-token":"file-token","download-link":"https://dl.file","app-version":"2.0"})");
    env["RUVI_BACKEND_URL"] = "https://env.example";
    env["RUVI_PROBE_HOST"] = "probe.env";
    env["RUVI_SEED"] = "7"; // never taken from the environment

    auto s = ParseSettings({"--data-dir", data, "--probe-host=probe.flag", "--scene", "PelmoHome",
                            "--headless", "--google-client-id", "client.apps"},
                           env);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->settingsFile, data + "/settings.json");
    EXPECT_EQ(s->backendUrl, "https://env.example");
    EXPECT_EQ(s->probeHost, "probe.flag");
    EXPECT_EQ(s->defaultToken, "file-token");
    EXPECT_EQ(s->downloadLink, "https://dl.file");
    EXPECT_EQ(s->appVersion, "2.0");
    EXPECT_EQ(s->googleClientId, "client.apps");
    EXPECT_EQ(s->serverFallbackHost, "127.0.0.1");
    EXPECT_FALSE(s->seed.has_value());
    // Arguments the parser does not know are no error; they are kept in their original order.
    EXPECT_EQ(s->rest, (std::vector<std::string>{"--scene", "PelmoHome", "--headless"}));

    const std::string other = dir / "other.json";
    WriteFile(other, R"({"default-otp":"123456"})");
    // Naming a file this way replaces the data directory's settings.json; the two are not merged.
    env["RUVI_SETTINGS"] = other;
    auto viaVariable =
        ParseSettings({"--data-dir", data, "--seed", "42", "--launch-url", "ruvi://x?gameId=1"}, env);
    ASSERT_TRUE(viaVariable.ok()) << viaVariable.error();
    EXPECT_EQ(viaVariable->defaultOtp, "123456");
    EXPECT_EQ(viaVariable->defaultToken, ""); // the data dir's file is not read as well
    EXPECT_EQ(viaVariable->seed, std::optional<uint64_t>(42));
    EXPECT_EQ(viaVariable->launchUrl, "ruvi://x?gameId=1");
}

TEST_F(SettingsTest, BadInputIsAnError) {
    const std::string malformed = dir / "malformed.json";
    WriteFile(malformed, "{\"backend-url\": ");
    const std::string numeric = dir / "numeric.json";
    // A bare number is refused and not turned into text.
    WriteFile(numeric, R"({"app-version": 2})");
    struct Case {
        std::vector<std::string> args;
        Environment env;
        const char* reason;
    };
    // "12abc" fails although it starts with digits, and -1 fails because a seed is unsigned.
    const Case cases[] = {
        {{"--backend-url"}, env, "--backend-url needs a value"},
        {{"--seed", "12abc"}, env, "--seed needs a whole number"},
        {{"--seed=-1"}, env, "--seed needs a whole number"},
        {{"--settings", dir / "missing.json"}, env, "missing.json"},
        {{"--settings", malformed}, env, "malformed.json"},
        {{"--settings", numeric}, env, "'app-version' must be a text"},
        {{}, Environment{}, "no data directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        auto s = ParseSettings(c.args, c.env);
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().find(c.reason), std::string::npos) << s.error();
    }
}

TEST_F(SettingsTest, WarningsForUnknownKeysBadKeysAndReadableSecrets) {
    const std::string file = dir / "s.json";
    WriteFile(file, R"({"default-token":"abcdefghijklmnop","decryption-key":"short","colour":"red"})");
    ::chmod(file.c_str(), 0644);
    // The unknown key, the five-character key and the open file mode only produce warnings;
    // parsing still succeeds.
    ASSERT_TRUE(ParseSettings({"--settings", file}, env).ok());
    EXPECT_TRUE(Log::Contains("unknown key 'colour' ignored", start));
    EXPECT_TRUE(Log::Contains("decryption-key must be 16 characters (it has 5)", start));
    EXPECT_TRUE(Log::Contains("holds secrets and is readable by other users", start));
}

TEST_F(SettingsTest, InstallMasksSecretsAndSeedsTheRandomSource) {
    auto s = ParseSettings({"--default-token", "default-token-0123456789", "--seed", "5"}, env);
    ASSERT_TRUE(s.ok());
    Settings::Install(*s);
    EXPECT_EQ(Settings::Current().defaultToken, "default-token-0123456789");
    Log::Info("token in use default-token-0123456789");
    // The mask keeps the first four characters and an ellipsis. It works only for lines logged
    // after Install has registered the token.
    EXPECT_TRUE(Log::Contains("token in use defa\u2026", start));
    EXPECT_TRUE(Random::Global().IsDeterministic());
    EXPECT_TRUE(Log::Contains("[Random] Deterministic draws from seed 5", start));

    // Settings without a seed put the random source back to unpredictable draws.
    Settings::Install(Settings{});
    EXPECT_FALSE(Random::Global().IsDeterministic());
}
