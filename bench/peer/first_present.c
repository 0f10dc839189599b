/* Preloaded into a program (LD_PRELOAD) to time its start: when the first
 * SDL_RenderPresent has returned, the monotonic clock at the program's first
 * constructor and at that moment go to the file named by
 * FQ_FIRST_PRESENT_FILE, and the process ends there and then. Nothing of the
 * program changes before that first frame is on the screen. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;

static long long nowNs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static long long loadedNs;

__attribute__((constructor)) static void loaded(void) { loadedNs = nowNs(); }

void SDL_RenderPresent(SDL_Renderer* r) {
    void (*real)(SDL_Renderer*) = 0;
    /* POSIX's way from dlsym's object pointer to a function pointer. */
    *(void**)(&real) = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (real) real(r);
    long long presented = nowNs();
    const char* out = getenv("FQ_FIRST_PRESENT_FILE");
    if (out) {
        FILE* f = fopen(out, "w");
        if (f) {
            fprintf(f, "%lld %lld\n", loadedNs, presented);
            fclose(f);
        }
    }
    _exit(0);
}
