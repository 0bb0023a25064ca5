// Pictures from bytes: PNG and JPEG decoded to RGBA (banners, QR codes, gallery screenshots)
// and RGBA encoded to PNG (screenshots of the screen). The bytes come from the network or the
// gallery, so they go to libpng and libjpeg-turbo, which are hardened against hostile files,
// and sizes are checked before anything large is allocated; stb writes our own pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/io/result.h"

namespace engine {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes, rows top to bottom
};

struct ImageLimits {
    int maxWidth = 4096;
    int maxHeight = 4096;
    size_t maxInputBytes = 16u << 20;
};

// PNG or JPEG only; anything else, a broken file or one over the limits is a failure.
Result<Picture> DecodeImage(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
Result<std::vector<uint8_t>> EncodePng(const Picture& image);

} // namespace engine
