// The app's log: three levels, written to standard error and to a log file in the data
// directory, and kept in memory so that tests and the automation driver can read what was
// written. Game log lines are behaviour and are passed through unchanged, apart from the one
// masking step every line goes through so that tokens and passwords never reach a log.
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

    // Every later line shows this value masked wherever it appears (values under 4 bytes are
    // ignored: they would mask ordinary words).
    static void AddSecret(std::string_view value);
    static void ClearSecrets();
    // The masking step applied to every line: bearer tokens, the values of token-, otp-,
    // password- and secret-like JSON members, query parameters and "key: value" pairs, every
    // query value and password of a URL, and the registered secrets. A masked value shows its first 4
    // characters and "…" when it is at least 12 characters long, and only "…" when shorter (4 of 6 OTP digits
    // would be a leak).
    static std::string Mask(std::string_view text);

    // Also append every line to DIR/ruvi.log (created owner-only); at MAX_FILE_BYTES the file
    // moves to ruvi.log.1 and a new one starts. False (and a warning) when it cannot be opened.
    static bool OpenFile(const std::string& dir);
    static void CloseFile();
    static std::string FilePath();
    static constexpr long MAX_FILE_BYTES = 4L << 20;
};

// The masking rules of Log::Mask with an explicit list of secrets.
std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets);

const char* LevelName(LogLevel level);

} // namespace engine
