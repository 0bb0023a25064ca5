// The app-wide sound player: one instance for the run, the seven effects by resource path, and
// the "sound" switch followed at every play.
#include "engine_fixture.h"

#include "engine/core/audio.h"
#include "engine/io/prefs.h"
#include "match_screen/sound_manager.h"

namespace {

// Plays effects through SoundManager with a silent audio backend that records each clip path and
// voice. The fixture opens in-memory prefs and installs the recorder before it loads the empty
// scene A, so no test starts with stored settings. Scene B builds a rival SoundManager for the
// single-instance test. The other tests take the shared instance, step a frame, play, and compare
// the record.
class Sounds : public ruvi_test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Prefs::OpenInMemory();
        audio = &engine::SilentAudio::InstallNew();
        eng->RegisterScene("A", [](engine::Engine&) {});
        eng->RegisterScene(
            "B", [](engine::Engine& e) { e.CreateObject("Another")->AddComponent<SoundManager>(); });
        eng->LoadSceneNow("A");
    }
    engine::SilentAudio* audio = nullptr;
};

TEST_F(Sounds, OneInstanceLivesThroughSceneLoads) {
    SoundManager* first = SoundManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name, "SoundManager");
    EXPECT_EQ(SoundManager::Instance(), first);
    // Scene B's builder adds the rival; by the end of the following frame its object must be gone
    // while the first instance keeps its address.
    eng->LoadSceneNow("B");
    eng->StepFrames(1);
    EXPECT_EQ(SoundManager::Instance(), first);
    EXPECT_EQ(eng->Find("Another"), nullptr) << "a second one destroys its own object";
    EXPECT_EQ(IMatchSounds::Current(), first);
}

TEST_F(Sounds, EachEffectPlaysItsClip) {
    SoundManager* s = SoundManager::Instance();
    eng->StepFrames(1);
    struct Case {
        MatchSound sound;
        const char* path;
    };
    for (const Case& c :
         {Case{MatchSound::Dice, "Sounds/DiceRollSound"}, Case{MatchSound::Turn, "Sounds/turnSound"},
          Case{MatchSound::Kill, "Sounds/killsound"}, Case{MatchSound::Pawn, "Sounds/pawnSound 1"},
          Case{MatchSound::InHome, "Sounds/inHomeSound"}}) {
        // Clearing before each play lets the comparison demand exactly one path, so an extra sound
        // would fail too.
        audio->ClearPlayed();
        PlayMatchSound(c.sound, true);
        ASSERT_EQ(audio->PlayedPaths(), std::vector<std::string>{c.path});
    }
    audio->ClearPlayed();
    s->ScoreBoardSoundPlay();
    s->PlayClick();
    EXPECT_EQ(audio->PlayedPaths(),
              (std::vector<std::string>{"Sounds/scoreboardSound", "Sounds/click_sound"}));
    EXPECT_FALSE(ruvi_test::EngineTest::Logged("[SoundManager] Failed to load pawnSound 1 from Resources!"));
}

TEST_F(Sounds, TheSoundSwitchSilencesEverythingUntilFlippedBack) {
    SoundManager* s = SoundManager::Instance();
    eng->StepFrames(1);
    // The stored value is inverted: 1 mutes and 0 plays.
    engine::Prefs::SetInt("sound", 1);
    s->DiceSoundPlay();
    eng->StepFrames(1);
    EXPECT_FALSE(s->Output().Enabled());
    EXPECT_TRUE(audio->PlayedPaths().empty());
    engine::Prefs::SetInt("sound", 0);
    // No frame is stepped after the flip, so the play call itself has to read the switch again.
    s->DiceSoundPlay();
    EXPECT_EQ(audio->PlayedPaths(), std::vector<std::string>{"Sounds/DiceRollSound"});
}

TEST_F(Sounds, PlaySoundLayersAndPlayClipReplaces) {
    SoundManager* s = SoundManager::Instance();
    eng->StepFrames(1);
    s->PlaySound(s->pawnSound);
    s->PlaySound(s->pawnSound);
    EXPECT_EQ(audio->Played().size(), 2u);
    EXPECT_TRUE(audio->IsPlaying(audio->Played()[0].voice));
    EXPECT_TRUE(audio->IsPlaying(audio->Played()[1].voice));
    s->PlayClip(s->turnSound);
    s->PlayClip(s->killSound);
    // Played() is in play order: 0 and 1 are the pawn one-shots, 2 is turnSound and 3 is
    // killSound.
    EXPECT_FALSE(audio->IsPlaying(audio->Played()[2].voice)) << "the second clip replaced the first";
    EXPECT_TRUE(audio->IsPlaying(audio->Played()[3].voice));
    EXPECT_TRUE(audio->IsPlaying(audio->Played()[0].voice)) << "one-shots are not touched";
}

} // namespace
