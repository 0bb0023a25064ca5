/*
 * Finds packaged resources in two directories: an override set at run time, then the one compiled
 * in. Find checks the path, adds the extension and returns the first regular file it meets. The
 * override is one string shared by the whole process, so a change affects later lookups only.
 */
#include "engine/io/assets.h"

#include <filesystem>

namespace engine {

namespace {

#ifdef RUVI_ASSET_DIR
constexpr const char* BUILT_ASSETS = RUVI_ASSET_DIR;
#else
constexpr const char* BUILT_ASSETS = "assets";
#endif

std::string& OverrideDir() {
    static std::string dir;
    return dir;
}

} // namespace

std::string Assets::BuiltDirectory() {
    return BUILT_ASSETS;
}
std::string Assets::OverrideDirectory() {
    return OverrideDir();
}

void Assets::SetDirectory(const std::string& dir) {
    OverrideDir() = dir;
}

// Looks at the text alone, not the disk. Parts are compared whole, so "a/../b" is refused while
// "a..b" passes.
bool Assets::IsSafeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == ".." || part == ".") return false;
    return true;
}

std::optional<std::string> Assets::Find(std::string_view resourcePath, std::string_view extension) {
    if (!IsSafeResourcePath(resourcePath)) return std::nullopt;
    const std::string name = std::string(resourcePath) + std::string(extension);
    for (const std::string& dir : {OverrideDir(), std::string(BUILT_ASSETS)}) {
        if (dir.empty()) continue;
        const std::filesystem::path file = std::filesystem::path(dir) / name;
        // With an error code, a directory that cannot be examined counts as a miss instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file.string();
    }
    return std::nullopt;
}

} // namespace engine
