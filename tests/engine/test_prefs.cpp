/*
 * Checks the stored key and value settings: typed reads with fallbacks, what survives a restart or
 * a killed process, file permissions and recovery from an unreadable file. Prefs is one static
 * store, so a test opens it on a temporary directory or in memory, changes it, and reopens it to
 * see what reached the disk. Changes are visible to reads at once but reach the next Open only
 * through Save.
 */
#include "engine/io/prefs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/io/log.h"
#include "support/temp_dir.h"

using namespace engine;
using ruvi_test::TempDir;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        logStart = Log::LastSeq();
        // This directory does not exist yet, so Open has to create it.
        dataDir = dir / "data";
    }
    // Switches the store to memory before the temporary directory goes away with the fixture.
    void TearDown() override { Prefs::OpenInMemory(); }

    // Gives the permission bits alone. If the path cannot be read, the test is marked as failed
    // and the zeroed struct makes the result 0.
    int Mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }

    TempDir dir;
    std::string dataDir;
    uint64_t logStart = 0;
};

} // namespace

TEST_F(PrefsTest, TypedValuesAreVisibleAtOnce) {
    Prefs::OpenInMemory();
    Prefs::SetString("AuthToken", "tok");
    Prefs::SetInt("sound", 1);
    Prefs::SetFloat("UserCoins", 12.5f);
    EXPECT_EQ(Prefs::GetString("AuthToken"), "tok");
    EXPECT_EQ(Prefs::GetInt("sound"), 1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("UserCoins"), 12.5f);
    // Absent or stored with another type: the fallback.
    EXPECT_EQ(Prefs::GetString("PlayerId", "none"), "none");
    // A value of another type is not converted: the text under AuthToken gives the caller's -1.
    EXPECT_EQ(Prefs::GetInt("AuthToken", -1), -1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("sound", 2.0f), 2.0f);
    EXPECT_TRUE(Prefs::HasKey("sound"));
    // Keys come back in byte order, with capitals before small letters, so "sound" is last
    // although it was set before UserCoins.
    EXPECT_EQ(Prefs::Keys(), (std::vector<std::string>{"AuthToken", "UserCoins", "sound"}));
    EXPECT_EQ(Prefs::TypeOf("AuthToken"), PrefType::Text);
    EXPECT_EQ(Prefs::TypeOf("sound"), PrefType::Integer);
    EXPECT_EQ(Prefs::TypeOf("UserCoins"), PrefType::Real);
    EXPECT_EQ(Prefs::TypeOf("PlayerId"), PrefType::None);
    Prefs::DeleteKey("sound");
    EXPECT_FALSE(Prefs::HasKey("sound"));
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("AuthToken"));
}

TEST_F(PrefsTest, SavedValuesSurviveARestartUnsavedOnesDoNot) {
    ASSERT_TRUE(Prefs::Open(dataDir).ok());
    Prefs::SetString("PlayerName", "Asha \u20B9");
    Prefs::SetInt("IsAdvancedDice", 1);
    Prefs::SetFloat("selectedEntryFee", 0.1f);
    Prefs::SetString("gone", "x");
    ASSERT_TRUE(Prefs::Save());
    // The second Save has to write a removal as well as a new value, otherwise "gone" would return
    // on reopening.
    Prefs::DeleteKey("gone");
    Prefs::SetString("PlayerId", "p1");
    ASSERT_TRUE(Prefs::Save());
    Prefs::SetString("unsaved", "lost");
    // Close does not save, so the value set just before is lost.
    Prefs::Close();

    ASSERT_TRUE(Prefs::Open(dataDir).ok());
    EXPECT_EQ(Prefs::GetString("PlayerName"), "Asha \u20B9");
    EXPECT_EQ(Prefs::GetInt("IsAdvancedDice"), 1);
    // Plain equality is meant here: a float that went through rounded text could come back
    // slightly different.
    EXPECT_EQ(Prefs::GetFloat("selectedEntryFee"), 0.1f); // exactly the same float
    EXPECT_EQ(Prefs::GetString("PlayerId"), "p1");
    EXPECT_FALSE(Prefs::HasKey("gone"));
    EXPECT_FALSE(Prefs::HasKey("unsaved"));

    Prefs::DeleteAll();
    Prefs::SetString("after", "clear");
    ASSERT_TRUE(Prefs::Save());
    ASSERT_TRUE(Prefs::Open(dataDir).ok());
    EXPECT_FALSE(Prefs::HasKey("PlayerName"));
    EXPECT_EQ(Prefs::GetString("after"), "clear");
}

TEST_F(PrefsTest, AKilledProcessKeepsWhatItSaved) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe exits from here: no gtest, no destructors.
        if (!Prefs::Open(dataDir).ok()) _exit(3);
        Prefs::SetString("AuthToken", "saved-token");
        Prefs::SetInt("sound", 1);
        if (!Prefs::Save()) _exit(4);
        // Changes the value in memory only, so the parent must find the one saved before it.
        Prefs::SetString("AuthToken", "never-saved");
        // SIGKILL cannot be caught, so no exit handler or destructor gets a chance to write
        // anything more.
        raise(SIGKILL);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit codes 3, 4 and 5 tell a failed open, a failed save and a signal that did not kill
    // apart.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    ASSERT_TRUE(Prefs::Open(dataDir).ok());
    EXPECT_EQ(Prefs::GetString("AuthToken"), "saved-token");
    EXPECT_EQ(Prefs::GetInt("sound"), 1);
}

TEST_F(PrefsTest, FileAndDirectoryAreOwnerOnly) {
    // With this mask, default modes would come out as 0755 and 0644, so the 0700 and 0600 below
    // must be set by the store itself. The result is held in a bool so that the old mask is back
    // before an assertion can leave the test.
    const mode_t saved = ::umask(022); // what a desktop session usually has
    const bool opened = Prefs::Open(dataDir + "/nested").ok();
    ::umask(saved);
    ASSERT_TRUE(opened);
    Prefs::SetString("k", "v");
    ASSERT_TRUE(Prefs::Save());
    EXPECT_EQ(Mode(dataDir), 0700);
    EXPECT_EQ(Mode(dataDir + "/nested"), 0700);
    EXPECT_EQ(Mode(Prefs::FilePath()), 0600);
}

TEST_F(PrefsTest, ACorruptFileIsMovedAsideAndAFreshOneStarts) {
    std::filesystem::create_directories(dataDir);
    const std::string file = dataDir + "/" + Prefs::FILE_NAME;
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before Open reads it.
    std::ofstream(file) << std::string(4096, 'x');

    ASSERT_TRUE(Prefs::Open(dataDir).ok());
    EXPECT_TRUE(Log::Contains("[Prefs] The stored settings file could not be read", logStart));
    EXPECT_TRUE(Prefs::IsPersistent());
    // Counts the names that begin with the file name plus ".corrupt-"; rfind with position 0 works
    // as a prefix test.
    int asides = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir))
        asides += entry.path().filename().string().rfind(std::string(Prefs::FILE_NAME) + ".corrupt-", 0) == 0;
    EXPECT_EQ(asides, 1);

    Prefs::SetString("PlayerId", "p2");
    ASSERT_TRUE(Prefs::Save());
    ASSERT_TRUE(Prefs::Open(dataDir).ok());
    EXPECT_EQ(Prefs::GetString("PlayerId"), "p2");
}
