/*
 * Checks clip loading, the rules of AudioOutput, the length read from a WAV header and the SDL
 * backend. Most tests install a SilentAudio, which records what was started and stopped;
 * AudioOutput is not handed a backend, so it reaches the installed one through shared state. That
 * state and the asset directory are replaced around each fixture test, while the last two tests
 * work without the fixture.
 */
#include "engine/core/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/io/assets.h"
#include "support/temp_dir.h"

using namespace engine;

namespace {

class AudioTest : public ::testing::Test {
protected:
    // InstallNew returns a reference to the installed backend. The pointer kept here is valid only
    // while that backend stays installed.
    void SetUp() override { silent = &SilentAudio::InstallNew(); }
    void TearDown() override {
        // The asset directory and the installed backend outlive a test, so both are reset.
        // Otherwise later tests could look in a temporary directory that is gone, or see plays
        // recorded here.
        Assets::SetDirectory("");
        SilentAudio::InstallNew();
    }
    SilentAudio* silent = nullptr;
};

} // namespace

TEST_F(AudioTest, ClipsLoadByResourcePathFromTheBuiltAssets) {
    for (const char* path :
         {"Sounds/click_sound", "Sounds/DiceRollSound", "Sounds/turnSound", "Sounds/killsound",
          "Sounds/pawnSound 1", "Sounds/inHomeSound", "Sounds/scoreboardSound"}) {
        SCOPED_TRACE(path);
        const ClipRef clip = silent->Load(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Path(), path);
        EXPECT_GT(clip->Seconds(), 0.01);
        EXPECT_EQ(silent->Load(path), clip); // cached
    }
    // A parent segment is refused wherever it stands: "Sounds/../Sounds/turnSound" would lead to a
    // clip that exists, yet loads nothing. Absolute and empty paths give null too.
    for (const char* path :
         {"Sounds/missing", "../Sounds/click_sound", "/etc/passwd", "Sounds/../Sounds/turnSound", ""})
        EXPECT_EQ(silent->Load(path), nullptr) << path;
}

TEST_F(AudioTest, AnOverrideDirectoryReplacesSomeClipsOnly) {
    ruvi_test::TempDir dir;
    std::filesystem::create_directories(dir.path / "Sounds");
    std::filesystem::copy_file(*Assets::Find("Sounds/killsound", ".wav"), dir.path / "Sounds/Custom.wav");
    std::filesystem::create_directories(dir.path / "Sounds/click_sound.wav"); // not a file: not a clip
    Assets::SetDirectory(dir.str());
    EXPECT_NE(silent->Load("Sounds/Custom"), nullptr);
    EXPECT_NE(silent->Load("Sounds/click_sound"), nullptr); // still the built one
    // The override directory is searched for this name, and the path found lies inside it.
    EXPECT_EQ(*Assets::Find("Sounds/Custom", ".wav"), dir / "Sounds/Custom.wav");
}

TEST_F(AudioTest, OneShotsLayerAndPlayReplacesTheCurrentClip) {
    const ClipRef dice = silent->Load("Sounds/DiceRollSound");
    const ClipRef kill = silent->Load("Sounds/killsound");
    const ClipRef turn = silent->Load("Sounds/turnSound");
    AudioOutput out;
    out.PlayOneShot(dice);
    out.PlayOneShot(kill);
    EXPECT_EQ(silent->PlayedPaths(), (std::vector<std::string>{"Sounds/DiceRollSound", "Sounds/killsound"}));
    EXPECT_TRUE(silent->Stopped().empty());

    // Play holds one current clip, so the second call stops the first. With the two one-shots this
    // makes four sounds started.
    out.Play(turn);
    out.Play(dice);
    EXPECT_EQ(out.Clip(), dice);
    EXPECT_EQ(silent->Stopped(), (std::vector<std::string>{"Sounds/turnSound"})); // one-shots go on
    EXPECT_TRUE(out.IsPlaying());

    out.SetEnabled(false); // switching the output off silences all it plays
    EXPECT_FALSE(out.IsPlaying());
    // Calls made while the output is off are dropped, not queued: the count stays at four and
    // Clip() still names the dice, not the turn sound.
    out.PlayOneShot(kill);
    out.Play(turn);
    EXPECT_EQ(silent->Played().size(), 4u);
    EXPECT_EQ(out.Clip(), dice);

    out.SetEnabled(true);
    // This switch belongs to the backend and works apart from the output's own, which is on again
    // here.
    Audio::Current().SetEnabled(false); // the app muted as a whole
    out.PlayOneShot(kill);
    EXPECT_EQ(silent->Played().size(), 4u);
    Audio::Current().SetEnabled(true);
    out.volume = 0.5f;
    out.PlayOneShot(nullptr);
    // The output's volume and the call's volume multiply: 0.5 * 0.5 = 0.25. The null clip before
    // it added nothing, so this is the fifth sound.
    out.PlayOneShot(kill, 0.5f);
    ASSERT_EQ(silent->Played().size(), 5u);
    EXPECT_FLOAT_EQ(silent->Played().back().volume, 0.25f);
}

TEST(WavSeconds, ReadsTheHeaderAndRejectsOtherFiles) {
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
                                ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x22, 0x56, 0,    0,   0x44, 0xAC,
                                0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0x44, 0xAC, 0,   0};
    wav.resize(wav.size() + 44100, 0); // 22050 samples of 2 bytes: one second
    EXPECT_DOUBLE_EQ(WavSeconds(wav), 1.0);
    std::vector<uint8_t> notWav(wav);
    // Index 8 is the first letter of the WAVE tag. A negative length is how a file that cannot be
    // read is reported.
    notWav[8] = 'X';
    EXPECT_LT(WavSeconds(notWav), 0);
    // The first 20 bytes end before the data chunk, so no length can be worked out.
    EXPECT_LT(WavSeconds(std::vector<uint8_t>(wav.begin(), wav.begin() + 20)), 0);
}

TEST(SdlAudio, PlaysAndStopsOnTheDummyDevice) {
    // The final 0 keeps a driver already set in the environment. The variable has to be in place
    // before the backend is created.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto audio = CreateSdlAudio();
    ASSERT_NE(audio, nullptr);
    const ClipRef clip = audio->Load("Sounds/scoreboardSound");
    ASSERT_NE(clip, nullptr);
    const Audio::Voice voice = audio->Start(clip, 1.0f);
    // Voice 0 means that nothing was started.
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(audio->IsPlaying(voice));
    audio->Stop(voice);
    EXPECT_FALSE(audio->IsPlaying(voice));
    EXPECT_FALSE(audio->IsPlaying(voice + 256)); // a voice that was never started
}
