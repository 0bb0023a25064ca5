// The mixer behind the SDL sound device, kept free of SDL so that it can be tested on its own:
// a fixed table of voices, each a clip's samples at a volume, summed into the device's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

// Interleaved samples in the device's format (float, its channel count and rate).
using Samples = std::shared_ptr<const std::vector<float>>;

class VoiceTable {
public:
    using Voice = uint64_t; // 0: none

    explicit VoiceTable(size_t slots);

    // A free slot starts the samples from their beginning; 0 when every slot is busy (the
    // sound is dropped, as a phone's mixer drops it).
    Voice Start(Samples samples, float volume);
    // A stale voice (finished, stopped, or its slot reused since) stops nothing.
    void Stop(Voice voice);
    bool IsPlaying(Voice voice) const;
    void StopAll();

    // Overwrites `out` with the sum of the playing voices, clamped to -1..1, and moves them on;
    // a voice that reaches its end stops. Runs on the audio thread under the device's lock.
    void Mix(std::span<float> out);

private:
    struct Slot {
        Samples samples; // kept after the end, so the audio thread never frees memory
        size_t position = 0;
        float volume = 1;
        uint64_t generation = 0;
        bool playing = false;
    };
    // A voice names a slot and the play on it, so a stale voice never touches a newer sound.
    // The slot index of a voice still current on it, or -1.
    int SlotOf(Voice voice) const;

    std::vector<Slot> slots_;
};

} // namespace engine
