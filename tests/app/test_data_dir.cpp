// The data directory as the real program treats it: an empty flag is refused, an existing
// directory is made owner-only, and stored settings that can only live in memory say so when
// they are saved.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "temp_dir.h"

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string err;
};

// The program with exactly these arguments (no data directory added) and `input` on stdin.
ProgramRun RunWith(const std::string& args, const std::string& input, const ruvi_test::TempDir& dir) {
    const std::string in = dir / "in.txt", err = dir / "err.txt";
    std::ofstream(in) << input;
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + RUVI_APP_PATH +
                            " " + args + " <" + in + " >/dev/null 2>" + err;
    ProgramRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream text;
    text << std::ifstream(err).rdbuf();
    r.err = text.str();
    return r;
}

size_t Count(const std::string& text, const std::string& fragment) {
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(DataDirectory, AnEmptyFlagIsRefusedLikeAnyBadFlag) {
    ruvi_test::TempDir dir;
    for (const char* flag : {"--data-dir \"\"", "--data-dir="}) {
        const ProgramRun r = RunWith(std::string("--headless --frames 1 ") + flag, "", dir);
        EXPECT_EQ(r.exitCode, 2) << flag << "\n" << r.err;
        EXPECT_NE(r.err.find("--data-dir needs a directory, not an empty text"), std::string::npos) << r.err;
    }
}

TEST(DataDirectory, AnExistingDirectoryOfOursIsMadeOwnerOnly) {
    ruvi_test::TempDir dir;
    const std::string data = dir / "data";
    std::filesystem::create_directory(data);
    ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
    const ProgramRun r = RunWith("--headless --frames 1 --data-dir " + data, "", dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(r.err.find("made it owner-only"), std::string::npos) << r.err;
}

TEST(DataDirectory, SettingsKeptInMemoryOnlyReportEverySaveAsFailedAndSayItOnce) {
    ruvi_test::TempDir dir;
    const std::string notADirectory = dir / "file";
    std::ofstream(notADirectory) << "x";

    // The program: saves on the way to the background, and again at the end.
    const ProgramRun r =
        RunWith("--headless --automation --data-dir " + notADirectory,
                "{\"cmd\":\"background\",\"on\":true}\n{\"cmd\":\"background\",\"on\":false}\n"
                "{\"cmd\":\"quit\"}\n",
                dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r.err, "Saving the stored settings failed: they are kept in memory only for this run"),
              1u)
        << r.err;

    // In process: each Save says false; memory by choice (tests) saves without complaint.
    engine::Log::SetEcho(false);
    EXPECT_FALSE(engine::Prefs::Open(notADirectory).ok());
    engine::Prefs::SetString("AuthToken", "abc");
    EXPECT_FALSE(engine::Prefs::Save());
    EXPECT_FALSE(engine::Prefs::Save());
    EXPECT_EQ(engine::Prefs::GetString("AuthToken"), "abc");
    engine::Prefs::OpenInMemory();
    engine::Prefs::SetString("AuthToken", "abc");
    EXPECT_TRUE(engine::Prefs::Save());
}
