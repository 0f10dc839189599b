/* The bare SDL2 program the game's launch figures are compared with: the
 * game's window (640 by 960 on a 1280x1024 screen) and renderer (accelerated,
 * vsync, batching), presenting 60 frames a second for the given seconds. Each
 * frame draws what the renderer's paths need, no more: one small texture as
 * 300 turned, tinted, blended sprites and 100 filled triangles in one
 * geometry call, so that the GL driver has built the same kinds of drawing
 * state as for the game. With FQ_REPORT_FIRST_FRAME set it prints the time
 * of its first present as the game does.
 *   cc -O2 bare_window.c $(pkg-config --cflags --libs sdl2) -o bare_window */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

int main(int argc, char** argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 10;
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 960,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) return 1;
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!pic) return 1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int dx = x - 32, dy = y - 32, a = dx * dx + dy * dy < 900 ? 255 : 0;
            ((Uint32*)pic->pixels)[y * 64 + x] = (Uint32)a << 24 | (Uint32)(x * 4) << 16 | (Uint32)(y * 4) << 8 | 128;
        }
    SDL_Texture* sprite = SDL_CreateTextureFromSurface(r, pic);
    SDL_FreeSurface(pic);
    if (!sprite) return 1;
    SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
    SDL_Vertex fills[300];
    for (int i = 0; i < 300; ++i) {
        int t = i / 3, k = i % 3;
        fills[i].position.x = (float)(t % 10 * 64 + (k == 1 ? 60 : 0));
        fills[i].position.y = (float)(t / 10 * 96 + (k == 2 ? 90 : 0));
        fills[i].color = (SDL_Color){(Uint8)(t * 2), 80, 160, 128};
        fills[i].tex_coord = (SDL_FPoint){0, 0};
    }
    Uint64 start = SDL_GetTicks64();
    int first = 1;
    while (SDL_GetTicks64() - start < (Uint64)(seconds * 1000)) {
        Uint64 t0 = SDL_GetTicks64();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        SDL_SetRenderDrawColor(r, 20, 10, 40, 255);
        SDL_RenderClear(r);
        SDL_RenderGeometry(r, NULL, fills, 300, NULL, 0);
        for (int i = 0; i < 300; ++i) {
            SDL_FRect at = {(float)(i % 20 * 32), (float)(i / 20 * 64), 48, 48};
            SDL_SetTextureColorMod(sprite, 255, (Uint8)(i * 7), 200);
            SDL_SetTextureAlphaMod(sprite, (Uint8)(128 + i % 128));
            SDL_RenderCopyExF(r, sprite, NULL, &at, i * 1.5, NULL, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(r);
        if (first && getenv("FQ_REPORT_FIRST_FRAME")) {
            struct timeval tv;
            gettimeofday(&tv, NULL);
            fprintf(stderr, "first frame presented at %lld.%06ld\n", (long long)tv.tv_sec, (long)tv.tv_usec);
        }
        first = 0;
        Uint64 spent = SDL_GetTicks64() - t0;
        if (spent < 16) SDL_Delay((Uint32)(16 - spent));
    }
    SDL_DestroyTexture(sprite);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
