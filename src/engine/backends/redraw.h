// What a window's renderer keeps between frames so that it draws again only what changed.
// Each frame's draw calls are recorded with the output pixels they may touch and compared
// with the last frame's; only the rectangles around the calls that differ are drawn again,
// over the kept picture (in a texture, the output's own surface, or a back buffer that is
// never swapped), and a frame whose calls are all the same is not drawn or presented at all.
// Comparing the calls themselves (not flags set by whoever changed something) means that no
// change can be missed. For this folder only.
#pragma once

#include "engine/backends/sub_present.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::detail {

// A part of a texture copied onto the output, turned about its centre.
struct TextureCopy {
    SDL_Rect src;
    SDL_FRect dst;
    double angle; // degrees, clockwise on the output
    SDL_Color mod;
};

struct DrawCall {
    SDL_Texture* texture = nullptr;
    uint64_t textureId = 0; // what the texture shows (a bitmap's id, a text's serial)
    bool copy = false;      // a copy of `src` onto `dst` turned by `angle`; otherwise triangles
    SDL_Rect src{};
    SDL_FRect dst{};
    double angle = 0;
    SDL_Color mod{255, 255, 255, 255};
    uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    bool clipped = false;
    SDL_Rect clip{};
    SDL_Rect bounds{}; // the output pixels it may touch
    uint64_t hash = 0;
};

// One frame's calls, in drawing order.
class FrameRecord {
public:
    void Clear();
    // `clip` is null when nothing clips; `output` is the whole output.
    void AddGeometry(SDL_Texture* texture, uint64_t textureId, const SDL_Vertex* vertices, int vertexCount,
                     const int* indices, int indexCount, const SDL_Rect* clip, SDL_Rect output);
    void AddCopy(SDL_Texture* texture, uint64_t textureId, SDL_Rect src, SDL_FRect dst, double angle,
                 SDL_Color mod, const SDL_Rect* clip, SDL_Rect output);
    // Draws the calls that touch `area`, limited to it.
    void Replay(SDL_Renderer* renderer, SDL_Rect area) const;

    const std::vector<DrawCall>& Calls() const { return calls_; }
    bool Same(size_t i, const FrameRecord& other, size_t j) const;

private:
    void Finish(DrawCall& call, const SDL_Rect* clip, SDL_Rect output, float x0, float y0, float x1,
                float y1);

    std::vector<DrawCall> calls_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// The rectangles (a few, merged) around every call of `before` and `now` that differs: all
// pixels outside them are drawn by the same calls in the same order in both frames.
std::vector<SDL_Rect> ChangedAreas(const FrameRecord& before, const FrameRecord& now, SDL_Rect output);

// The frames of one window renderer: record, then Finish draws what changed and presents.
class Redraw {
public:
    // Where the last picture stays between frames: in a texture of ours (a GL back buffer
    // is undefined once presented), or in the output itself (a software renderer's surface).
    enum class Keep { Texture, Output, Nowhere };
    Redraw(SDL_Renderer* renderer, Keep keep) : renderer_(renderer), keep_(keep) {}
    ~Redraw();
    Redraw(const Redraw&) = delete;
    Redraw& operator=(const Redraw&) = delete;

    // A new frame on an output of this size whose canvas area (`canvas`) is cleared to `clear`.
    FrameRecord& Begin(SDL_Rect output, SDL_FRect canvas, SDL_Color clear);
    // Draws the changed areas into the kept picture and shows it; false when nothing changed
    // and nothing was shown. `present` false leaves the picture in the texture only.
    bool Finish(bool present);
    // The back buffer keeps the picture and only the changed rectangles are shown.
    void UseSubPresenter(std::unique_ptr<SubPresenter> sub) {
        sub_ = std::move(sub);
        keep_ = Keep::Output;
    }
    // The next Finish shows the picture even if nothing changed (the window was uncovered).
    void RequestPresent() { presentRequested_ = true; }
    // The next Finish draws everything again (the renderer lost its textures' contents).
    void Invalidate() { pictureValid_ = false; }
    // The kept picture, as the renderer's target, for reading it back; null before any frame.
    SDL_Texture* Picture() const { return picture_; }
    uint64_t PixelsDrawn() const { return pixelsDrawn_; }

private:
    void DrawArea(SDL_Rect area) const;

    SDL_Renderer* renderer_;
    SDL_Texture* picture_ = nullptr;
    FrameRecord frames_[2];
    int current_ = 0;
    Keep keep_;
    std::unique_ptr<SubPresenter> sub_;
    bool pictureValid_ = false; // the texture holds the last frame's whole picture
    bool presentRequested_ = true;
    SDL_Rect output_{}, lastOutput_{};
    SDL_FRect canvas_{}, lastCanvas_{};
    SDL_Color clear_{}, lastClear_{};
    uint64_t pixelsDrawn_ = 0;
};

} // namespace engine::detail
