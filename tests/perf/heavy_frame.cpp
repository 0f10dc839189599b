// The game's heaviest frame, measured in a real window: two colour bombs
// swapped side by side on a full 9 by 9 board, every particle family
// bursting. The game runs headless on its virtual clock up to the frame
// with the most to draw; that scene is then drawn again and again, frozen,
// into a 640 by 960 window on the accelerated renderer (Mesa's llvmpipe
// under Xvfb), and each frame's main-thread CPU time, wall time, heap
// allocations and draw calls handed to SDL are counted.
//
//     xvfb-run -s "-screen 0 1024x1024x24" ./build/tests/fq_heavy_frame [FRAMES]
//
// A measurement for people, not a pass or fail check: ctest never runs it.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/driver.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/backends/sdl/fonts.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "engine/canvas.h"
#include "engine/null_audio.h"

// ---- counting: heap allocations on this thread, draw calls into SDL ----

extern "C" void* __libc_malloc(size_t);
// The replacements below pass on to these entry points of glibc, since calling malloc from inside
// malloc would recurse without end.
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);

namespace {
// Counting is on only between two switches in the frame loop of main. Flag and counter belong to
// the thread, so what a renderer allocates on threads of its own stays out of the figures.
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
inline void counted() {
    if (tCounting) ++tAllocations;
}
// These are never set back to zero; the frame loop subtracts the reading before a frame from the
// one after it.
long gGeometryCalls = 0, gCopyCalls = 0;
}  // namespace

extern "C" {
// Defined in the executable, these functions also take the calls made by shared libraries, so
// memory that SDL asks for through malloc is counted too. The blocks still come from glibc's heap,
// so free needs no replacement.
void* malloc(size_t n) {
    counted();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
    counted();
    return __libc_calloc(n, m);
}
// A realloc counts as one allocation, whether the block grows in place, moves or shrinks.
void* realloc(void* p, size_t n) {
    counted();
    return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n) {
    counted();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
    counted();
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    counted();
    *out = __libc_memalign(a, n);
    // posix_memalign tells of failure by its return value, 0 for success and an error number
    // otherwise.
    return *out ? 0 : 12;
}

// Takes the place of SDL's function of the same name: it counts the call and hands it on with its
// arguments unchanged.
int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx, int ni) {
    using Fn = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);
    // RTLD_NEXT searches the libraries loaded after this executable, so it finds SDL's function
    // and not this one, which would call itself. The lookup happens once, on the first call.
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_RenderGeometry"));
    ++gGeometryCalls;
    return real(r, t, v, nv, idx, ni);
}
int SDL_RenderCopyExF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst, double angle,
                      const SDL_FPoint* centre, SDL_RendererFlip flip) {
    using Fn = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*, double, const SDL_FPoint*,
                       SDL_RendererFlip);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_RenderCopyExF"));
    ++gCopyCalls;
    return real(r, t, src, dst, angle, centre, flip);
}
}

namespace {

namespace fs = std::filesystem;

// CPU time of the calling thread, which leaves out waiting and the work of other threads. 2 s and
// 500000 ns give 2000.5 ms.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
// The monotonic clock is not moved when the system's time is set, so the difference of two
// readings holds.
double wallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// What a frame asks of a canvas, counted without drawing.
class CountingCanvas : public eng::Canvas {
public:
    // The same scale as the SDL canvas and the transform in main use, so that the counted scene is
    // the one drawn later.
    float pixelScale() const override { return 2; }
    void clear(eng::Color) override {}
    // A fill counts once however many triangles it carries. The trace line gives the triangles,
    // three vertices each (12 vertices print as 4), and the box around them.
    void fill(const std::vector<eng::Vertex>& v, eng::BlendMode b) override {
        ++fills;
        if (trace) {
            eng::Bounds box;
            for (auto& x : v) box.add(x.pos);
            std::printf("fill %s %zu %.1f %.1f %.1f %.1f\n", b == eng::BlendMode::Add ? "add" : "normal", v.size() / 3,
                        box.xMin, box.yMin, box.xMax, box.yMax);
        }
    }
    void image(eng::Folder, const std::string& f, const eng::Quad& q, eng::Color, eng::BlendMode b) override {
        ++images;
        if (trace) {
            eng::Bounds box;
            for (auto& x : q.p) box.add(x);
            std::printf("image %s %s %.1f %.1f %.1f %.1f\n", f.c_str(), b == eng::BlendMode::Add ? "add" : "normal",
                        box.xMin, box.yMin, box.xMax, box.yMax);
        }
    }
    bool trace = false;
    // A fixed size for any text, so that counting needs no font.
    eng::Vec2 textPixels(const std::string&, const eng::TextStyle&) override { return {10, 10}; }
    void text(const std::string& t, const eng::TextStyle&, const eng::Quad&, eng::Color, eng::BlendMode) override {
        ++texts;
        if (trace) std::printf("text %s\n", t.c_str());
    }
    int images = 0, fills = 0, texts = 0;
};

// A 9 by 9 board without a run of three, two colour bombs side by side in
// the bottom row (cells 1 and 10: the first two columns).
std::string heavyScript() {
    std::ostringstream s;
    s << "board moves=30 target=100000\n";
    // A step right adds 1 and a step down adds 2, modulo 5, so no two neighbours share a colour
    // and no run can form. The first row reads a b c d e a b c d, the second c d e a b c d e a.
    const char colours[] = "abcde";
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) {
            if (c > 0) s << ' ';
            if (r == 8 && c < 2)
                s << 'Z';
            else
                s << colours[(c + 2 * r) % 5];
        }
        s << '\n';
    }
    s << "end\nswap 1 right\n";
    return s.str();
}

