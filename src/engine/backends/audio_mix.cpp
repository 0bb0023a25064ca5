/*
 * Sounds are played by summing a fixed set of slots into one buffer. Start claims a free slot and
 * returns a handle, which Stop and IsPlaying decode through SlotOf; Mix advances each playing slot
 * until its samples run out. Nothing here locks, so callers on different threads must share a
 * lock.
 */
#include "engine/backends/audio_mix.h"

#include <algorithm>

namespace engine {

namespace {
constexpr unsigned SLOT_BITS = 8;
} // namespace

// The index has 8 bits in a handle, hence at most 256 slots.
VoiceTable::VoiceTable(size_t slots) : slots_(std::min<size_t>(slots, size_t{1} << SLOT_BITS)) {}

VoiceTable::Voice VoiceTable::Start(Samples samples, float volume) {
    if (!samples || samples->empty()) return 0;
    const auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.playing; });
    if (free == slots_.end()) return 0;
    free->samples = std::move(samples);
    free->position = 0;
    free->volume = std::clamp(volume, 0.0f, 1.0f);
    free->playing = true;
    // Counting up first keeps slot 0's first handle at 256, not 0, which means none.
    ++free->generation;
    return (free->generation << SLOT_BITS) | static_cast<Voice>(free - slots_.begin());
}

int VoiceTable::SlotOf(Voice voice) const {
    const size_t index = voice & ((Voice{1} << SLOT_BITS) - 1);
    if (voice == 0 || index >= slots_.size()) return -1;
    return slots_[index].generation == (voice >> SLOT_BITS) ? static_cast<int>(index) : -1;
}

void VoiceTable::Stop(Voice voice) {
    if (const int i = SlotOf(voice); i >= 0) slots_[static_cast<size_t>(i)].playing = false;
}

bool VoiceTable::IsPlaying(Voice voice) const {
    const int i = SlotOf(voice);
    return i >= 0 && slots_[static_cast<size_t>(i)].playing;
}

void VoiceTable::StopAll() {
    for (Slot& s : slots_)
        s.playing = false;
}

void VoiceTable::Mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (Slot& s : slots_) {
        if (!s.playing) continue;
        const std::vector<float>& in = *s.samples;
        // A playing slot's position is below its size, so this can't wrap.
        const size_t n = std::min(out.size(), in.size() - s.position);
        for (size_t i = 0; i < n; ++i)
            out[i] += in[s.position + i] * s.volume;
        s.position += n;
        if (s.position >= in.size()) s.playing = false;
    }
    for (float& v : out)
        v = std::clamp(v, -1.0f, 1.0f);
}

} // namespace engine
