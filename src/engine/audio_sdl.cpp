// The SDL_mixer device of the window front end. SDL stays in this file.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio.h"
#include "engine/log.h"

namespace engine {

namespace {

class SdlAudio final : public Audio {
public:
    static constexpr int CHANNELS = 32;

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("[Audio] No sound: ") + SDL_GetError());
            return false;
        }
        subsystem = true;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::Warning(std::string("[Audio] No sound: ") + Mix_GetError());
            return false;
        }
        mixer = true;
        Mix_AllocateChannels(CHANNELS);
        generation.assign(CHANNELS, 0);
        return true;
    }

    ~SdlAudio() override {
        if (mixer) {
            Mix_HaltChannel(-1);
            for (auto& [clip, chunk] : chunks)
                Mix_FreeChunk(chunk);
            Mix_CloseAudio();
        }
        if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Stop(Voice voice) override {
        if (const int ch = ChannelOf(voice); ch >= 0) Mix_HaltChannel(ch);
    }

    bool IsPlaying(Voice voice) const override {
        const int ch = ChannelOf(voice);
        return ch >= 0 && Mix_Playing(ch) != 0;
    }

protected:
    Voice StartVoice(const ClipRef& clip, float volume) override {
        Mix_Chunk* chunk = ChunkOf(clip);
        if (chunk == nullptr) return 0;
        const int ch = Mix_PlayChannel(-1, chunk, 0);
        if (ch < 0 || ch >= CHANNELS) return 0; // every channel busy: the sound is dropped
        Mix_Volume(ch, static_cast<int>(volume * MIX_MAX_VOLUME));
        // A voice names a channel and the play on it, so a stale voice never stops a newer sound.
        return (++generation[static_cast<size_t>(ch)] << 8) | static_cast<Voice>(ch);
    }

private:
    int ChannelOf(Voice voice) const {
        const auto ch = static_cast<size_t>(voice & 0xFF);
        if (voice == 0 || ch >= generation.size() || generation[ch] != (voice >> 8)) return -1;
        return static_cast<int>(ch);
    }

    Mix_Chunk* ChunkOf(const ClipRef& clip) {
        // Clips stay in the Load cache for the whole run, so their address identifies them.
        if (auto it = chunks.find(clip.get()); it != chunks.end()) return it->second;
        const auto& wav = clip->Wav();
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        if (chunk == nullptr) {
            Log::Warning("[Audio] Cannot play " + clip->Path() + ": " + Mix_GetError());
            return nullptr;
        }
        keep.push_back(clip);
        chunks.emplace(clip.get(), chunk);
        return chunk;
    }

    bool subsystem = false;
    bool mixer = false;
    std::vector<uint64_t> generation;
    std::unordered_map<const AudioClip*, Mix_Chunk*> chunks;
    std::vector<ClipRef> keep; // the clips whose chunks we hold
};

} // namespace

std::unique_ptr<Audio> CreateSdlAudio() {
    auto audio = std::make_unique<SdlAudio>();
    if (!audio->Open()) return nullptr;
    return audio;
}

} // namespace engine
