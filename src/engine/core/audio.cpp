/*
 * Reads the length of WAV data, caches clips and passes play requests to one process-wide device.
 * An output checks its own flag and scales the volume, then the installed device checks the
 * app-wide flag and starts a voice, whose number the output keeps to stop or query it later. Voice
 * numbers and cached clips belong to the device that made them, so a newly installed device starts
 * with an empty cache.
 */
#include "engine/core/audio.h"

#include <algorithm>
#include <cstring>

#include "engine/io/assets.h"
#include "engine/io/files.h"

namespace engine {

namespace {

constexpr size_t MAX_CLIP_BYTES = 8u << 20;

uint32_t U32(const uint8_t* p) {
    // The top byte is widened first: as a promoted int, a value of 128 or more shifted by 24 would
    // not fit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

std::unique_ptr<Audio>& Installed() {
    static std::unique_ptr<Audio> audio = std::make_unique<SilentAudio>();
    return audio;
}

} // namespace

double WavSeconds(std::span<const uint8_t> b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return -1.0;
    uint32_t byteRate = 0;
    bool haveFormat = false;
    // Chunks follow the 12-byte RIFF header; each needs 8 bytes for its id and size.
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint8_t* chunk = b.data() + at;
        // Held in 64 bits so that adding the offset to a size near the 32-bit limit cannot wrap.
        const uint64_t size = U32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || at + 8 + size > b.size()) return -1.0;
            const uint16_t format = U16(chunk + 8);
            if (format != 1 && format != 3 && format != 0xFFFE) return -1.0; // PCM, float, extensible
            byteRate = U32(chunk + 16);
            haveFormat = byteRate > 0;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Also keeps the division below from having a zero byte rate.
            if (!haveFormat) return -1.0;
            // A declared size beyond the end is cut to what is there: 88200 bytes left at 176400
            // bytes per second give 0.5 s.
            const uint64_t available = b.size() - at - 8;
            return static_cast<double>(std::min(size, available)) / byteRate;
        }
        // Chunks are padded to even length, so a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return -1.0;
}

Audio& Audio::Current() {
    return *Installed();
}

void Audio::Install(std::unique_ptr<Audio> audio) {
    // Ignoring null keeps the installed pointer valid for Current, which dereferences it
    // unchecked.
    if (audio) Installed() = std::move(audio);
}

ClipRef Audio::Load(std::string_view resourcePath) {
    // Only successful loads are cached, so a path that failed is looked up again on the next call.
    if (auto it = clips.find(resourcePath); it != clips.end()) return it->second;
    const auto file = Assets::Find(resourcePath, ".wav");
    if (!file) return nullptr;
    auto bytes = ReadFileBytes(*file, MAX_CLIP_BYTES);
    if (!bytes) return nullptr;
    std::vector<uint8_t> wav(bytes->begin(), bytes->end());
    const double seconds = WavSeconds(wav);
    if (seconds < 0) return nullptr;
    auto clip = std::make_shared<const AudioClip>(std::string(resourcePath), std::move(wav), seconds);
    clips.emplace(std::string(resourcePath), clip);
    return clip;
}

Audio::Voice Audio::Start(const ClipRef& clip, float volume) {
    if (!enabled || !clip) return 0;
    // Clamping comes after the output's scaling: 0.5 times a scale of 3 gives 1.5 and plays at 1.
    return StartVoice(clip, std::clamp(volume, 0.0f, 1.0f));
}

// ---- AudioOutput ----

void AudioOutput::SetEnabled(bool on) {
    if (enabled && !on) Stop();
    enabled = on;
}

void AudioOutput::PlayOneShot(const ClipRef& clip, float volumeScale) {
    if (!enabled || !clip) return;
    Audio& audio = Audio::Current();
    const Audio::Voice v = audio.Start(clip, volume * volumeScale);
    if (v == 0) return;
    // Forget the finished ones; remember a bounded number of the others, to stop them.
    std::erase_if(oneShots, [&](Audio::Voice o) { return !audio.IsPlaying(o); });
    // With 32 still playing, the oldest is dropped from tracking, and Stop no longer reaches it.
    if (oneShots.size() >= MAX_TRACKED_ONE_SHOTS) oneShots.pop_front();
    oneShots.push_back(v);
}

void AudioOutput::Play(const ClipRef& newClip) {
    if (!enabled) return;
    Audio& audio = Audio::Current();
    if (current != 0) audio.Stop(current);
    // Reset first, so a null clip just ends the current sound; one-shots carry on.
    current = 0;
    clip = newClip;
    if (clip) current = audio.Start(clip, volume);
}

void AudioOutput::Stop() {
    Audio& audio = Audio::Current();
    if (current != 0) audio.Stop(current);
    current = 0;
    for (const Audio::Voice v : oneShots)
        audio.Stop(v);
    oneShots.clear();
}

bool AudioOutput::IsPlaying() const {
    const Audio& audio = Audio::Current();
    if (current != 0 && audio.IsPlaying(current)) return true;
    return std::any_of(oneShots.begin(), oneShots.end(), [&](Audio::Voice v) { return audio.IsPlaying(v); });
}

// ---- SilentAudio ----

SilentAudio& SilentAudio::InstallNew() {
    auto audio = std::make_unique<SilentAudio>();
    // Taken before the move; the object stays put, and the reference holds until another device is
    // installed.
    SilentAudio& ref = *audio;
    Install(std::move(audio));
    return ref;
}

Audio::Voice SilentAudio::StartVoice(const ClipRef& clip, float volume) {
    const Voice v = next++;
    played.push_back({clip->Path(), volume, v});
    if (played.size() > MAX_KEPT) played.pop_front();
    active.emplace(v, clip->Path());
    // Voice numbers only grow, so the map's first entry is the oldest.
    if (active.size() > MAX_KEPT) active.erase(active.begin());
    return v;
}

void SilentAudio::Stop(Voice voice) {
    const auto it = active.find(voice);
    // A voice that is unknown or already stopped is not recorded again.
    if (it == active.end()) return;
    stopped.push_back(it->second);
    if (stopped.size() > MAX_KEPT) stopped.pop_front();
    active.erase(it);
}

bool SilentAudio::IsPlaying(Voice voice) const {
    return active.count(voice) != 0;
}

std::vector<std::string> SilentAudio::PlayedPaths() const {
    std::vector<std::string> out;
    for (const auto& p : played)
        out.push_back(p.path);
    return out;
}

void SilentAudio::ClearPlayed() {
    played.clear();
    stopped.clear();
}

} // namespace engine
