/*
 * Keeps log lines in one process-wide buffer and echoes them to standard error when asked. Info,
 * Warning and Error all go through Write, which numbers the line, and the state is used under a
 * single mutex. A caller can note LastSeq, run something, then pass that number to Since or
 * Contains to see only the later lines.
 */
#include "engine/log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace engine {

namespace {

constexpr size_t MAX_KEPT = 20000;

struct LogState {
    std::mutex mutex; // WebSocket I/O threads may log too
    std::deque<LogLine> lines;
    uint64_t seq = 0;
    bool echo = true;
};

LogState& State() {
    // Built on first use, which C++ makes thread-safe, so logging works even during static
    // initialization.
    static LogState s;
    return s;
}

} // namespace

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LogLine line{++s.seq, level, std::string(text)};
    // Echoed before the move below empties line, and under the lock, so the output follows the
    // numbering.
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.text.c_str());
    s.lines.push_back(std::move(line));
    if (s.lines.size() > MAX_KEPT) s.lines.pop_front();
}

std::vector<LogLine> Log::Since(uint64_t seq) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::vector<LogLine> out;
    for (const auto& l : s.lines)
        if (l.seq > seq) out.push_back(l);
    return out;
}

uint64_t Log::LastSeq() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.seq;
}

bool Log::Contains(std::string_view fragment, uint64_t sinceSeq) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    for (const auto& l : s.lines)
        if (l.seq > sinceSeq && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

void Log::ClearCaptured() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // seq is left alone, so numbers noted earlier stay valid.
    s.lines.clear();
}

void Log::SetEcho(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

} // namespace engine
