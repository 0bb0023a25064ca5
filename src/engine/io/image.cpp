/*
 * Decodes PNG with libpng and JPEG with TurboJPEG into RGBA pixels, and encodes PNG with stb.
 * DecodeImage checks the byte count and picks the decoder by signature; either decoder then reads
 * the header, passes the size through CheckSize, allocates the pixels and decodes into them.
 * Pictures are tightly packed, four bytes a pixel with the top row first, and EncodePng takes them
 * in the same layout.
 */
#include "engine/io/image.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <png.h>
#include <stb_image_write.h>
#include <turbojpeg.h>

namespace engine {

namespace {

bool IsPng(std::span<const uint8_t> b) {
    // The span's length is compared first, because memcmp would otherwise read past a shorter
    // input.
    static constexpr uint8_t SIG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= sizeof SIG && std::memcmp(b.data(), SIG, sizeof SIG) == 0;
}

bool IsJpeg(std::span<const uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Both decoders call this between header and allocation. The limits are inclusive: with a maxWidth
// of 100, a width of 100 passes and 101 fails. Zero and negative sides fail with the same text.
Result<void> CheckSize(int w, int h, const ImageLimits& limits) {
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight)
        return Fail("image of " + std::to_string(w) + "x" + std::to_string(h) + " is over the limit of " +
                    std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight));
    return {};
}

// libpng's simplified interface keeps its error jumps inside the library.
Result<Picture> DecodePng(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0)
        return Fail(std::string("unreadable image: ") + png.message);
    // The header alone so far: an oversized picture is refused before its pixels are allocated.
    if (auto size = CheckSize(static_cast<int>(std::min<png_uint_32>(png.width, INT32_MAX)),
                              static_cast<int>(std::min<png_uint_32>(png.height, INT32_MAX)), limits);
        !size) {
        // The begun read still holds libpng's state, which this early return must release. A
        // finished or failed read releases it by itself.
        png_image_free(&png);
        return Fail(size.error());
    }
    // The format must be set before PNG_IMAGE_SIZE, which computes from it: at four bytes a pixel,
    // 10x5 needs 200. libpng converts grey, palette and 16-bit files to it.
    png.format = PNG_FORMAT_RGBA;
    Picture image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    // The stride 0 means rows without gaps. No background colour is needed because the format
    // keeps alpha, and no colour map because the pixels are not indexed.
    if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0)
        return Fail(std::string("unreadable image: ") + png.message);
    return image;
}

Result<Picture> DecodeJpeg(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    // tjhandle is a void pointer, so unique_ptr can own it and destroy it on every return.
    std::unique_ptr<void, decltype(&tjDestroy)> tj(tjInitDecompress(), &tjDestroy);
    if (!tj) return Fail("JPEG decoder unavailable");
    auto* data = const_cast<unsigned char*>(bytes.data()); // the 2.x interface is not const-correct
    const auto length = static_cast<unsigned long>(bytes.size());
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data, length, &w, &h, &subsampling, &colorspace) != 0)
        return Fail(std::string("unreadable image: ") + tjGetErrorStr2(tj.get()));
    if (auto size = CheckSize(w, h, limits); !size) return Fail(size.error());
    Picture image;
    image.width = w;
    image.height = h;
    // TurboJPEG is not told the buffer's length, so it must hold the row pitch w * 4 times h, as
    // passed below. JPEG has no alpha, and the decoder fills that byte with 255.
    image.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Warnings (a truncated file) are failures, and a progressive file may not spin on
    // endless scans.
    if (tjDecompress2(tj.get(), data, length, image.rgba.data(), w, w * 4, h, TJPF_RGBA,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
        return Fail(std::string("unreadable image: ") + tjGetErrorStr2(tj.get()));
    return image;
}

} // namespace

// The byte limit comes before either library sees the data, and a format without a known signature
// reaches neither.
Result<Picture> DecodeImage(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    if (bytes.empty()) return Fail("no image data");
    if (bytes.size() > limits.maxInputBytes)
        return Fail("image of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                    std::to_string(limits.maxInputBytes));
    if (IsPng(bytes)) return DecodePng(bytes, limits);
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, limits);
    return Fail("not a PNG or JPEG image");
}

Result<std::vector<uint8_t>> EncodePng(const Picture& image) {
    // The encoder works out how much to read from the sides alone, so a buffer of another length
    // must be refused first.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return Fail("image size and pixel count disagree");
    std::vector<uint8_t> out;
    // The vector travels through context, as a lambda with captures would not convert to the
    // function pointer stb expects.
    auto sink = [](void* context, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        o->insert(o->end(), p, p + size);
    };
    // The last argument is the row stride in bytes, which for packed RGBA is the width times four.
    // A result of 0 means failure.
    if (stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.rgba.data(),
                               image.width * 4) == 0)
        return Fail("PNG encoding failed");
    return out;
}

} // namespace engine
