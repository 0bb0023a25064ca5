// The player's stored settings ("AuthToken", "PlayerId", "sound", ...): typed key-value pairs
// kept in SQLite in the data directory. A set is visible at once; Save commits everything set
// since the last Save in one transaction, so a crash or a killed process loses nothing saved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/result.h"

namespace engine {

enum class PrefType { None, Text, Integer, Real };

class Prefs {
public:
    static constexpr const char* FILE_NAME = "prefs.sqlite";

    // Loads DIR/prefs.sqlite, creating DIR (0700) and the file (0600) when missing. A corrupt
    // or unreadable file is moved aside (prefs.sqlite.corrupt-<time>) with a warning and a
    // fresh one is started. Fails only when no file can be used at all; the settings then live
    // in memory for this run and the failure has been logged.
    static Result<void> Open(const std::string& dataDir);
    // Forgets every value and keeps new ones in memory only (tests, or before Open).
    static void OpenInMemory();
    // Drops what was not saved.
    static void Close();
    static bool IsPersistent();
    static std::string FilePath();

    static std::string GetString(std::string_view key, std::string_view fallback = "");
    // A value stored with another type reads as the fallback.
    static int32_t GetInt(std::string_view key, int32_t fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Every key, sorted, and the type of its value (for the automation driver's dump).
    static std::vector<std::string> Keys();
    static PrefType TypeOf(std::string_view key);

    // False when the commit failed (logged); the changes then stay pending for the next Save.
    // Also false after Open failed, when nothing can be kept past this run (logged once).
    static bool Save();
    static bool HasUnsavedChanges();
};

} // namespace engine