// One frame's figures, times in milliseconds. walkCpu and presentCpu are parts of cpu, and
// walkAllocs is a part of frameAllocs; clearing the canvas is in the totals only.
struct Figures {
    double cpu = 0, wall = 0, walkCpu = 0, presentCpu = 0;
    long walkAllocs = 0, frameAllocs = 0, geometry = 0, copies = 0;
};

}  // namespace

// Plays the same script twice. The first game is stepped through 180 frames, each drawn into a
// CountingCanvas, to find the heaviest; the second is stepped to that frame and held there while
// SDL draws it over and over. This needs both games to take the same course, so seed, script and
// settings must stay alike.
int main(int argc, char** argv) {
    // Text that is no number reads as 0 and is raised to 10, so the list of measured frames can't
    // be empty when the median is taken.
    int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    std::string resources = FQ_TEST_RESOURCE_DIR;
    fs::path dir = fs::temp_directory_path() / ("fq-heavy-" + std::to_string(::getpid()));
    fs::create_directories(dir / "docs");
    TTF_Init();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

    int status = 0;
    {
        // The games live in this inner block, so they are gone before the scratch folder is
        // removed.
        eng::Runtime rt{7};
        eng::Files files{(dir / "docs").string(), resources};
        eng::NullAudio audio;
        eng::headless::HeadlessHost host{rt, resources, files.documentsDir()};
        app::App game{rt, files, audio};
        app::Driver driver{host, game};
        game.gameconfig().applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", "9"}});
        std::string error;
        if (!game.loadLevels(error)) {
            std::fprintf(stderr, "levels: %s\n", error.c_str());
            return 1;
        }
        game.start();
        std::istringstream script(heavyScript());
        std::ostringstream out, errors;
        if (driver.run(script, out, errors) != 0) {
            std::fprintf(stderr, "script: %s\n", errors.str().c_str());
            return 1;
        }
        // Frame by frame up to the one with the most to draw.
        int best = 0, bestAt = 0;
        CountingCanvas most;
        for (int f = 1; f <= 180; ++f) {
            host.step();
            CountingCanvas c;
            eng::drawScene(rt.stage(), c, eng::Affine::scaleOffset(2, 0, 0));
            // Each canvas call weighs the same: 200 images, 30 fills and 5 texts make 235. An
            // equal weight later on does not replace the best, so the earliest of the heaviest
            // frames is kept.
            int weight = c.images + c.fills + c.texts;
            if (weight > best) best = weight, bestAt = f, most = c;
        }
        // Again, and stop there.
        (void)bestAt;
        // The first game has run past its heaviest frame and can't be wound back. The second has a
        // documents folder of its own, apart from anything the first one saved.
        eng::Runtime rt2{7};
        eng::Files files2{(dir / "docs2").string(), resources};
        eng::headless::HeadlessHost host2{rt2, resources, files2.documentsDir()};
        app::App game2{rt2, files2, audio};
        app::Driver driver2{host2, game2};
        game2.gameconfig().applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", "9"}});
        game2.loadLevels(error);
        game2.start();
        std::istringstream script2(heavyScript());
        driver2.run(script2, out, errors);
        // After this loop the second game is not stepped again, so every drawScene below walks the
        // same scene.
        for (int f = 1; f <= bestAt; ++f) host2.step();
        // With FQ_TRACE set, the frame is printed as a list of canvas calls and the program ends
        // before it opens a window.
        if (getenv("FQ_TRACE")) {
            CountingCanvas t;
            t.trace = true;
            eng::drawScene(rt2.stage(), t, eng::Affine::scaleOffset(2, 0, 0));
            return 0;
        }
        std::printf("heaviest frame: %d frames after the swap: %d images, %d fills, %d texts\n", bestAt,
                    most.images, most.fills, most.texts);

        // The hint has to be set before the renderer is created, which is when SDL reads it.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "video: %s\n", SDL_GetError());
            return 1;
        }
        SDL_Window* window = SDL_CreateWindow("heavy frame", 0, 0, 640, 960, 0);
        // Without a window no renderer is tried, so the one test below catches both failures. No
        // vsync is asked for, as it would hold the wall time to the display's rate.
        SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!renderer) {
            std::fprintf(stderr, "renderer: %s\n", SDL_GetError());
            return 1;
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        std::printf("renderer: %s\n", info.name);
        {
            // The canvas and its images and fonts end with this block, ahead of
            // SDL_DestroyRenderer, which frees the textures that belong to the renderer.
            eng::sdl::FontLibrary fonts;
            eng::sdl::ImageFiles images(resources, files2.documentsDir());
            eng::sdl::SdlCanvas canvas(renderer, fonts, images);
            canvas.setPixelScale(2);
            eng::Affine toPixels = eng::Affine::scaleOffset(2, 0, 0);
            std::vector<Figures> all;
            // Asking for 400 frames draws 430 and keeps the last 400.
            for (int f = 0; f < frames + 30; ++f) {
                Figures fig;
                long g0 = gGeometryCalls, c0 = gCopyCalls;
                double c = threadMs(), w = wallMs();
                tAllocations = 0;
                tCounting = true;
                canvas.clear(eng::kBackdropColour);
                // Taken after the clear, so that its allocations count for the frame but not for
                // the walk.
                long beforeWalk = tAllocations;
                double w0 = threadMs();
                eng::drawScene(rt2.stage(), canvas, toPixels);
                double w1 = threadMs();
                fig.walkAllocs = tAllocations - beforeWalk;
                // When batching, SDL queues draw commands and may run them only here, so a part of
                // the drawing cost shows up in presentCpu and not in walkCpu.
                SDL_RenderPresent(renderer);
                fig.walkCpu = w1 - w0;
                fig.presentCpu = threadMs() - w1;
                // Switched off before the push_back below, whose growing list would otherwise be
                // counted as the frame's own memory.
                tCounting = false;
                fig.frameAllocs = tAllocations;
                fig.cpu = threadMs() - c;
                fig.wall = wallMs() - w;
                fig.geometry = gGeometryCalls - g0;
                fig.copies = gCopyCalls - c0;
                if (f >= 30) all.push_back(fig);  // the first frames decode images and texts
            }
            // get picks one figure of a frame, widened to double so that times and counts share
            // the code. Of 400 sorted values index 200 is taken, the upper of the two middle ones.
            auto median = [&](auto get) {
                std::vector<double> v;
                for (auto& f : all) v.push_back(static_cast<double>(get(f)));
                std::sort(v.begin(), v.end());
                return v[v.size() / 2];
            };
            std::printf("frames measured: %zu\n", all.size());
            std::printf("main-thread CPU per frame (median): %.3f ms\n", median([](auto& f) { return f.cpu; }));
            std::printf("  of which the scene walk and canvas: %.3f ms, present: %.3f ms\n",
                        median([](auto& f) { return f.walkCpu; }), median([](auto& f) { return f.presentCpu; }));
            std::printf("wall per frame (median, no vsync): %.3f ms\n", median([](auto& f) { return f.wall; }));
            std::printf("SDL_RenderGeometry calls per frame: %.0f\n", median([](auto& f) { return f.geometry; }));
            std::printf("SDL_RenderCopyExF calls per frame: %.0f\n", median([](auto& f) { return f.copies; }));
            std::printf("heap allocations per frame, scene walk and canvas: %.0f\n",
                        median([](auto& f) { return f.walkAllocs; }));
            std::printf("heap allocations per frame, with present: %.0f\n",
                        median([](auto& f) { return f.frameAllocs; }));
            // The frame as a picture (FQ_SHOT=file.png), and, batched or
            // not, how many of its pixels differ.
            auto shoot = [&](bool batched) {
                // Draws the held scene into a texture and returns it as a new surface, which the
                // caller has to free. The batching mode stays as set here after the call.
                canvas.setBatching(batched);
                SDL_Texture* target =
                    SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 640, 960);
                SDL_SetRenderTarget(renderer, target);
                canvas.clear(eng::kBackdropColour);
                eng::drawScene(rt2.stage(), canvas, toPixels);
                SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
                // Reads from the current target, so this must come before the target goes back to
                // the window; the null rectangle means the whole of it.
                SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
                SDL_SetRenderTarget(renderer, nullptr);
                SDL_DestroyTexture(target);
                return s;
            };
            SDL_Surface* batched = shoot(true);
            SDL_Surface* one = shoot(false);
            long differ = 0;
            // The mask drops the top byte, alpha in ARGB8888, so only colour is compared. Both
            // pictures are read as one run of pixels, which relies on rows without padding: 640
            // pixels of 4 bytes make a pitch of 2560.
            for (int i = 0; i < 640 * 960; ++i)
                differ += (static_cast<Uint32*>(batched->pixels)[i] & 0xffffff) !=
                          (static_cast<Uint32*>(one->pixels)[i] & 0xffffff);
            std::printf("pixels that differ, batched or not: %ld\n", differ);
            if (const char* shot = std::getenv("FQ_SHOT")) IMG_SavePNG(batched, shot);
            SDL_FreeSurface(batched);
            SDL_FreeSurface(one);
        }
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    fs::remove_all(dir);
    return status;
}
