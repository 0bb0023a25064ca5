// The SDL2 renderer behind both outputs: a window's accelerated renderer, or the software
// renderer over an RGBA surface for screenshots and tests. For this folder only.
#pragma once

#include "engine/backends/redraw.h"
#include "engine/render/render.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class SdlRenderer final : public Renderer {
public:
    // Takes a renderer of the window; null (and a log line) when SDL cannot make one.
    static std::unique_ptr<SdlRenderer> ForWindow(SDL_Window* window);
    // `redrawChanges`: keep the picture and draw only what changed, as a window's renderer does.
    static std::unique_ptr<SdlRenderer> Software(int width, int height, bool redrawChanges = false);
    ~SdlRenderer() override;

    void BeginFrame(Color clear) override;
    void EndFrame() override;
    Viewport viewport() const override { return viewport_; }
    void DrawTriangles(std::span<const Vertex> vertices, std::span<const int> indices,
                       const Bitmap* texture) override;
    void DrawText(std::string_view utf8, float fontSize, bool bold, Color color,
                  const Affine& place) override;
    void PushClip(Rect canvasRect) override;
    void PopClip() override;
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
    RedrawStats redrawStats() const override { return stats_; }

    // The window was uncovered or shown again: present the kept picture at the next frame.
    void RequestPresent();
    // The renderer lost what its textures held: draw everything at the next frame.
    void Invalidate();

private:
    SdlRenderer() = default;
    void Setup();
    SDL_Texture* BitmapTexture(const Bitmap& b);
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastFrame = 0;
        uint64_t serial = 0; // never reused, unlike the texture's address
    };
    const TextTexture* TextTextureFor(std::string_view utf8, float px, bool bold);
    // Every draw goes through these two: drawn at once, or recorded for the frame's end.
    void EmitGeometry(SDL_Texture* tex, uint64_t textureId, const SDL_Vertex* v, int n, const int* idx,
                      int nIdx);
    void EmitCopy(SDL_Texture* tex, uint64_t textureId, const detail::TextureCopy& copy);
    void Evict();
    void ApplyClip();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr; // software output
    bool presents_ = false;          // a window: EndFrame presents
    Viewport viewport_;
    uint64_t frame_ = 0;
    std::vector<SDL_Vertex> scratch_;
    std::vector<SDL_Rect> clips_;
    std::unordered_map<std::string, TextTexture> text_;
    struct BitmapEntry {
        SDL_Texture* texture = nullptr;
        uint64_t lastFrame = 0;
    };
    std::unordered_map<uint64_t, BitmapEntry> bitmaps_;
    uint64_t textSerial_ = 0;
    std::unique_ptr<detail::Redraw> redraw_; // null: every frame is drawn whole
    detail::FrameRecord* record_ = nullptr;  // between BeginFrame and EndFrame, when redrawing changes
    RedrawStats stats_;
};

} // namespace engine
