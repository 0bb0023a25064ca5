// The app's log: three levels, written to standard error and kept in memory so that tests
// and the automation driver can read what was written. Game log lines are behaviour and
// are passed through unchanged (apart from the masking of secrets).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    uint64_t seq = 0; // 1-based, increasing for the whole run
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Lines kept in memory (the most recent ones; older lines are dropped).
    static std::vector<LogLine> Since(uint64_t seq);
    static uint64_t LastSeq();
    static bool Contains(std::string_view fragment, uint64_t sinceSeq = 0);
    static void ClearCaptured();

    // Standard error output on or off (tests keep it off unless asked).
    static void SetEcho(bool on);
};

const char* LevelName(LogLevel level);

} // namespace engine
