// Frame time and the clocks behind it. The clock is injected: the real one in the app, a
// virtual one in tests and in the automation driver, where time moves only when told to.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

// Seconds since some fixed start.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;
};

class RealClock final : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Moves only by Advance; Engine::Step advances it one frame at a time.
class VirtualClock final : public Clock {
public:
    double Now() override { return now_; }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0;
};

struct TimeState {
    double time = 0;         // game time: the sum of scaled frame times
    double unscaledTime = 0; // the sum of unscaled frame times
    double realtimeSinceStartup = 0;
    float deltaTime = 0; // scaled
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
    float maximumDeltaTime = 1.0f / 3.0f; // a long stall counts as this much game time
};

// The current engine's frame time, read the way game code expects.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    static double realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float scale);
    static uint64_t frameCount();
};

// Process-level settings the game code reads or writes.
class Application {
public:
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool isPaused(); // in the background
};

} // namespace engine
