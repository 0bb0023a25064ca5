// Sound: clips loaded by resource path ("Sounds/DiceRollSound") from the assets, and outputs
// that play them either once on top of whatever sounds (one-shot) or as their current clip,
// replacing it. SDL's audio plays them in the window front end; the silent output stands in
// without a display and records what was played, for tests and the automation driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    AudioClip(std::string path, std::vector<uint8_t> wav, double seconds)
        : path(std::move(path)), wav(std::move(wav)), seconds(seconds) {}
    const std::string& Path() const { return path; }
    const std::vector<uint8_t>& Wav() const { return wav; }
    double Seconds() const { return seconds; }

private:
    std::string path;
    std::vector<uint8_t> wav;
    double seconds;
};

using ClipRef = std::shared_ptr<const AudioClip>;

// The length in seconds of a PCM WAV file, or a negative value when it is not one.
double WavSeconds(std::span<const uint8_t> bytes);

// The sound device. One is installed for the app; the silent one until the window installs SDL.
class Audio {
public:
    using Voice = uint64_t; // 0: nothing is playing

    virtual ~Audio() = default;
    static Audio& Current();
    static void Install(std::unique_ptr<Audio> audio);

    // The clip of a resource path (cached); null when the file is missing or not a WAV. The
    // caller decides whether a missing clip deserves a log line.
    ClipRef Load(std::string_view resourcePath);

    // Off mutes the whole app: nothing new starts.
    void SetEnabled(bool on) { enabled = on; }
    bool Enabled() const { return enabled; }

    Voice Start(const ClipRef& clip, float volume);
    virtual void Stop(Voice voice) = 0;
    virtual bool IsPlaying(Voice voice) const = 0;

protected:
    virtual Voice StartVoice(const ClipRef& clip, float volume) = 0;

private:
    bool enabled = true;
    std::map<std::string, ClipRef, std::less<>> clips;
};

// A sound source of one object: its own enabled flag, volume and current clip.
class AudioOutput {
public:
    // Off stops what this output plays and ignores plays until it is on again.
    void SetEnabled(bool on);
    bool Enabled() const { return enabled; }
    // Once, layered over what is playing.
    void PlayOneShot(const ClipRef& clip, float volumeScale = 1.0f);
    // Makes `clip` the current clip and plays it, replacing what the current clip was playing.
    void Play(const ClipRef& clip);
    void Stop();
    bool IsPlaying() const;
    const ClipRef& Clip() const { return clip; }

    float volume = 1.0f;

private:
    static constexpr size_t MAX_TRACKED_ONE_SHOTS = 32;
    bool enabled = true;
    ClipRef clip;
    Audio::Voice current = 0;
    std::deque<Audio::Voice> oneShots;
};

struct PlayedSound {
    std::string path;
    float volume = 1.0f;
    Audio::Voice voice = 0;
};

// Plays nothing and remembers what it was asked to play. A voice counts as playing until it
// is stopped, since there is no sound to run out.
class SilentAudio : public Audio {
public:
    // Installs a fresh silent output and returns it.
    static SilentAudio& InstallNew();

    void Stop(Voice voice) override;
    bool IsPlaying(Voice voice) const override;

    const std::deque<PlayedSound>& Played() const { return played; }
    std::vector<std::string> PlayedPaths() const;
    std::vector<std::string> Stopped() const { return {stopped.begin(), stopped.end()}; }
    void ClearPlayed();

protected:
    Voice StartVoice(const ClipRef& clip, float volume) override;

private:
    static constexpr size_t MAX_KEPT = 1000;
    Voice next = 1;
    std::deque<PlayedSound> played;
    std::deque<std::string> stopped;
    std::map<Voice, std::string> active;
};

// SDL's audio on the default device, mixed by us; null (and a warning) when no device opens.
std::unique_ptr<Audio> CreateSdlAudio();

} // namespace engine
