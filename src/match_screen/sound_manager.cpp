/*
 * Keeps one component as the app's sound player and sends its effects through a single output.
 * Instance finds or creates it, Awake claims the shared slot and registers it for the board's
 * sounds, and Start fills in the clips. The output's enabled state mirrors the stored setting and
 * is compared with it again on each frame and at each play.
 */
#include "match_screen/sound_manager.h"

#include "engine/io/log.h"
#include "engine/io/prefs.h"

using namespace engine;

SoundManager* SoundManager::Instance() {
    // A component waiting to be destroyed counts as absent, so callers are not handed one about to
    // vanish.
    if (SoundManager* live = instance.get(); live && !live->IsDestroyPending()) return live;
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (auto* found = e->FindObjectOfType<SoundManager>(true)) return found;
    return e->CreateObject("SoundManager")->AddComponent<SoundManager>();
}

void SoundManager::Awake() {
    // A duplicate that fails the claim returns before installing itself, so the board keeps
    // talking to the first one.
    if (!ClaimSingleInstance(this, instance)) return;
    IMatchSounds::Install(this);
}

bool SoundManager::SoundOn() {
    // With no stored value the default 0 applies, so sound starts switched on.
    return Prefs::GetInt("sound", 0) == 0;
}

void SoundManager::Start() {
    if (instance.get() != this) return;
    struct Entry {
        ClipRef* clip;
        const char* path;
    };
    const Entry entries[] = {{&clickSound, "Sounds/click_sound"},
                             {&diceRollSound, "Sounds/DiceRollSound"},
                             {&turnSound, "Sounds/turnSound"},
                             {&killSound, "Sounds/killsound"},
                             {&pawnSound, "Sounds/pawnSound 1"},
                             {&inHomeSound, "Sounds/inHomeSound"},
                             {&scoreBoardSound, "Sounds/scoreboardSound"}};
    // A clip assigned before Start is kept; only empty slots are loaded from their path.
    for (const Entry& e : entries)
        if (!*e.clip) *e.clip = Audio::Current().Load(e.path);
    if (!pawnSound) Log::Warning("[SoundManager] Failed to load pawnSound 1 from Resources!");
    output_.SetEnabled(SoundOn());
}

void SoundManager::Update() {
    if (instance.get() != this) return;
    const bool on = SoundOn();
    if (output_.Enabled() != on) output_.SetEnabled(on);
}

void SoundManager::OnDestroy() {
    IMatchSounds::Uninstall(this);
    // A duplicate being destroyed must not empty the slot of the live instance.
    if (instance.get() == this) instance.reset();
}

// The switch is read at each play too, so a sound in the frame of a flip already follows it.
void SoundManager::PlaySound(const ClipRef& clip) {
    if (output_.Enabled() != SoundOn()) output_.SetEnabled(SoundOn());
    if (clip && output_.Enabled()) output_.PlayOneShot(clip);
}

void SoundManager::PlayClip(const ClipRef& clip) {
    if (output_.Enabled() != SoundOn()) output_.SetEnabled(SoundOn());
    if (clip && output_.Enabled()) output_.Play(clip);
}

void SoundManager::Play(MatchSound sound) {
    switch (sound) {
    case MatchSound::Dice:
        DiceSoundPlay();
        break;
    case MatchSound::Turn:
        TurnSoundPlay();
        break;
    case MatchSound::Kill:
        KillSoundPlay();
        break;
    case MatchSound::Pawn:
        PawnSoundPlay();
        break;
    case MatchSound::InHome:
        InHomeSoundPlay();
        break;
    }
}
