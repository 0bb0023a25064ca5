/*
 * Finds Mesa's partial back-buffer copy for an X11 window drawn by SDL's OpenGL renderer, and uses
 * it to show single rectangles.
 */
#include "engine/backends/sub_present.h"

#include <SDL_syswm.h>

#include <cstring>
#include <string>

namespace engine::detail {

std::unique_ptr<SubPresenter> SubPresenter::ForWindow(SDL_Window* window, SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0) return nullptr;
    SDL_SysWMinfo wm;
    // SDL requires the version to be filled in before the call below.
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return nullptr;
    using QueryExtensions = const char* (*)(void* display, int screen);
    auto query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    auto copy = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (!query || !copy) return nullptr;
    void* display = wm.info.x11.display;
    // A non-null function pointer does not prove support, so the extension string is checked as
    // well.
    const char* extensions = query(display, 0);
    if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) return nullptr;
    return std::unique_ptr<SubPresenter>(new SubPresenter(renderer, display, wm.info.x11.window, copy));
}

void SubPresenter::Present(const std::vector<SDL_Rect>& areas, int outputHeight) {
    // SDL batches its drawing; without the flush the copies could miss queued calls.
    SDL_RenderFlush(renderer_);
    // At height 600, y 10 and h 20 give 570.
    for (const SDL_Rect& r : areas)
        copy_(display_, window_, r.x, outputHeight - r.y - r.h, r.w, r.h); // GLX counts rows upwards
}

} // namespace engine::detail
