/*
 * Fits the canvas to an output, runs frames through a renderer and saves the result as PNG. Both
 * screenshot paths draw a whole frame with RenderFrame and only then call SavePng, which reads the
 * pixels back from the same renderer. RenderToPng drops its renderer afterwards, while
 * ScreenshotCamera keeps one for the next shot.
 */
#include "engine/render/render.h"

#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/render/graphic.h"

#include <png.h>

#include <atomic>

namespace engine {

namespace {
// Atomic, so bitmaps made on different threads still get different ids.
std::atomic<uint64_t> g_nextBitmapId{1};
} // namespace

Bitmap::Bitmap(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)), id_(g_nextBitmapId++) {}

Viewport Viewport::Fit(int w, int h) {
    Viewport v;
    v.outputWidth = w;
    v.outputHeight = h;
    // An empty output keeps scale 1: a scale of 0 would make OutputToCanvas divide by zero.
    if (w <= 0 || h <= 0) return v;
    v.canvasSize = CanvasSize();
    // The smaller ratio lets the whole canvas fit. A 1080 by 1920 canvas on 1080 by 2400 pixels
    // gets scale 1 and offset (0, 240), leaving equal bars above and below.
    v.scale = std::min(w / v.canvasSize.x, h / v.canvasSize.y);
    v.offset = {(w - v.canvasSize.x * v.scale) / 2, (h - v.canvasSize.y * v.scale) / 2};
    return v;
}

void Renderer::DrawBitmap(const Bitmap& bitmap, const Vec2 corners[4], Color tint) {
    // Canvas y runs up but v runs down the bitmap, so the bottom corners take v = 1.
    const Vertex v[4] = {{corners[0], tint, {0, 1}},
                         {corners[1], tint, {1, 1}},
                         {corners[2], tint, {1, 0}},
                         {corners[3], tint, {0, 0}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(v, idx, &bitmap);
}

bool Renderer::SavePng(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h) || w <= 0 || h <= 0) {
        Log::Error("[Render] no pixels to save to " + path);
        return false;
    }
    // libpng's fast mode: a screenshot is looked at once, so a little size for a lot of time.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w);
    png.height = static_cast<png_uint_32>(h);
    png.format = PNG_FORMAT_RGBA;
    png.flags = PNG_IMAGE_FLAG_FAST;
    // The stride of w * 4 matches tightly packed RGBA rows.
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), w * 4, nullptr)) {
        Log::Error("[Render] cannot write " + path + ": " + png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

void DrawScene(const Engine& engine, Renderer& renderer) {
    for (const DrawItem& item : CollectDrawList(engine)) {
        if (item.alpha <= 0.001f) continue;
        item.graphic->Draw(renderer, item.alpha);
    }
}

void RenderFrame(const Engine& engine, Renderer& renderer, Color clear) {
    renderer.BeginFrame(clear);
    DrawScene(engine, renderer);
    renderer.EndFrame();
}

bool RenderToPng(const Engine& engine, const std::string& path, int width, int height, Color clear) {
    auto renderer = CreateSoftwareRenderer(width, height);
    if (!renderer) return false;
    RenderFrame(engine, *renderer, clear);
    return renderer->SavePng(path);
}

ScreenshotCamera::ScreenshotCamera() = default;
ScreenshotCamera::~ScreenshotCamera() = default;

bool ScreenshotCamera::Shoot(const Engine& engine, const std::string& path, int width, int height,
                             Color clear) {
    // A failed creation leaves renderer_ null, so the next shot tries again even at the same size.
    if (!renderer_ || width != width_ || height != height_) {
        // Shots in a row mostly show the same screen: only what changed is drawn again.
        renderer_ = CreateSoftwareRenderer(width, height, true);
        width_ = width, height_ = height;
        if (!renderer_) return false;
    }
    RenderFrame(engine, *renderer_, clear);
    return renderer_->SavePng(path);
}

} // namespace engine
