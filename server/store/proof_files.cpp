/*
 * Recognises uploaded pictures by their leading bytes and keeps them as owner-only files under
 * random names. The type that SniffImage finds goes into Save, which picks the extension from it,
 * writes a hidden temporary file and renames it into place. IsStoredName describes the names Save
 * makes, and Remove relies on it to touch nothing else.
 */
#include "store/proof_files.h"

#include "store/store.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace server::store {

namespace {

constexpr std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// Reads errno, so call it straight after the failing call, before any cleanup that could overwrite
// the value.
std::runtime_error Failure(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// A rename lasts through a power cut only once the folder itself is synced. This is best effort: a
// folder that cannot be opened is skipped.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// The 33 bytes are the 8 of the signature, 8 for the chunk's length and type, 13 of header data
// and 4 of checksum. The explicit length of 8 keeps the zero bytes in the compared text.
ImageType SniffImage(std::string_view bytes) {
    // PNG: the signature, then the IHDR chunk (length 13) that every PNG opens with.
    if (bytes.size() >= 33 && bytes.substr(0, 8) == PNG_SIGNATURE &&
        bytes.substr(8, 8) == std::string_view("\0\0\0\x0dIHDR", 8))
        return ImageType::Png;
    // JPEG: start of image, then the marker of a segment (APPn, DQT, SOF, ...).
    if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF &&
        static_cast<unsigned char>(bytes[3]) >= 0xC0 && static_cast<unsigned char>(bytes[3]) != 0xFF)
        return ImageType::Jpeg;
    return ImageType::None;
}

const char* ContentTypeOf(ImageType type) {
    switch (type) {
    case ImageType::Png:
        return "image/png";
    case ImageType::Jpeg:
        return "image/jpeg";
    case ImageType::None:
        break;
    }
    return "";
}

ProofFiles::ProofFiles(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) throw std::runtime_error("cannot make " + folder_.string() + ": " + ec.message());
    // Owner only, like the data directory, whatever the umask was.
    ::chmod(folder_.c_str(), 0700);
    // The folder helpers below put both proof folders under "private", so that shared parent is
    // closed to others too.
    if (folder_.parent_path().filename() == "private") ::chmod(folder_.parent_path().c_str(), 0700);
}

bool ProofFiles::IsStoredName(const std::string& name) {
    const size_t dot = name.find('.');
    // 16 random bytes make 32 hex digits, so the first dot stands at index 32. A name without a
    // dot gives npos and fails here, as does a temporary name, whose dot is at 0.
    if (dot != 32) return false;
    for (size_t i = 0; i < dot; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) ||
            std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    const std::string ext = name.substr(dot);
    return ext == ".png" || ext == ".jpg";
}

std::string ProofFiles::Save(std::string_view bytes, ImageType type) {
    if (type == ImageType::None) throw std::invalid_argument("not a picture");
    const std::string name = RandomHex(16) + (type == ImageType::Png ? ".png" : ".jpg");
    // The temporary file lies in the same folder, hence on the same filesystem, where rename
    // replaces in one step.
    const std::filesystem::path temp = folder_ / ("." + name + ".part");
    const std::filesystem::path path = PathOf(name);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw Failure("cannot create", temp);
    size_t at = 0;
    while (at < bytes.size()) {
        // A write may take only part of the bytes; `at` moves on by what was taken and the loop
        // sends the rest.
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const auto failure = Failure("cannot write", temp);
            ::close(fd);
            ::unlink(temp.c_str());
            throw failure;
        }
        at += static_cast<size_t>(n);
    }
    // The contents must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const auto failure = Failure("cannot write", temp);
        ::unlink(temp.c_str());
        throw failure;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const auto failure = Failure("cannot store", path);
        ::unlink(temp.c_str());
        throw failure;
    }
    SyncFolder(folder_);
    return name;
}

void ProofFiles::Remove(const std::string& name) {
    if (!IsStoredName(name)) return;
    ::unlink(PathOf(name).c_str());
}

std::filesystem::path IdentityProofFolder(const std::filesystem::path& dataDir) {
    return dataDir / "private" / "identity-proofs";
}

std::filesystem::path PaymentProofFolder(const std::filesystem::path& dataDir) {
    return dataDir / "private" / "payment-proofs";
}

} // namespace server::store
