// The sound device of the window front end: SDL's own audio with our mixer in its callback.
// Clips are converted once to the device's format. SDL stays in this file.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backends/audio_mix.h"
#include "engine/core/audio.h"
#include "engine/io/log.h"

namespace engine {

namespace {

// Voices are shared by two threads: the caller starts, stops and queries them, while SDL's audio
// thread mixes them in Fill. The device lock keeps the two apart. Converting a clip touches
// nothing the callback reads, so it runs outside the lock.
class SdlAudio final : public Audio {
public:
    static constexpr int CHANNELS = 32;

    SdlAudio() : voices(CHANNELS) {}

    // The flag and the device id are set as soon as their step succeeds, so after a failure the
    // destructor undoes just what was done.
    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("[Audio] No sound: ") + SDL_GetError());
            return false;
        }
        subsystem = true;
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        // 1024 frames at 44100 Hz make one callback about every 23 ms.
        want.samples = 1024;
        want.callback = &SdlAudio::Fill;
        want.userdata = this;
        // No changes allowed: SDL converts to the hardware, and the clips are made for `want`.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &output, 0);
        if (device == 0) {
            Log::Warning(std::string("[Audio] No sound: ") + SDL_GetError());
            return false;
        }
        // SDL opens a device paused; the callback does not run until this call.
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    // The device closes first: that ends the callback before voices is destroyed and before the
    // subsystem goes.
    ~SdlAudio() override {
        if (device != 0) SDL_CloseAudioDevice(device);
        if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Stop(Voice voice) override {
        SDL_LockAudioDevice(device);
        voices.Stop(voice);
        SDL_UnlockAudioDevice(device);
    }

    bool IsPlaying(Voice voice) const override {
        SDL_LockAudioDevice(device);
        const bool playing = voices.IsPlaying(voice);
        SDL_UnlockAudioDevice(device);
        return playing;
    }

protected:
    // Converts before taking the lock, since decoding under it would stall the callback. Returns 0
    // for a clip that cannot be played.
    Voice StartVoice(const ClipRef& clip, float volume) override {
        Samples samples = SamplesOf(clip);
        if (!samples) return 0;
        SDL_LockAudioDevice(device);
        const Voice v = voices.Start(std::move(samples), volume);
        SDL_UnlockAudioDevice(device);
        return v;
    }

private:
    // SDL calls this with the device lock already held, so it takes none itself. len counts bytes:
    // 1024 stereo frames are 8192 bytes, which gives Mix 2048 floats.
    static void SDLCALL Fill(void* self, Uint8* stream, int len) {
        auto* audio = static_cast<SdlAudio*>(self);
        audio->voices.Mix({reinterpret_cast<float*>(stream), static_cast<size_t>(len) / sizeof(float)});
    }

    // A failed conversion is not remembered, so the next start of that clip tries and warns again.
    Samples SamplesOf(const ClipRef& clip) {
        // Clips stay in the Load cache for the whole run, so their address identifies them.
        if (auto it = converted.find(clip.get()); it != converted.end()) return it->second;
        Samples samples = Convert(*clip);
        if (!samples) return nullptr;
        keep.push_back(clip);
        converted.emplace(clip.get(), samples);
        return samples;
    }

    Samples Convert(const AudioClip& clip) const {
        const auto& wav = clip.Wav();
        SDL_AudioSpec in{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        // The 1 makes SDL close the stream itself, on failure too. The buffer it returns is ours
        // and must go back through SDL_FreeWAV.
        if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &in, &buffer,
                            &length)) {
            Log::Warning("[Audio] Cannot play " + clip.Path() + ": " + SDL_GetError());
            return nullptr;
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, in.format, in.channels, in.freq, output.format, output.channels,
                              output.freq) < 0) {
            Log::Warning("[Audio] Cannot play " + clip.Path() + ": " + SDL_GetError());
            SDL_FreeWAV(buffer);
            return nullptr;
        }
        // SDL converts in place, so the buffer needs room for the growth. 1000 bytes of mono
        // 16-bit sound at 22050 Hz double for stereo, for float and for 44100 Hz, to about 8000.
        std::vector<Uint8> bytes(static_cast<size_t>(length) *
                                 static_cast<size_t>(std::max(1, cvt.len_mult)));
        std::copy(buffer, buffer + length, bytes.begin());
        SDL_FreeWAV(buffer);
        cvt.buf = bytes.data();
        cvt.len = static_cast<int>(length);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            Log::Warning("[Audio] Cannot play " + clip.Path() + ": " + SDL_GetError());
            return nullptr;
        }
        // len_cvt is filled in by the conversion; without one, the loaded length stands.
        const size_t used = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
        auto out = std::make_shared<std::vector<float>>(used / sizeof(float));
        std::memcpy(out->data(), bytes.data(), out->size() * sizeof(float));
        return out;
    }

    bool subsystem = false;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec output{}; // the format the device really plays
    VoiceTable voices;      // shared with the callback: touched only under the device's lock
    std::unordered_map<const AudioClip*, Samples> converted;
    std::vector<ClipRef> keep; // the clips whose samples we hold
};

} // namespace

std::unique_ptr<Audio> CreateSdlAudio() {
    auto audio = std::make_unique<SdlAudio>();
    if (!audio->Open()) return nullptr;
    return audio;
}

} // namespace engine
