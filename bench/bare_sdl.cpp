// Opens a window, presents one frame and exits: what any SDL program pays to start.
// With --hold SECONDS it keeps the window open that long (the memory yardstick).
#include <SDL.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const int holdMs = argc == 3 && std::strcmp(argv[1], "--hold") == 0 ? std::atoi(argv[2]) * 1000 : 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960, 0);
    if (!w) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    if (r) {
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        for (int waited = 0; waited < holdMs; waited += 100) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {}
            SDL_Delay(100);
        }
        SDL_DestroyRenderer(r);
    }
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
