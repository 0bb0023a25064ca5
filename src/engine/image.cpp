/*
 * Turns PNG or JPEG bytes into RGBA pixels, and RGBA pixels into PNG, with the stb libraries.
 * DecodeImage narrows its input in steps: byte count, signature, size in the header, and only then
 * the full decode. The decoded pixels are copied into the Image, and stb's own buffer is released
 * when the function returns.
 */
#include "engine/image.h"

#include <cstring>
#include <memory>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

namespace {

bool IsPng(std::span<const uint8_t> b) {
    static constexpr uint8_t SIG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= sizeof SIG && std::memcmp(b.data(), SIG, sizeof SIG) == 0;
}

std::string Reason() {
    const char* r = stbi_failure_reason();
    // The reason can be null, and a std::string must not be built from a null pointer.
    return r ? r : "unknown error";
}

bool IsJpeg(std::span<const uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

} // namespace

Result<Image> DecodeImage(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    if (bytes.empty()) return Fail("no image data");
    if (bytes.size() > limits.maxInputBytes)
        return Fail("image of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                    std::to_string(limits.maxInputBytes));
    // stb knows a dozen formats; only the two we expect get near its decoders.
    if (!IsPng(bytes) && !IsJpeg(bytes)) return Fail("not a PNG or JPEG image");
    // stb takes the length as an int, so maxInputBytes must not exceed INT_MAX or this cast would
    // change the value.
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header alone, so an oversized picture is refused before its pixels are allocated.
    if (stbi_info_from_memory(bytes.data(), length, &w, &h, &channels) != 1)
        return Fail("unreadable image: " + Reason());
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight)
        return Fail("image of " + std::to_string(w) + "x" + std::to_string(h) + " is over the limit of " +
                    std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight));
    // The 4 asks for RGBA whatever the file holds, so a grey 2x2 picture still gives 16 bytes;
    // channels only reports the file's own count.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4), &stbi_image_free);
    if (!pixels) return Fail("unreadable image: " + Reason());
    // The decoder wrote w and h anew, and the copy below takes its length from them, so the limits
    // are applied again.
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight)
        return Fail("image size changed while decoding");
    Image image;
    image.width = w;
    image.height = h;
    // The sides are widened before multiplying: 40000 x 20000 x 4 is 3.2 billion, more than an int
    // holds.
    image.rgba.assign(pixels.get(), pixels.get() + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return image;
}

Result<std::vector<uint8_t>> EncodePng(const Image& image) {
    // stb is not told the buffer's length and would read past a short one. A 2x3 picture must have
    // exactly 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return Fail("image size and pixel count disagree");
    std::vector<uint8_t> out;
    // stb wants a plain function pointer, so the lambda captures nothing and gets the vector
    // through context. It appends, so output in several pieces works too.
    auto sink = [](void* context, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        o->insert(o->end(), p, p + size);
    };
    if (stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.rgba.data(),
                               image.width * 4) == 0)
        return Fail("PNG encoding failed");
    return out;
}

} // namespace engine
