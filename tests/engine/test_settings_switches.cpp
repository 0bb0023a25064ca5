// Yes-or-no settings and the data directory flag, as the settings parser reads them from the
// flags, the environment and the file.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/log.h"
#include "engine/io/settings.h"
#include "temp_dir.h"

using namespace engine;

// Each row runs ParseSettings once with its own flags, variables and file, then checks either the
// parsed value or a piece of the error. The row with --allow-insecure-http=0 and the variable set
// to 1 expects false, so a flag outranks the environment.
TEST(SettingsSwitches, AllowInsecureHttpIsTrueOrFalseWhereverItComesFrom) {
    Log::SetEcho(false);
    ruvi_test::TempDir dir;
    const std::string file = dir / "settings.json";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Environment env;
        const char* fileText; // null: no file
        bool ok;
        bool allowed;
        const char* error; // part of it, when not ok
    };
    const Case cases[] = {
        {"default", {}, {}, nullptr, true, false, ""},
        {"flag", {"--allow-insecure-http", "true"}, {}, nullptr, true, true, ""},
        {"flag with =",
         {"--allow-insecure-http=0"},
         {{"RUVI_ALLOW_INSECURE_HTTP", "1"}},
         nullptr,
         true,
         false,
         ""},
        {"variable", {}, {{"RUVI_ALLOW_INSECURE_HTTP", "1"}}, nullptr, true, true, ""},
        {"file boolean", {}, {}, R"({"allow-insecure-http": true})", true, true, ""},
        {"file text", {}, {}, R"({"allow-insecure-http": "false"})", true, false, ""},
        {"flag not a switch",
         {"--allow-insecure-http", "yes"},
         {},
         nullptr,
         false,
         false,
         "allow-insecure-http must be true or false, not 'yes'"},
        {"file not a switch",
         {},
         {},
         R"({"allow-insecure-http": 1})",
         false,
         false,
         "the value of 'allow-insecure-http' must be true or false"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", dir / "data"});
        if (c.fileText) {
            // The temporary stream is gone at the end of this statement, so the text is flushed
            // and the file closed before ParseSettings reads it. Opening also truncates, so
            // nothing of an earlier row's text is left.
            std::ofstream(file) << c.fileText;
            args.insert(args.end(), {"--settings", file});
        }
        auto s = ParseSettings(args, c.env);
        ASSERT_EQ(s.ok(), c.ok) << c.what << ": " << s.error();
        if (c.ok) {
            EXPECT_EQ(s->allowInsecureHttp, c.allowed) << c.what;
            // No argument may be left over, whichever of the two spellings the flag used.
            EXPECT_TRUE(s->rest.empty()) << c.what;
        } else {
            EXPECT_NE(s.error().find(c.error), std::string::npos) << c.what << ": " << s.error();
        }
    }
}

// An empty flag fails in both spellings, even though HOME could supply a default.
TEST(SettingsSwitches, AnEmptyDataDirFlagIsRefusedAndAnEmptyVariableMeansUnset) {
    const Environment env = {{"HOME", "/home/asha"}};
    auto flag = ParseSettings({"--data-dir", ""}, env);
    ASSERT_FALSE(flag.ok());
    EXPECT_EQ(flag.error(), "--data-dir needs a directory, not an empty text");
    EXPECT_FALSE(ParseSettings({"--data-dir="}, env).ok());

    Environment empty = env;
    // Copying env keeps HOME, so with the variable present but empty the directory falls back to
    // HOME plus .local/share/ruvi rather than to an empty path.
    empty["RUVI_DATA_DIR"] = "";
    auto variable = ParseSettings({}, empty);
    ASSERT_TRUE(variable.ok()) << variable.error();
    EXPECT_EQ(variable->dataDir, "/home/asha/.local/share/ruvi");
}
