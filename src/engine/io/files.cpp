/*
 * Creates owner-only directories level by level and reads whole files up to a size limit. Failures
 * come back as a Result with a text.
 */
#include "engine/io/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace engine {

Result<void> EnsurePrivateDirectory(const std::string& dir) {
    if (dir.empty()) return Fail("no directory given");
    std::filesystem::path path(dir);
    std::filesystem::path partial;
    // For "/a/b" partial becomes "/", "/a" and "/a/b" in turn. EEXIST is normal for the upper
    // levels, but a plain file causes it too, hence the directory check after the loop.
    for (const auto& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return Fail("cannot create " + partial.string() + ": " + std::strerror(errno));
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return Fail(dir + " is not a directory");
    return {};
}

Result<std::string> ReadFileBytes(const std::string& path, size_t maxBytes) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return Fail("cannot read " + path + ": " + ec.message());
    // Checked before the buffer is allocated, so the limit also bounds memory use.
    if (size > maxBytes) return Fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open " + path);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken gives a short count and fails here.
    if (static_cast<size_t>(in.gcount()) != bytes.size()) return Fail("cannot read " + path);
    return bytes;
}

} // namespace engine
