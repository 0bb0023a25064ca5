/*
 * Sends each log line down one path that masks it, echoes it, appends it to a file and keeps it in
 * memory. All state sits in one object, and the Log functions that touch it hold its mutex. That
 * mutex is not recursive, so code holding it must not log. Lines reach the file only after
 * OpenFile succeeds; the other outputs need no setup.
 */
#include "engine/io/log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr size_t MAX_KEPT = 20000;
constexpr size_t MAX_SECRETS = 64;
constexpr const char* FILE_NAME = "ruvi.log";

struct LogState {
    std::mutex mutex; // WebSocket I/O threads may log too
    std::deque<LogLine> lines;
    // Not reset when the captured lines are cleared, so a number taken earlier from LastSeq stays
    // a valid mark.
    uint64_t seq = 0;
    bool echo = true;
    std::vector<std::string> secrets; // longest first, so a secret inside another one is not split
    std::FILE* file = nullptr;
    std::string filePath;
    long fileBytes = 0;
};

// Built on first use, so logging also works while other static objects are being constructed.
LogState& State() {
    static LogState s;
    return s;
}

// The mode given to open counts only when the file is created. Returns null on failure; otherwise
// the caller owns the stream.
std::FILE* OpenPrivate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    ::fchmod(fd, 0600); // an older file may have been created with looser rights
    std::FILE* f = ::fdopen(fd, "a");
    // A failed fdopen leaves the descriptor open, so it is closed by hand.
    if (f == nullptr) ::close(fd);
    return f;
}

// The caller must hold the mutex. The size is checked after writing, so the line that crosses the
// limit stays whole in the old file.
void WriteToFile(LogState& s, LogLevel level, const std::string& text) {
    if (s.file == nullptr) return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    const int n = std::fprintf(s.file, "%s [%s] %s\n", stamp, LevelName(level), text.c_str());
    std::fflush(s.file); // a crash must not swallow the lines that explain it
    if (n > 0) s.fileBytes += n;
    if (s.fileBytes < Log::MAX_FILE_BYTES) return;
    std::fclose(s.file);
    std::error_code ec;
    // Replaces an earlier ".1", so at most two log files remain.
    std::filesystem::rename(s.filePath, s.filePath + ".1", ec);
    // If this fails the pointer is null, and later lines skip the file.
    s.file = OpenPrivate(s.filePath);
    s.fileBytes = 0;
}

} // namespace

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    // Reached only for a value outside the enum.
    return "info";
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

// Masking comes first, so no output receives the raw text. The line is moved into the deque last,
// because the echo and the file still read it.
void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LogLine line{++s.seq, level, MaskSecrets(text, s.secrets)};
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.text.c_str());
    WriteToFile(s, level, line.text);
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

// Searches the masked text, so a fragment containing a hidden value is not found.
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
    s.lines.clear();
}

void Log::SetEcho(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

void Log::AddSecret(std::string_view value) {
    if (value.size() < 4) return;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (std::find(s.secrets.begin(), s.secrets.end(), value) != s.secrets.end()) return;
    // The list is sorted longest first, so at the cap the shortest secret makes room.
    if (s.secrets.size() >= MAX_SECRETS) s.secrets.pop_back();
    s.secrets.emplace_back(value);
    // MaskSecrets replaces in list order. If "abcd" came before "abcdefgh", the longer secret
    // would no longer match and "efgh" would stay readable.
    std::stable_sort(s.secrets.begin(), s.secrets.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void Log::ClearSecrets() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.secrets.clear();
}

std::string Log::Mask(std::string_view text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return MaskSecrets(text, s.secrets);
}

bool Log::OpenFile(const std::string& dir) {
    auto& s = State();
    {
        // The lock ends with this block, because Warning below takes the same mutex and would
        // deadlock.
        std::lock_guard lock(s.mutex);
        if (s.file != nullptr) std::fclose(s.file);
        s.file = nullptr;
        s.filePath = (std::filesystem::path(dir) / FILE_NAME).string();
        s.file = OpenPrivate(s.filePath);
        if (s.file != nullptr) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(s.filePath, ec);
            // Counts what earlier runs wrote, so the size limit holds across restarts.
            s.fileBytes = ec ? 0 : static_cast<long>(size);
            return true;
        }
    }
    Warning("[Log] Cannot open the log file in " + dir + "; logging to standard error only");
    return false;
}

void Log::CloseFile() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file != nullptr) std::fclose(s.file);
    s.file = nullptr;
}

// Empty when no file is open, even though the last path is still stored.
std::string Log::FilePath() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.file != nullptr ? s.filePath : std::string();
}

} // namespace engine
