#include "engine/backends/window.h"

#include "engine/core/platform.h"

#include "engine/backends/sdl_renderer.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/ui/input_field.h"

#include <SDL.h>

#include <map>
#include <set>

namespace engine {

namespace {

class WindowInput {
public:
    WindowInput(Engine& engine, SDL_Window* window, const SdlRenderer& renderer)
        : engine_(engine), window_(window), renderer_(renderer) {}

    // False when the window was closed.
    bool Handle(const SDL_Event& ev) {
        switch (ev.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events as well; their mouse copies are skipped.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = ev.type == SDL_MOUSEBUTTONDOWN;
            engine_.QueuePointer({mouseDown_ ? PointerAction::Down : PointerAction::Up, MOUSE_POINTER,
                                  FromWindow(float(ev.button.x), float(ev.button.y))});
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            engine_.QueuePointer(
                {PointerAction::Move, MOUSE_POINTER, FromWindow(float(ev.motion.x), float(ev.motion.y))});
            break;
        case SDL_FINGERDOWN: {
            const int id = FreePointerId();
            fingers_[ev.tfinger.fingerId] = id;
            engine_.QueuePointer({PointerAction::Down, id, FromTouch(ev.tfinger.x, ev.tfinger.y)});
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = fingers_.find(ev.tfinger.fingerId);
            if (it == fingers_.end()) break;
            const bool up = ev.type == SDL_FINGERUP;
            engine_.QueuePointer({up ? PointerAction::Up : PointerAction::Move, it->second,
                                  FromTouch(ev.tfinger.x, ev.tfinger.y)});
            if (up) fingers_.erase(it);
            break;
        }
        case SDL_TEXTINPUT:
            TypeText(engine_, ev.text.text);
            break;
        case SDL_KEYDOWN:
            HandleKey(ev.key.keysym);
            break;
        case SDL_WINDOWEVENT:
            // A minimised or hidden window is the app in the background; a window that only
            // lost the focus is still on screen and plays on.
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                engine_.SetBackground(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                engine_.SetBackground(false);
                break;
            default:
                break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            engine_.SetBackground(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            engine_.SetBackground(false);
            break;
        default:
            break;
        }
        return true;
    }

private:
    // The mouse is pointer 0, so that a game with multi-touch off still hears it; the first
    // finger takes 0 too when the mouse is up.
    static constexpr int MOUSE_POINTER = 0;

    int FreePointerId() const {
        std::set<int> used;
        for (auto& [f, id] : fingers_)
            used.insert(id);
        if (mouseDown_) used.insert(MOUSE_POINTER);
        int id = 0;
        while (used.count(id))
            ++id;
        return id;
    }

    void HandleKey(const SDL_Keysym& key) {
        switch (key.sym) {
        case SDLK_BACKSPACE:
            PressEditKey(engine_, EditKey::Backspace);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            PressEditKey(engine_, EditKey::Enter);
            break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            engine_.PressBackKey();
            break;
        case SDLK_v:
            if (key.mod & KMOD_CTRL) {
                if (char* clip = SDL_GetClipboardText()) {
                    TypeText(engine_, clip);
                    SDL_free(clip);
                }
            }
            break;
        default:
            break;
        }
    }

    // Window points to canvas units: through the output's pixel density and the letterbox.
    Vec2 FromWindow(float x, float y) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        const Viewport v = renderer_.viewport();
        const float sx = ww > 0 ? float(v.outputWidth) / float(ww) : 1;
        const float sy = wh > 0 ? float(v.outputHeight) / float(wh) : 1;
        return v.OutputToCanvas({x * sx, y * sy});
    }
    Vec2 FromTouch(float nx, float ny) const {
        const Viewport v = renderer_.viewport();
        return v.OutputToCanvas({nx * float(v.outputWidth), ny * float(v.outputHeight)});
    }

    Engine& engine_;
    SDL_Window* window_;
    const SdlRenderer& renderer_;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
};

// The renderer keeps its picture and presents only frames that changed something; these
// events ask for the picture again although nothing in the tree changed.
void KeepPictureShown(const SDL_Event& ev, SdlRenderer& renderer) {
    if (ev.type == SDL_RENDER_TARGETS_RESET || ev.type == SDL_RENDER_DEVICE_RESET) {
        renderer.Invalidate();
        return;
    }
    if (ev.type != SDL_WINDOWEVENT) return;
    switch (ev.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        renderer.RequestPresent();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A software window's surface is made anew, even at the same size.
        renderer.Invalidate();
        renderer.RequestPresent();
        break;
    default:
        break;
    }
}

} // namespace

int RunWindow(Engine& engine, const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("[Window] SDL video failed to start: ") + SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        Log::Error(std::string("[Window] cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    std::unique_ptr<SdlRenderer> renderer = SdlRenderer::ForWindow(window);
    if (!renderer) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    SDL_StartTextInput();
    // With a window the desktop platform can use the real clipboard and browser.
    auto* desktop = dynamic_cast<DesktopPlatform*>(&Platform::Current());
    if (desktop) {
        desktop->SetClipboardHooks(
            [] {
                std::string text;
                if (char* clip = SDL_GetClipboardText()) {
                    text = clip;
                    SDL_free(clip);
                }
                return text;
            },
            [](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
        desktop->SetUrlOpener([](const std::string& url) {
            if (SDL_OpenURL(url.c_str()) != 0)
                Log::Warning(std::string("[Window] cannot open a URL: ") + SDL_GetError());
        });
    }
    WindowInput input(engine, window, *renderer);
    const Color clear = options.clearColor;
    engine.SetDrawHook([&](Engine& e) { RenderFrame(e, *renderer, clear); });

    // Frames are paced here (no vsync): sleep off what is left of each frame's share, and
    // after a long stall start counting afresh instead of racing to catch up.
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 due = SDL_GetPerformanceCounter();
    bool open = true;
    while (open && !engine.quitRequested) {
        SDL_Event ev;
        // In the background there are no frames to pace: wait for the way back, waking a few
        // times a second for the frame services (a driver's commands, the quit check).
        if (engine.InBackground() && SDL_WaitEventTimeout(&ev, 100)) {
            KeepPictureShown(ev, *renderer);
            open = input.Handle(ev);
        }
        while (open && SDL_PollEvent(&ev)) {
            KeepPictureShown(ev, *renderer);
            open = input.Handle(ev);
        }
        if (!open) break;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SetCanvasSize(CanvasSizeFor(ww, wh)); // the canvas takes the window's shape
        engine.Tick();
        if (engine.InBackground()) {
            due = SDL_GetPerformanceCounter();
            continue;
        }
        const int fps = engine.targetFrameRate > 0 ? engine.targetFrameRate : 60;
        const Uint64 period = freq / static_cast<Uint64>(fps);
        due += period;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now < due) {
            const Uint32 ms = static_cast<Uint32>((due - now) * 1000 / freq);
            if (ms > 0) SDL_Delay(ms);
        } else if (now - due > 4 * period) {
            due = now;
        }
    }

    engine.SetDrawHook(nullptr);
    const RedrawStats stats = renderer->redrawStats();
    int ow = 0, oh = 0;
    SDL_GetWindowSizeInPixels(window, &ow, &oh);
    const double share =
        stats.drawn > 0 && ow > 0 && oh > 0 ? double(stats.pixelsDrawn) / (double(stats.drawn) * ow * oh) : 0;
    Log::Info("[Window] " + std::to_string(stats.frames) + " frames, " + std::to_string(stats.drawn) +
              " drawn, " + std::to_string(int(share * 100 + 0.5)) + "% of the window each");
    if (desktop) {
        desktop->SetClipboardHooks(nullptr, nullptr);
        desktop->SetUrlOpener(nullptr);
    }
    SDL_StopTextInput();
    renderer.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 0;
}

} // namespace engine
