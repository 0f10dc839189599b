/*
 * Keeps running totals for each thread, which a caller reads as snapshots through counts() and
 * subtracts. A render wrapper looks up the library's function on its first call and adds to the
 * totals; the copies and geometry also give their corners to the area functions, which clip them
 * to the output and pass the result to tallyArea. The names in that tally travel from IMG_Load by
 * way of the surface to the texture, in maps shared by all threads. The allocation functions write
 * two counters of their own, which counts() merges in and SDL_RenderPresent reads before and after
 * the real call.
 */
#include <array>
#include <cmath>
// The counters. SDL's render calls: these definitions in the benchmark
// binary stand in front of libSDL2's (the game's libraries are linked into
// this binary, so their calls land here) and pass each call on to the
// library. The heap: malloc and its kin, and operator new, replaced in this
// binary by glibc's own allocator with a count in front; a sanitizer build
// keeps its own allocator and counts nothing.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

#include "peer/counters.h"

namespace peer {

// Per thread, in the binary's own thread storage: reached without a call or
// an allocation, so the allocator itself can count.
__attribute__((tls_model("initial-exec"))) thread_local Counts tCounts;
// Kept apart from tCounts, whose own mallocs and news fields stay at zero; counts() fills them in
// from here.
__attribute__((tls_model("initial-exec"))) thread_local uint64_t tMallocs = 0, tNews = 0;

#ifdef FQ_PEER_NO_ALLOC_HOOKS
bool countsAllocations() { return false; }
#else
bool countsAllocations() { return true; }
#endif

// Returns a copy, so a snapshot taken before some work stays fixed while the totals run on.
Counts counts() {
    Counts c = tCounts;
    c.mallocs = tMallocs;
    c.news = tNews;
    return c;
}

// Subtracts field by field: a field added to Counts must be added here too, or it reads as zero in
// each difference. The later snapshot goes on the left and both must come from one thread, since
// the unsigned fields wrap when the result would be negative.
Counts operator-(const Counts& a, const Counts& b) {
    Counts d;
    d.mallocs = a.mallocs - b.mallocs;
    d.news = a.news - b.news;
    d.clears = a.clears - b.clears;
    d.copies = a.copies - b.copies;
    d.geometries = a.geometries - b.geometries;
    d.rects = a.rects - b.rects;
    d.presents = a.presents - b.presents;
    d.sentArea = a.sentArea - b.sentArea;
    d.sentWholeArea = a.sentWholeArea - b.sentWholeArea;
    d.presentCpuNs = a.presentCpuNs - b.presentCpuNs;
    d.presentWallNs = a.presentWallNs - b.presentWallNs;
    d.presentMallocs = a.presentMallocs - b.presentMallocs;
    return d;
}

namespace {
int64_t clockNs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    // The seconds are widened before the multiplication, so the product is worked out in 64 bits:
    // 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

int64_t threadCpuNs() { return clockNs(CLOCK_THREAD_CPUTIME_ID); }
int64_t processCpuNs() { return clockNs(CLOCK_PROCESS_CPUTIME_ID); }
// The monotonic clock does not jump when the system's time is set, so differences between two
// readings hold.
int64_t wallNs() { return clockNs(CLOCK_MONOTONIC); }

}  // namespace peer

namespace {

// RTLD_NEXT searches the libraries after this binary in the lookup order. A plain lookup could
// find the wrapper itself, which would then call itself without end. A missing function ends the
// program, as there would be nothing to pass the call on to.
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

namespace {

// Which file each texture came from, and the tally.
struct Names {
    // Guards both maps: a surface may be decoded on one thread and made a texture on another. The
    // tallies below are per thread and need no lock.
    std::mutex m;
    std::unordered_map<const SDL_Surface*, std::string> surfaces;  // decoded, not yet made a texture
    std::unordered_map<const SDL_Texture*, std::string> textures;
};
Names& names() {
    static Names* n = new Names;  // never destroyed: textures may go after static destruction
    return *n;
}
__attribute__((tls_model("initial-exec"))) thread_local bool tTally = false;
__attribute__((tls_model("initial-exec"))) thread_local bool tNoArea = false;
// Stays null until the first area is tallied on this thread, so readers must test it.
__attribute__((tls_model("initial-exec"))) thread_local std::map<std::string, double>* tByName = nullptr;

// Adds an area under the name of its source. Calls that land wholly outside the output have no
// area and so get no entry. A texture without a recorded file falls under the texts, whatever it
// holds.
void tallyArea(const SDL_Texture* t, double area) {
    if (!tTally || area <= 0) return;
    std::string name = "(fills)";
    if (t) {
        Names& n = names();
        // Held while the name is looked up and copied, as another thread may change the map; the
        // thread's own tally is updated after it is released.
        std::lock_guard<std::mutex> lock(n.m);
        auto it = n.textures.find(t);
        name = it == n.textures.end() ? "(texts)" : it->second;
    }
    if (!tByName) tByName = new std::map<std::string, double>;
    (*tByName)[name] += area;
}

}  // namespace

void peer::countArea(bool on) { tNoArea = !on; }

// Switching on starts from an empty tally; switching off keeps the sums, so they can be read
// afterwards.
void peer::tallyByTexture(bool on) {
    tTally = on;
    if (on && tByName) tByName->clear();
}

std::vector<std::pair<std::string, double>> peer::sentByTexture() {
    std::vector<std::pair<std::string, double>> v;
    if (tByName) v.assign(tByName->begin(), tByName->end());
    // The map hands its entries over in name order, so they are sorted again by area. Entries of
    // equal area come in no fixed order.
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return v;
}

namespace {

struct Pt {
    double x, y;
};

// The area of a polygon of count corners (the shoelace formula).
double wholeArea(const Pt* a, int count) {
    double area = 0;
    for (int i = 0; i < count; ++i) {
        const Pt& p = a[i];
        const Pt& q = a[(i + 1) % count];
        area += p.x * q.y - q.x * p.y;
    }
    // The sum is negative for one winding and positive for the other, hence the absolute value. A
    // 10 by 4 rectangle sums to 80 and gives 40; no corners give 0.
    return std::fabs(area) / 2;
}

// The area of a convex polygon clipped to [0, w] x [0, h] (Sutherland and
// Hodgman, one edge of the rectangle at a time).
double clippedArea(std::array<Pt, 8>& poly, int n, double w, double h) {
    // Works on a copy: the callers pass the same corners to wholeArea afterwards and need them
    // unclipped. Cutting a convex shape by one edge adds at most one corner, so a quad ends with
    // at most 8 and the 16 places are enough.
    std::array<Pt, 16> a{}, b{};
    for (int i = 0; i < n; ++i) a[static_cast<size_t>(i)] = poly[static_cast<size_t>(i)];
    int count = n;
    for (int edge = 0; edge < 4 && count > 0; ++edge) {
        auto inside = [&](const Pt& p) {
            switch (edge) {
                case 0: return p.x >= 0;
                case 1: return p.x <= w;
                case 2: return p.y >= 0;
                default: return p.y <= h;
            }
        };
        // Called only for two points on opposite sides of the edge, so the divisor is not zero.
        // For the left edge, (-2, 0) and (6, 4) give t = 2 / 8 = 0.25 and the point (0, 1).
        auto cross = [&](const Pt& p, const Pt& q) {
            double t = 0;
            switch (edge) {
                case 0: t = (0 - p.x) / (q.x - p.x); break;
                case 1: t = (w - p.x) / (q.x - p.x); break;
                case 2: t = (0 - p.y) / (q.y - p.y); break;
                default: t = (h - p.y) / (q.y - p.y); break;
            }
            return Pt{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
        };
        int out = 0;
        // One pass can write two points, so it may start only while out is at most 14: the last
        // two then go to places 14 and 15.
        for (int i = 0; i < count && out < 15; ++i) {
            const Pt& p = a[static_cast<size_t>(i)];
            const Pt& q = a[static_cast<size_t>((i + 1) % count)];
            bool pin = inside(p), qin = inside(q);
            if (pin) b[static_cast<size_t>(out++)] = p;
            // A side that crosses the edge leaves its crossing point, whether it goes in or out.
            // On the way out it follows the kept corner, on the way in it comes before the next
            // one, which keeps the corners in order.
            if (pin != qin) b[static_cast<size_t>(out++)] = cross(p, q);
        }
        a = b;
        count = out;
    }
    return wholeArea(a.data(), count);
}

// The sizes start at zero, so if the query fills in nothing the output counts as empty and the
// clipped areas come out as 0.
void outputSize(SDL_Renderer* r, double& w, double& h) {
    int iw = 0, ih = 0;
    SDL_GetRendererOutputSize(r, &iw, &ih);
    w = iw;
    h = ih;
}

// Serves both geometry calls. stride is the distance in bytes from one vertex's position to the
// next, which lets it walk whole SDL_Vertex records as well as bare coordinates.
void countTriangles(SDL_Renderer* r, const SDL_Texture* t, const float* xy, int stride, int nv, const void* indices, int ni, int isize) {
    if (!xy || tNoArea) return;
    double w, h;
    outputSize(r, w, h);
    auto vertex = [&](int k) {
        const float* p = reinterpret_cast<const float*>(reinterpret_cast<const char*>(xy) + static_cast<size_t>(k) * stride);
        return Pt{p[0], p[1]};
    };
    // Without indices the vertices are taken in order, three to a triangle. With them isize is the
    // width of one index in bytes, and any width but 1 or 2 is read as 4.
    auto index = [&](int k) -> int {
        if (!indices) return k;
        if (isize == 1) return static_cast<const uint8_t*>(indices)[k];
        if (isize == 2) return static_cast<const uint16_t*>(indices)[k];
        return static_cast<const int32_t*>(indices)[k];
    };
    int n = indices ? ni : nv;
    double sum = 0;
    // Leftover corners that make no full triangle are passed over: 7 indices count as two
    // triangles.
    for (int k = 0; k + 2 < n; k += 3) {
        std::array<Pt, 8> tri{vertex(index(k)), vertex(index(k + 1)), vertex(index(k + 2))};
        sum += clippedArea(tri, 3, w, h);
        peer::tCounts.sentWholeArea += wholeArea(tri.data(), 3);
    }
    peer::tCounts.sentArea += sum;
    tallyArea(t, sum);
}

// Turns the rectangle about (cx, cy), which is measured from its own top left corner, by an angle
// in degrees. With y pointing down a positive angle turns clockwise, as in SDL. A 10 by 4
// rectangle at the origin turned 90 degrees about (5, 2) has its first corner moved from (0, 0) to
// (7, -3).
void countQuad(SDL_Renderer* r, const SDL_Texture* t, double x, double y, double qw, double qh, double angle, double cx, double cy) {
    if (tNoArea) return;
    double w, h;
    outputSize(r, w, h);
    double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
    std::array<Pt, 8> quad{};
    const double corners[4][2] = {{0, 0}, {qw, 0}, {qw, qh}, {0, qh}};
    for (int i = 0; i < 4; ++i) {
        double dx = corners[i][0] - cx, dy = corners[i][1] - cy;
        quad[static_cast<size_t>(i)] = {x + cx + dx * c - dy * s, y + cy + dx * s + dy * c};
    }
    double area = clippedArea(quad, 4, w, h);
    peer::tCounts.sentArea += area;
    peer::tCounts.sentWholeArea += wholeArea(quad.data(), 4);
    tallyArea(t, area);
}

// A null destination means the whole output in SDL, so there the clipped and the whole area are
// the same.
void countRect(SDL_Renderer* r, const SDL_Texture* t, const SDL_Rect* d) {
    if (tNoArea) return;
    double w, h;
    outputSize(r, w, h);
    if (d) {
        countQuad(r, t, d->x, d->y, d->w, d->h, 0, 0, 0);
    } else {
        peer::tCounts.sentArea += w * h;
        peer::tCounts.sentWholeArea += w * h;
        tallyArea(t, w * h);
    }
}
void countRectF(SDL_Renderer* r, const SDL_Texture* t, const SDL_FRect* d, double angle = 0,
                const SDL_FPoint* c = nullptr) {
    if (tNoArea) return;
    double w, h;
    outputSize(r, w, h);
    if (!d) {
        peer::tCounts.sentArea += w * h;
        peer::tCounts.sentWholeArea += w * h;
        tallyArea(t, w * h);
        return;
    }
    // Without a given centre the rectangle turns about its middle, which is SDL's own default.
    countQuad(r, t, d->x, d->y, d->w, d->h, angle, c ? c->x : d->w / 2, c ? c->y : d->h / 2);
}

}  // namespace

// Defines a function under SDL's own name, with C linkage so that the linker matches it to the
// library's callers. The same name, made a string, finds the real function once, on the first
// call. The count goes up before the call is made, so a call that fails is counted too.
#define FORWARD(counter, ret, name, params, args)                      \
    extern "C" ret name params {                                       \
        static auto real = next<ret(*) params>(#name);                 \
        ++peer::tCounts.counter;                                       \
        return real args;                                              \
    }

// Clears have a counter of their own and are not part of drawCalls(). Like the other calls that
// use this macro, they add no area.
FORWARD(clears, int, SDL_RenderClear, (SDL_Renderer * r), (r))
// The area a call covers is counted before it is passed on. SDL's own
// copies go through its geometry path internally only in the renderer, not
// through these entry points, so nothing is counted twice.
#define FORWARD_AREA(counter, ret, name, params, args, measure)        \
    extern "C" ret name params {                                       \
        static auto real = next<ret(*) params>(#name);                 \
        ++peer::tCounts.counter;                                       \
        measure;                                                       \
        return real args;                                              \
    }

FORWARD_AREA(copies, int, SDL_RenderCopy, (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* s, const SDL_Rect* d),
             (r, t, s, d), countRect(r, t, d))
FORWARD_AREA(copies, int, SDL_RenderCopyF, (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* s, const SDL_FRect* d),
             (r, t, s, d), countRectF(r, t, d))
FORWARD_AREA(copies, int, SDL_RenderCopyEx,
             (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* s, const SDL_Rect* d, const double a, const SDL_Point* c,
              const SDL_RendererFlip f),
             (r, t, s, d, a, c, f),
             if (d) countQuad(r, t, d->x, d->y, d->w, d->h, a, c ? c->x : d->w / 2.0, c ? c->y : d->h / 2.0);
             else countRect(r, t, nullptr))
FORWARD_AREA(copies, int, SDL_RenderCopyExF,
             (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* s, const SDL_FRect* d, const double a, const SDL_FPoint* c,
              const SDL_RendererFlip f),
             (r, t, s, d, a, c, f), countRectF(r, t, d, a, c))
FORWARD_AREA(geometries, int, SDL_RenderGeometry,
             (SDL_Renderer * r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* i, int ni), (r, t, v, nv, i, ni),
             countTriangles(r, t, v ? &v->position.x : nullptr, static_cast<int>(sizeof(SDL_Vertex)), nv, i, ni, 4))
FORWARD_AREA(geometries, int, SDL_RenderGeometryRaw,
             (SDL_Renderer * r, SDL_Texture* t, const float* xy, int xys, const SDL_Color* c, int cs, const float* uv,
              int uvs, int nv, const void* i, int ni, int is),
             (r, t, xy, xys, c, cs, uv, uvs, nv, i, ni, is), countTriangles(r, t, xy, xys, nv, i, ni, is))
FORWARD(rects, int, SDL_RenderFillRect, (SDL_Renderer * r, const SDL_Rect* x), (r, x))
FORWARD(rects, int, SDL_RenderFillRectF, (SDL_Renderer * r, const SDL_FRect* x), (r, x))
FORWARD(rects, int, SDL_RenderFillRects, (SDL_Renderer * r, const SDL_Rect* x, int n), (r, x, n))
FORWARD(rects, int, SDL_RenderFillRectsF, (SDL_Renderer * r, const SDL_FRect* x, int n), (r, x, n))
FORWARD(rects, int, SDL_RenderDrawLine, (SDL_Renderer * r, int a, int b, int c, int d), (r, a, b, c, d))
FORWARD(rects, int, SDL_RenderDrawLineF, (SDL_Renderer * r, float a, float b, float c, float d), (r, a, b, c, d))
FORWARD(rects, int, SDL_RenderDrawRect, (SDL_Renderer * r, const SDL_Rect* x), (r, x))
FORWARD(rects, int, SDL_RenderDrawRectF, (SDL_Renderer * r, const SDL_FRect* x), (r, x))

// Where textures come from: the file behind each decoded surface, then the
// surface behind each texture.
extern "C" SDL_Surface* IMG_Load(const char* file) {
    static auto real = next<SDL_Surface* (*)(const char*)>("IMG_Load");
    SDL_Surface* s = real(file);
    if (s && file) {
        std::string name = file;
        // Keeps the part after the last slash, so "/res/bg2.jpg" becomes "bg2.jpg". Files of the
        // same name in different folders therefore share one entry in the tally.
        if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
        Names& n = names();
        std::lock_guard<std::mutex> lock(n.m);
        n.surfaces[s] = name;
    }
    return s;
}
extern "C" void SDL_FreeSurface(SDL_Surface* s) {
    static auto real = next<void (*)(SDL_Surface*)>("SDL_FreeSurface");
    // Only the release of the last reference frees the surface; until then its name must stay. The
    // entry goes before the real call, because afterwards the address may be given to a new
    // surface.
    if (s && s->refcount == 1) {
        Names& n = names();
        std::lock_guard<std::mutex> lock(n.m);
        n.surfaces.erase(s);
    }
    real(s);
}
extern "C" SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* r, SDL_Surface* s) {
    static auto real = next<SDL_Texture* (*)(SDL_Renderer*, SDL_Surface*)>("SDL_CreateTextureFromSurface");
    SDL_Texture* t = real(r, s);
    if (t) {
        Names& n = names();
        std::lock_guard<std::mutex> lock(n.m);
        auto it = n.surfaces.find(s);
        // The name is copied to the texture, so the surface can be freed at once. For an unknown
        // surface any entry left at this address is dropped, or the new texture would pass under
        // an old file's name.
        if (it != n.surfaces.end()) n.textures[t] = it->second;
        else n.textures.erase(t);
    }
    return t;
}
extern "C" void SDL_DestroyTexture(SDL_Texture* t) {
    static auto real = next<void (*)(SDL_Texture*)>("SDL_DestroyTexture");
    {
        // Forgets the texture before it is destroyed, since its address may be used again at once.
        // The inner block releases the lock before SDL is called.
        Names& n = names();
        std::lock_guard<std::mutex> lock(n.m);
        n.textures.erase(t);
    }
    real(t);
}

// Adds what the real call costs this thread. A wait inside it, for the vertical sync for example,
// shows in the wall time but hardly in the CPU time. Work that SDL's driver does on other threads
// is in neither the CPU time nor the allocations.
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
// glibc's own entry points, declared here because its public headers do not offer them. Calling
// malloc from the replacements instead would lead straight back into them.
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);

// This runs for any allocation in the process, even before main, so it must not allocate, lock or
// set up anything itself. Requests that fail are counted as well.
void* malloc(size_t n) noexcept {
    ++peer::tMallocs;
    return __libc_malloc(n);
}
// Frees are not counted: the totals tell how often memory was asked for, not how much is in use.
void free(void* p) noexcept { __libc_free(p); }
void* calloc(size_t n, size_t size) noexcept {
    ++peer::tMallocs;
    return __libc_calloc(n, size);
}
// Counts as one request whether the block grows in place or moves.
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
    // The alignment must be a multiple of the pointer size and have a single bit set: 24 passes
    // the first test but 24 & 23 is 16, so it is refused. The error is returned, not put in errno,
    // and a refused call is not counted.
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
// The malloc called here is the counting one above, so each new adds to both totals. A size of
// zero asks for one byte, because operator new must return a distinct pointer that is not null.
void* newBytes(size_t n) {
    ++peer::tNews;
    void* p = malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* newAligned(size_t n, std::align_val_t a) {
    ++peer::tNews;
    void* p = nullptr;
    // posix_memalign refuses alignments below the pointer size, so smaller ones are raised: 4
    // becomes 8 where pointers have 8 bytes.
    if (posix_memalign(&p, std::max(sizeof(void*), static_cast<size_t>(a)), n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(size_t n) { return newBytes(n); }
void* operator new[](size_t n) { return newBytes(n); }
// The nothrow forms must report failure as null, so the exception from newBytes is caught here and
// goes no further.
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
// Memory from each form of new above comes from malloc or posix_memalign, and free releases both.
// The size and alignment that some forms of delete receive are therefore not needed.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }

#endif
