// Pictures that players send (identity proofs, payment screenshots), kept in private folders
// of the data directory that nothing serves: only an operator opens them. A picture is known
// by its first bytes, never by the name or type the client claims, and it is stored under a
// name made here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace server::store {

enum class ImageType { None, Png, Jpeg };

// PNG (its signature and a header chunk first) or JPEG (a start-of-image marker and a
// segment after it); anything else is None.
ImageType SniffImage(std::string_view bytes);
const char* ContentTypeOf(ImageType type);

class ProofFiles {
public:
    // Makes the folder (owner only) when it is missing; throws std::runtime_error when it
    // cannot.
    explicit ProofFiles(std::filesystem::path folder);

    // Writes the picture under a fresh name and returns the name. The file is owner-only and
    // on disk before this returns; a crash leaves no half-written file under a stored name.
    // Throws std::runtime_error when it cannot be written.
    std::string Save(std::string_view bytes, ImageType type);
    // Removes a file Save made; any other name is ignored.
    void Remove(const std::string& name);
    std::filesystem::path PathOf(const std::string& name) const { return folder_ / name; }
    const std::filesystem::path& Folder() const { return folder_; }

    // Whether `name` is one that Save makes (hex and a picture extension).
    static bool IsStoredName(const std::string& name);

private:
    std::filesystem::path folder_;
};

std::filesystem::path IdentityProofFolder(const std::filesystem::path& dataDir);
std::filesystem::path PaymentProofFolder(const std::filesystem::path& dataDir);

} // namespace server::store
