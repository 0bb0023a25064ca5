// Synthesizes the game's short sound effects as 16-bit mono WAV files at build time,
// so the repository carries no recorded or downloaded audio.
//   ruvi_soundgen OUTPUT_DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 22050;
constexpr double PI = 3.14159265358979323846;

using Samples = std::vector<double>;

// Adds a decaying tone to whatever is already in the buffer, so overlapping calls mix. Pitch
// glides linearly from f0 to f1, and harmonic h is added at 1/h strength. Times are in seconds.
void Tone(Samples& out, double start, double length, double f0, double f1, double gain, double decay,
          int harmonics = 1) {
    const auto first = static_cast<size_t>(start * RATE);
    const auto count = static_cast<size_t>(length * RATE);
    // Only ever grows the buffer; a shorter sound must not cut off an earlier one.
    if (out.size() < first + count) out.resize(first + count, 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double f = f0 + (f1 - f0) * (t / length);
        // Phase is summed sample by sample so that the wave stays continuous while the frequency
        // changes.
        phase += 2.0 * PI * f / RATE;
        // Fades in over 4 ms, about 88 samples, because an abrupt start would be heard as a click.
        const double attack = std::min(1.0, t / 0.004);
        const double env = attack * std::exp(-decay * t);
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(phase * h) / h;
        out[first + i] += gain * env * v;
    }
}

// Mixes in like Tone, but with filtered noise. The same seed gives the same samples, so builds are
// repeatable.
void Noise(Samples& out, double start, double length, double gain, double decay, uint32_t seed) {
    const auto first = static_cast<size_t>(start * RATE);
    const auto count = static_cast<size_t>(length * RATE);
    if (out.size() < first + count) out.resize(first + count, 0.0);
    double low = 0.0;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give 0 up to just under 1, which is then stretched to
        // -1 up to just under 1.
        const double white = (static_cast<double>(seed >> 8) / 16777216.0) * 2.0 - 1.0;
        low += 0.35 * (white - low); // soften the hiss
        const double t = static_cast<double>(i) / RATE;
        out[first + i] += gain * std::exp(-decay * t) * low;
    }
}

bool WriteWav(const std::filesystem::path& path, const Samples& s) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36, plus the
    // data.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    // Format block: 16 bytes long, PCM, one channel, then sample rate, bytes per second, bytes per
    // sample and bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(RATE);
    u32(RATE * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (double v : s) {
        // Mixed sounds can add up to more than 1, and converting an out-of-range value to int16_t
        // would be undefined. Full scale becomes 30000, below the 32767 limit.
        const double c = std::max(-1.0, std::min(1.0, v));
        u16(static_cast<uint16_t>(static_cast<int16_t>(c * 30000.0)));
    }
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ruvi_soundgen OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // The error is not checked here; if the directory is missing, the first WriteWav fails and
    // reports it.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    struct Clip {
        const char* name;
        std::function<void(Samples&)> make;
    };
    const std::vector<Clip> clips = {
        {"click_sound", [](Samples& s) { Tone(s, 0, 0.06, 1400, 900, 0.5, 60, 2); }},
        {"DiceRollSound",
         [](Samples& s) {
             // Seven 50 ms bursts, 55 ms apart, fade from gain 0.6 to 0.3. The last ends at 0.33 +
             // 0.05 = 0.38 s, just where the closing tone begins.
             for (int i = 0; i < 7; ++i)
                 Noise(s, i * 0.055, 0.05, 0.6 - i * 0.05, 70, 17u + i);
             Tone(s, 0.38, 0.08, 300, 220, 0.4, 40);
         }},
        {"turnSound",
         [](Samples& s) {
             Tone(s, 0, 0.12, 660, 660, 0.4, 18, 3);
             Tone(s, 0.1, 0.2, 880, 880, 0.4, 14, 3);
         }},
        {"killsound",
         [](Samples& s) {
             Noise(s, 0, 0.25, 0.7, 14, 99u);
             Tone(s, 0, 0.3, 420, 90, 0.5, 9, 2);
         }},
        {"pawnSound 1", [](Samples& s) { Tone(s, 0, 0.07, 520, 760, 0.45, 45, 2); }},
        {"inHomeSound",
         [](Samples& s) {
             const double notes[] = {523.25, 659.25, 783.99, 1046.5};
             // Notes start every 0.09 s but last 0.25 s, so up to three sound together.
             for (int i = 0; i < 4; ++i)
                 Tone(s, i * 0.09, 0.25, notes[i], notes[i], 0.3, 10, 3);
         }},
        {"scoreboardSound",
         [](Samples& s) {
             const double notes[] = {392.0, 523.25, 659.25, 783.99, 1046.5};
             for (int i = 0; i < 5; ++i)
                 Tone(s, i * 0.12, 0.45, notes[i], notes[i], 0.28, 6, 4);
         }},
    };
    // Stops at the first clip that cannot be written; files already written stay in place.
    for (const auto& c : clips) {
        Samples s;
        c.make(s);
        if (!WriteWav(dir / (std::string(c.name) + ".wav"), s)) {
            std::fprintf(stderr, "ruvi_soundgen: cannot write %s\n", c.name);
            return 1;
        }
    }
    return 0;
}
