#include "engine/io/image.h"

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

using namespace engine;

namespace {

Picture Checker(int w, int h) {
    Picture img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            img.rgba.insert(img.rgba.end(),
                            {v, static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 40), 200});
        }
    return img;
}

std::vector<uint8_t> Jpeg(const Picture& img) {
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<std::vector<uint8_t>*>(ctx);
            o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, img.width, img.height, 4, img.rgba.data(), 90);
    return out;
}

// A Huffman table whose code counts add up to 305 where 256 is the most: found by the fuzzer,
// it made stb's JPEG decoder write past its tables.
std::vector<uint8_t> OverfullHuffmanTable() {
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x44, 0x00, 255, 50};
    jpeg.resize(jpeg.size() + 14 + 305, 0);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

} // namespace

TEST(Image, PngRoundTripAndJpegDecode) {
    const Picture original = Checker(5, 3);
    auto png = EncodePng(original);
    ASSERT_TRUE(png.ok()) << png.error();
    auto decoded = DecodeImage(*png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, 5);
    EXPECT_EQ(decoded->height, 3);
    EXPECT_EQ(decoded->rgba, original.rgba);

    auto jpeg = DecodeImage(Jpeg(Checker(16, 8)));
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    EXPECT_EQ(jpeg->width, 16);
    EXPECT_EQ(jpeg->height, 8);
    EXPECT_EQ(jpeg->rgba.size(), 16u * 8u * 4u);
    EXPECT_EQ(jpeg->rgba[3], 255); // JPEG has no alpha
}

TEST(Image, LimitsAndBadInputAreErrors) {
    const std::vector<uint8_t> png = EncodePng(Checker(40, 20)).value_or({});
    ASSERT_FALSE(png.empty());
    const std::vector<uint8_t> jpeg = Jpeg(Checker(64, 64));
    std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    const std::vector<uint8_t> wide = EncodePng(Checker(4097, 1)).value_or({});

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ImageLimits limits;
        const char* reason;
    };
    const Case cases[] = {
        {"too wide", png, {39, 4096, 16u << 20}, "over the limit of 39x4096"},
        {"too tall", png, {4096, 19, 16u << 20}, "over the limit"},
        {"too many bytes", png, {4096, 4096, png.size() - 1}, "bytes is over the limit"},
        {"wider than the default limit", wide, {}, "image of 4097x1 is over the limit of 4096x4096"},
        {"truncated", truncated, {}, "unreadable image"},
        {"gif", gif, {}, "not a PNG or JPEG"},
        {"overfull Huffman table", OverfullHuffmanTable(), {}, "unreadable image"},
        {"truncated JPEG",
         std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)),
         {},
         "unreadable image"},
        {"empty", {}, {}, "no image data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = DecodeImage(c.bytes, c.limits);
        ASSERT_FALSE(decoded.ok());
        EXPECT_NE(decoded.error().find(c.reason), std::string::npos) << decoded.error();
    }
    EXPECT_TRUE(DecodeImage(png, {40, 20, png.size()}).ok()); // exactly at the limits

    Picture mismatched = Checker(2, 2);
    mismatched.rgba.pop_back();
    EXPECT_FALSE(EncodePng(mismatched).ok());
}
