// Showing only the changed rectangles of a GL window, where the platform can: Mesa's GLX copies
// a part of the back buffer to the window (GLX_MESA_copy_sub_buffer) and leaves the back
// buffer as it was, so that it keeps the picture between frames. Under a software GL that
// saves both the copy of a kept texture and the whole-window swap. For this folder only.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

namespace engine::detail {

class SubPresenter {
public:
    // Null when the window's GL has no such copy (not X11, not Mesa, no GL renderer).
    static std::unique_ptr<SubPresenter> ForWindow(SDL_Window* window, SDL_Renderer* renderer);

    // Runs the renderer's queued drawing and shows these rectangles of the back buffer
    // (output pixels, rows counted from the top).
    void Present(const std::vector<SDL_Rect>& areas, int outputHeight);

private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int w, int h);
    SubPresenter(SDL_Renderer* renderer, void* display, unsigned long window, CopySubBuffer copy)
        : renderer_(renderer), display_(display), window_(window), copy_(copy) {}

    SDL_Renderer* renderer_;
    void* display_;
    unsigned long window_;
    CopySubBuffer copy_;
};

} // namespace engine::detail
