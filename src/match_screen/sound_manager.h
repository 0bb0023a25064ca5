// The app-wide sound player: seven effects loaded by resource path, played once on top of what
// sounds or as the current clip, and the stored setting "sound" (0 on, 1 off) followed every
// frame, so a switch flipped anywhere is heard (or not) from the next frame on.
#pragma once

#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "match/match_sounds.h"

class SoundManager : public engine::Component, public IMatchSounds {
public:
    const char* TypeName() const override { return "SoundManager"; }

    static inline engine::Ref<SoundManager> instance;
    // The live instance; without one, the first in the loaded scenes, else a new object.
    static SoundManager* Instance();

    engine::ClipRef clickSound, diceRollSound, turnSound, killSound, pawnSound, inHomeSound, scoreBoardSound;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void PlaySound(const engine::ClipRef& clip);
    void PlayClip(const engine::ClipRef& clip);
    void PlayClick() { PlaySound(clickSound); }
    void ClickSoundPlay() { PlaySound(clickSound); }
    void DiceSoundPlay() { PlaySound(diceRollSound); }
    void TurnSoundPlay() { PlaySound(turnSound); }
    void KillSoundPlay() { PlaySound(killSound); }
    void PawnSoundPlay() { PlaySound(pawnSound); }
    void InHomeSoundPlay() { PlaySound(inHomeSound); }
    void ScoreBoardSoundPlay() { PlaySound(scoreBoardSound); }
    // Nothing vibrates on this device; the "vibration" switch only keeps its value.
    void Vibrate() override {}

    // The board's effects.
    void Play(MatchSound sound) override;

    engine::AudioOutput& Output() { return output_; }

private:
    static bool SoundOn();
    engine::AudioOutput output_;
};
