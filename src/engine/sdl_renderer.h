// The SDL2 renderer behind both outputs: a window's accelerated renderer, or the software
// renderer over an RGBA surface for screenshots and tests. For this folder only.
#pragma once

#include "engine/render.h"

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
    static std::unique_ptr<SdlRenderer> Software(int width, int height);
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

private:
    SdlRenderer() = default;
    void Setup();
    SDL_Texture* BitmapTexture(const Bitmap& b);
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastFrame = 0;
    };
    const TextTexture* TextTextureFor(std::string_view utf8, float px, bool bold);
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
};

} // namespace engine
