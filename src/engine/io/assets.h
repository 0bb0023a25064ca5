// Where packaged resources (sounds, fonts) are found: the directory the build fills, or one the
// settings name instead. Resource paths are relative and never leave that directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Assets {
public:
    // The build's assets directory.
    static std::string BuiltDirectory();
    // A directory searched before the build's one, so it may replace some resources only.
    // Empty removes it.
    static void SetDirectory(const std::string& dir);
    static std::string OverrideDirectory();
    // The file of a resource path such as "Sounds/DiceRollSound" with the extension added
    // (".wav"), or none when it is missing or the path is not a plain relative one.
    static std::optional<std::string> Find(std::string_view resourcePath, std::string_view extension);
    static bool IsSafeResourcePath(std::string_view resourcePath);
};

} // namespace engine
