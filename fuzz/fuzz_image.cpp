// Picture decoding under tight limits: a failure or a picture of the promised size, and a
// decoded picture survives a PNG round trip unchanged.
#include <cstdlib>

#include "engine/io/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const engine::ImageLimits limits{512, 512, 1u << 20};
    auto image = engine::DecodeImage({data, size}, limits);
    if (!image) return 0;
    if (image->width > 512 || image->height > 512 ||
        image->rgba.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4)
        std::abort();
    auto png = engine::EncodePng(*image);
    if (!png) std::abort();
    auto again = engine::DecodeImage(*png);
    if (!again || again->rgba != image->rgba) std::abort();
    return 0;
}
