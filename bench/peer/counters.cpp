// The counters. SDL's render calls: these definitions in the benchmark
// binary stand in front of libSDL2's (the game's libraries are linked into
// this binary, so their calls land here) and pass each call on to the
// library. The heap: malloc and its kin, and operator new, replaced in this
// binary by glibc's own allocator with a count in front; a sanitizer build
// keeps its own allocator and counts nothing.
#include <SDL.h>
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "peer/counters.h"

namespace peer {

// Per thread, in the binary's own thread storage: reached without a call or
// an allocation, so the allocator itself can count.
__attribute__((tls_model("initial-exec"))) thread_local Counts tCounts;
__attribute__((tls_model("initial-exec"))) thread_local uint64_t tMallocs = 0, tNews = 0;

#ifdef FQ_PEER_NO_ALLOC_HOOKS
bool countsAllocations() { return false; }
#else
bool countsAllocations() { return true; }
#endif

Counts counts() {
    Counts c = tCounts;
    c.mallocs = tMallocs;
    c.news = tNews;
    return c;
}

Counts operator-(const Counts& a, const Counts& b) {
    Counts d;
    d.mallocs = a.mallocs - b.mallocs;
    d.news = a.news - b.news;
    d.clears = a.clears - b.clears;
    d.copies = a.copies - b.copies;
    d.geometries = a.geometries - b.geometries;
    d.rects = a.rects - b.rects;
    d.presents = a.presents - b.presents;
    d.presentCpuNs = a.presentCpuNs - b.presentCpuNs;
    d.presentWallNs = a.presentWallNs - b.presentWallNs;
    d.presentMallocs = a.presentMallocs - b.presentMallocs;
    return d;
}

namespace {
int64_t clockNs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

int64_t threadCpuNs() { return clockNs(CLOCK_THREAD_CPUTIME_ID); }
int64_t processCpuNs() { return clockNs(CLOCK_PROCESS_CPUTIME_ID); }
int64_t wallNs() { return clockNs(CLOCK_MONOTONIC); }

}  // namespace peer

namespace {

template <typename F>
F next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "fq_peer_bench: SDL has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

}  // namespace

#define FORWARD(counter, ret, name, params, args)                      \
    extern "C" ret name params {                                       \
        static auto real = next<ret(*) params>(#name);                 \
        ++peer::tCounts.counter;                                       \
        return real args;                                              \
    }

FORWARD(clears, int, SDL_RenderClear, (SDL_Renderer * r), (r))
FORWARD(copies, int, SDL_RenderCopy, (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* s, const SDL_Rect* d),
        (r, t, s, d))
FORWARD(copies, int, SDL_RenderCopyF, (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* s, const SDL_FRect* d),
        (r, t, s, d))
FORWARD(copies, int, SDL_RenderCopyEx,
        (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* s, const SDL_Rect* d, const double a, const SDL_Point* c,
         const SDL_RendererFlip f),
        (r, t, s, d, a, c, f))
FORWARD(copies, int, SDL_RenderCopyExF,
        (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* s, const SDL_FRect* d, const double a, const SDL_FPoint* c,
         const SDL_RendererFlip f),
        (r, t, s, d, a, c, f))
FORWARD(geometries, int, SDL_RenderGeometry,
        (SDL_Renderer * r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* i, int ni), (r, t, v, nv, i, ni))
FORWARD(geometries, int, SDL_RenderGeometryRaw,
        (SDL_Renderer * r, SDL_Texture* t, const float* xy, int xys, const SDL_Color* c, int cs, const float* uv,
         int uvs, int nv, const void* i, int ni, int is),
        (r, t, xy, xys, c, cs, uv, uvs, nv, i, ni, is))
FORWARD(rects, int, SDL_RenderFillRect, (SDL_Renderer * r, const SDL_Rect* x), (r, x))
FORWARD(rects, int, SDL_RenderFillRectF, (SDL_Renderer * r, const SDL_FRect* x), (r, x))
FORWARD(rects, int, SDL_RenderFillRects, (SDL_Renderer * r, const SDL_Rect* x, int n), (r, x, n))
FORWARD(rects, int, SDL_RenderFillRectsF, (SDL_Renderer * r, const SDL_FRect* x, int n), (r, x, n))
FORWARD(rects, int, SDL_RenderDrawLine, (SDL_Renderer * r, int a, int b, int c, int d), (r, a, b, c, d))
FORWARD(rects, int, SDL_RenderDrawLineF, (SDL_Renderer * r, float a, float b, float c, float d), (r, a, b, c, d))
FORWARD(rects, int, SDL_RenderDrawRect, (SDL_Renderer * r, const SDL_Rect* x), (r, x))
FORWARD(rects, int, SDL_RenderDrawRectF, (SDL_Renderer * r, const SDL_FRect* x), (r, x))

extern "C" void SDL_RenderPresent(SDL_Renderer* r) {
    static auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    peer::Counts& c = peer::tCounts;
    int64_t cpu = peer::threadCpuNs(), wall = peer::wallNs();
    uint64_t mallocs = peer::tMallocs;
    real(r);
    c.presentCpuNs += peer::threadCpuNs() - cpu;
    c.presentWallNs += peer::wallNs() - wall;
    c.presentMallocs += peer::tMallocs - mallocs;
    ++c.presents;
}

#ifndef FQ_PEER_NO_ALLOC_HOOKS

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);

void* malloc(size_t n) noexcept {
    ++peer::tMallocs;
    return __libc_malloc(n);
}
void free(void* p) noexcept { __libc_free(p); }
void* calloc(size_t n, size_t size) noexcept {
    ++peer::tMallocs;
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) noexcept {
    ++peer::tMallocs;
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) noexcept {
    ++peer::tMallocs;
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) noexcept {
    ++peer::tMallocs;
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) noexcept {
    if (align % sizeof(void*) != 0 || (align & (align - 1)) != 0) return EINVAL;
    ++peer::tMallocs;
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) noexcept {
    ++peer::tMallocs;
    return __libc_valloc(n);
}
void* pvalloc(size_t n) noexcept {
    ++peer::tMallocs;
    return __libc_pvalloc(n);
}
}

namespace {
void* newBytes(size_t n) {
    ++peer::tNews;
    void* p = malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* newAligned(size_t n, std::align_val_t a) {
    ++peer::tNews;
    void* p = nullptr;
    if (posix_memalign(&p, std::max(sizeof(void*), static_cast<size_t>(a)), n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(size_t n) { return newBytes(n); }
void* operator new[](size_t n) { return newBytes(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return newBytes(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return newBytes(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t n, std::align_val_t a) { return newAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return newAligned(n, a); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }

#endif
