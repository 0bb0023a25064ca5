// Opens a window, presents one frame and exits: what any SDL program pays to start.
// With --hold SECONDS it keeps the window open that long and prints "frames N" at the end (the
// memory and CPU yardstick); with --present as well it clears and presents 60 frames a second
// meanwhile (what presenting alone costs).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int holdMs = 0;
    bool present = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc)
            holdMs = std::atoi(argv[++i]) * 1000;
        else if (std::strcmp(argv[i], "--present") == 0)
            present = true;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960, 0);
    if (!w) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    long frames = 0;
    if (r) {
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        ++frames;
        const Uint32 start = SDL_GetTicks();
        while (SDL_GetTicks() - start < Uint32(holdMs)) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {}
            if (present) {
                SDL_SetRenderDrawColor(r, Uint8(frames), 0, 0, 255);
                SDL_RenderClear(r);
                SDL_RenderPresent(r);
                ++frames;
            }
            SDL_Delay(present ? 16 : 100);
        }
        SDL_DestroyRenderer(r);
    }
    SDL_DestroyWindow(w);
    SDL_Quit();
    if (holdMs > 0) std::printf("frames %ld\n", frames);
    return 0;
}
