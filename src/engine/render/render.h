// Drawing: the one renderer interface that the window and the software (PNG) renderer share,
// and the step that draws the UI tree through it. Everything is handed in canvas units (the
// 1080 by 1920 reference canvas, y up); a renderer maps the canvas onto its output.
#pragma once

#include "engine/core/math.h"
#include "engine/core/rect_transform.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

struct Vertex {
    Vec2 position; // canvas units
    Color color;   // multiplied with the texture, when there is one
    Vec2 uv;       // texture coordinates, (0,0) top-left of the bitmap
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<int> indices; // three per triangle
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

// An immutable RGBA picture (rows top to bottom). Renderers keep one texture per bitmap,
// keyed by its id, so the same pixels are uploaded once.
class Bitmap {
public:
    Bitmap(int width, int height, std::vector<uint8_t> rgba);
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& rgba() const { return rgba_; }
    uint64_t id() const { return id_; }

private:
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
    uint64_t id_;
};

// Where the canvas (CanvasSize()) lands on an output of the given pixel size: uniformly scaled,
// centred (letterboxed), with y flipped since outputs count rows downwards.
struct Viewport {
    int outputWidth = 0;
    int outputHeight = 0;
    float scale = 1;                  // output pixels per canvas unit
    Vec2 offset;                      // output pixel of the canvas's top-left corner
    Vec2 canvasSize = REFERENCE_SIZE; // in canvas units: CanvasSize() when it was fitted

    static Viewport Fit(int outputWidth, int outputHeight);
    Vec2 CanvasToOutput(Vec2 canvas) const {
        return {offset.x + canvas.x * scale, offset.y + (canvasSize.y - canvas.y) * scale};
    }
    Vec2 OutputToCanvas(Vec2 output) const {
        return {(output.x - offset.x) / scale, canvasSize.y - (output.y - offset.y) / scale};
    }
};

// What a renderer did with its frames. A window's renderer keeps its picture and draws again
// only the parts whose draw calls changed, and a frame in which none did is not drawn at all.
struct RedrawStats {
    uint64_t frames = 0;      // frames begun and ended
    uint64_t drawn = 0;       // of them, the ones that drew (and presented) anything
    uint64_t pixelsDrawn = 0; // output pixels drawn again, over all frames
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // A frame: the whole output is cleared to black and the canvas area to `clear`.
    virtual void BeginFrame(Color clear) = 0;
    virtual void EndFrame() = 0;
    virtual Viewport viewport() const = 0;

    // Filled triangles with per-vertex colours; with a bitmap they are textured by its uvs.
    virtual void DrawTriangles(std::span<const Vertex> vertices, std::span<const int> indices,
                               const Bitmap* texture = nullptr) = 0;
    // One run of text in one style. `place` maps the run's own space (origin at the top-left
    // of its line box, x right, y up, canvas units) to the canvas.
    virtual void DrawText(std::string_view utf8, float fontSize, bool bold, Color color,
                          const Affine& place) = 0;
    // Drawing is limited to the intersection of the pushed canvas rectangles.
    virtual void PushClip(Rect canvasRect) = 0;
    virtual void PopClip() = 0;

    // The pixels drawn so far, RGBA, rows top to bottom.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
    virtual RedrawStats redrawStats() const { return {}; }

    // A bitmap stretched over a quad (corners bottom-left, bottom-right, top-right, top-left).
    void DrawBitmap(const Bitmap& bitmap, const Vec2 corners[4], Color tint);
    bool SavePng(const std::string& path);
};

// The canvas through a software renderer of the given output size; no display needed. With
// `redrawChanges` it keeps its picture and redraws only what changed, as a window does.
std::unique_ptr<Renderer> CreateSoftwareRenderer(int width, int height, bool redrawChanges = false);

// Draws the engine's active tree: every graphic of CollectDrawList, back to front, with the
// opacity of the canvas groups above it.
void DrawScene(const Engine& engine, Renderer& renderer);
// A whole frame: begin, the tree, end.
void RenderFrame(const Engine& engine, Renderer& renderer, Color clear = Color::Black());
// A screenshot of the tree as it is now, through a fresh software renderer.
bool RenderToPng(const Engine& engine, const std::string& path, int width, int height,
                 Color clear = Color::Black());

// Screenshots one after another through one software renderer, kept with its text and bitmap
// textures and its picture between shots (each shot draws only what changed since the last)
// and made anew only when the size changes.
class ScreenshotCamera {
public:
    ScreenshotCamera();
    ~ScreenshotCamera();
    bool Shoot(const Engine& engine, const std::string& path, int width, int height,
               Color clear = Color::Black());

private:
    std::unique_ptr<Renderer> renderer_;
    int width_ = 0, height_ = 0;
};

} // namespace engine
