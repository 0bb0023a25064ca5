// Small file helpers shared by the stored settings, the log and the settings file: private
// directories for the player's data and bounded reads of files the app did not write itself.
#pragma once

#include <cstddef>
#include <string>

#include "engine/io/result.h"

namespace engine {

// Creates the directory and any missing parents readable by the owner only (0700). An existing
// directory is left as it is.
Result<void> EnsurePrivateDirectory(const std::string& dir);
// The whole file, refused when larger than maxBytes.
Result<std::string> ReadFileBytes(const std::string& path, size_t maxBytes = 16u << 20);

} // namespace engine
