// fq_peer_bench: the game's heaviest frame against a hand-written SDL2
// drawing of the same frame, in one window, and a few whole-process figures
// of the real binary. Run under a display (see bench/README.md):
//
//   frame     builds the frame (two colour bombs swapped on a full board,
//             every fragment family bursting, snow falling), freezes it,
//             records its draw list, and draws game and peer frames in turn
//   startup   launch of the real binary to its first presented frame
//   headless  the headless run of a script that only quits
//   rss       resident memory after some seconds of play, game and peer
//   all       all four (the default)
//   replay    the peer alone on a saved list (what `rss` and `startup` run)
//   rounds    the native side of bench/web: the burst after the swap and the
//             frozen heaviest frame in the window, a round at each `round`
//             line on standard input, its frames' times as a line of JSON
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/driver.h"
#include "app/heaviest_frame.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/backends/sdl/window_host.h"
#include "engine/null_audio.h"
#include "peer/counters.h"
#include "peer/draw_list.h"
#include "peer/peer_replay.h"

extern char** environ;

namespace fs = std::filesystem;
using peer::Counts;
using peer::DrawList;

namespace {

constexpr const char* kTitle = "Fizzlum Quirk";

struct Options {
    std::string mode = "all";
    int frames = 300;  // timed frames of each
    int block = 30;    // frames in a row before the other takes its turn
    int warmup = 30;
    int cols = 9, rows = 11;  // the size of every level's board
    int search = 240;       // frames after the swap searched for the heaviest
    int burst = 120;        // rounds: frames after the swap timed, each played and drawn
    int frozen = 120;       // rounds: draws of the frozen heaviest frame timed
    double snowMs = 4000;   // snow falls this long before the swap
    uint32_t seed = 7;
    int runs = 10;          // process runs for startup and headless
    double seconds = 10;    // play before the memory is read
    int replayFrames = 0;   // replay: frames to draw (0: for `seconds`)
    bool trace = false;     // frame: each searched frame's draw calls and particles
    std::string listDir;    // where the frame's list is saved (or, for replay, read)
    std::string jsonOut;
    std::string screenshot;  // frame: the frozen frame as the window draws it, as PNG
    std::string game = FQ_PEER_GAME_BINARY;
    std::string shim = FQ_PEER_SHIM;
    std::string resources = FQ_PEER_RESOURCE_DIR;
};

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "fq_peer_bench: " << what << "\n";
    std::exit(1);
}

const char* kUsage =
    "usage: fq_peer_bench [all|frame|startup|headless|rss|replay|rounds] [options]\n"
    "  --frames N     timed frames of the game and of the peer each (300)\n"
    "  --block N      frames in a row before the other's turn (30)\n"
    "  --warmup N     untimed frames of each first (30)\n"
    "  --board CxR    the board's columns and rows (9x11, as every level's)\n"
    "  --search N     frames after the swap searched for the heaviest (240)\n"
    "  --burst N      rounds: frames after the swap played and drawn (120)\n"
    "  --frozen N     rounds: draws of the frozen heaviest frame (120)\n"
    "  --seed N       the game's random seed (7)\n"
    "  --runs N       process runs for startup and headless (10)\n"
    "  --seconds S    play before memory is read; replay's length (10)\n"
    "  --list DIR     frame: save the frame's draw list there; replay, rss: read it\n"
    "  --json FILE    frame and all: the figures as JSON too\n"
    "  --screenshot F frame and all: the frozen frame as PNG\n"
    "  --trace        frame: each searched frame's draw calls and particles, on stderr\n"
    "  --replay-frames N  replay: draw N frames (else for --seconds)\n"
    "  --game PATH    the game binary (" FQ_PEER_GAME_BINARY ")\n";

Options parse(int argc, char** argv) {
    Options o;
    int i = 1;
    if (i < argc && argv[i][0] != '-') o.mode = argv[i++];
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc) fail(std::string(name) + " needs a value");
        return argv[++i];
    };
    auto number = [&](const char* name, double lo, double hi) {
        std::string v = value(name);
        char* end = nullptr;
        double d = std::strtod(v.c_str(), &end);
        if (v.empty() || *end || !(d >= lo && d <= hi))
            fail(std::string(name) + " must be from " + std::to_string(lo) + " to " + std::to_string(hi));
        return d;
    };
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--frames") o.frames = static_cast<int>(number("--frames", 1, 100000));
        else if (a == "--block") o.block = static_cast<int>(number("--block", 1, 100000));
        else if (a == "--warmup") o.warmup = static_cast<int>(number("--warmup", 0, 100000));
        else if (a == "--search") o.search = static_cast<int>(number("--search", 1, 100000));
        else if (a == "--burst") o.burst = static_cast<int>(number("--burst", 1, 100000));
        else if (a == "--frozen") o.frozen = static_cast<int>(number("--frozen", 1, 100000));
        else if (a == "--seed") o.seed = static_cast<uint32_t>(number("--seed", 0, 4294967295.0));
        else if (a == "--runs") o.runs = static_cast<int>(number("--runs", 1, 1000));
        else if (a == "--seconds") o.seconds = number("--seconds", 0.1, 600);
        else if (a == "--replay-frames") o.replayFrames = static_cast<int>(number("--replay-frames", 1, 1000000));
        else if (a == "--trace") o.trace = true;
        else if (a == "--list") o.listDir = value("--list");
        else if (a == "--json") o.jsonOut = value("--json");
        else if (a == "--screenshot") o.screenshot = value("--screenshot");
        else if (a == "--game") o.game = value("--game");
        else if (a == "--board") {
            std::string v = value("--board");
            if (std::sscanf(v.c_str(), "%dx%d", &o.cols, &o.rows) != 2 || o.cols < 4 || o.cols > 30 || o.rows < 3 ||
                o.rows > 30)
                fail("--board must be CxR, 4 to 30 columns and 3 to 30 rows");
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            fail("unknown option " + a + "\n" + kUsage);
        }
    }
    return o;
}

// ---- statistics ----

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

template <typename T, typename F>
std::vector<double> column(const std::vector<T>& rows, F f) {
    std::vector<double> v;
    v.reserve(rows.size());
    for (const T& r : rows) v.push_back(static_cast<double>(f(r)));
    return v;
}

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// ---- the scenario ----

// The frame's board (app/heaviest_frame.h) at the options' size.
app::HeaviestFrame scenarioOf(const Options& o) {
    app::HeaviestFrame f;
    f.cols = o.cols;
    f.rows = o.rows;
    f.snowMs = o.snowMs;
    return f;
}

int closedLoopbackPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 9;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) ::close(s);
    return port;
}

// The game as main() wires it, on the headless host's virtual clock so that
// the same script reaches the same frame every time; `withWindow` opens the
// real window too (the game's own WindowHost), which then draws the scene.
struct Game {
    Game(const Options& o, const fs::path& docs, int port, bool withWindow)
        : rt(o.seed), files(docs.string(), o.resources), clock(rt, o.resources, docs.string()) {
        if (withWindow) {
            window = std::make_unique<eng::sdl::WindowHost>(rt, o.resources, docs.string(), kTitle);
            if (!window->ok()) fail("no window: " + window->error() + " (run under a display, see bench/README.md)");
        }
        app = std::make_unique<app::App>(rt, files, audio);
        auto unknown = app->gameconfig().applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(port)}});
        if (!unknown.empty()) fail("unknown setting " + unknown.front());
        std::string error;
        if (!app->loadLevels(error)) fail(error);
        app->gameconfig().setOperatingSystem(SDL_GetPlatform());
        app->start();
        driver = std::make_unique<app::Driver>(clock, *app);
    }
    void run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        if (driver->run(in, out, err) != 0) fail("the scenario failed: " + err.str());
    }
    // The board, snow for a while, then the swap of the two bombs, every
    // particle family bursting (app/heaviest_frame.h).
    void play(const app::HeaviestFrame& s) {
        if (std::string e = s.play(*app, *driver); !e.empty()) fail("the scenario failed: " + e);
    }

    eng::Runtime rt;
    eng::Files files;
    eng::NullAudio audio;
    eng::headless::HeadlessHost clock;
    std::unique_ptr<eng::sdl::WindowHost> window;
    std::unique_ptr<app::App> app;
    std::unique_ptr<app::Driver> driver;
};

DrawList record(const eng::Stage& stage, eng::sdl::FontLibrary& fonts, const eng::sdl::Letterbox& box) {
    peer::RecordingCanvas rec(fonts, box.scale);
    rec.clear(eng::kBackdropColour);
    eng::drawScene(stage, rec, eng::Affine::scaleOffset(box.scale, box.offsetX, box.offsetY));
    return rec.take();
}

// A canvas that draws nothing: the walk's own cost. Texts are measured as
// on the window, and what that takes is kept apart from the walk.
class WalkOnlyCanvas : public eng::Canvas {
public:
    WalkOnlyCanvas(eng::sdl::FontLibrary& fonts, float scale) : fonts_(fonts), scale_(scale) {}
    float pixelScale() const override { return scale_; }
    void clear(eng::Color) override {}
    void fill(const std::vector<eng::Vertex>&, eng::BlendMode) override {}
    void image(eng::Folder, const std::string&, const eng::Quad&, eng::Color, eng::BlendMode) override {}
    eng::Vec2 textPixels(const std::string& text, const eng::TextStyle& style) override {
        uint64_t m = peer::counts().mallocs;
        eng::Vec2 v = fonts_.layoutPixels(text, style, scale_);
        inCanvas += peer::counts().mallocs - m;
        return v;
    }
    void text(const std::string&, const eng::TextStyle&, const eng::Quad&, eng::Color, eng::BlendMode) override {}
    uint64_t inCanvas = 0;

private:
    eng::sdl::FontLibrary& fonts_;
    float scale_;
};

// How far the peer's picture is from the game's: the game's window drawn
// off screen (its screenshot at the window's scale), the peer into a target
// texture of the window's size.
struct PictureMatch {
    bool compared = false;
    double differing = 0;  // share of pixels off by more than 8 in a channel
    int maxDiff = 0;
    long anyDiff = 0;  // pixels off at all
};

PictureMatch comparePictures(eng::sdl::WindowHost& host, SDL_Renderer* renderer, peer::PeerFrame& peerFrame,
                             const eng::sdl::Letterbox& box, int w, int h, const fs::path& shot) {
    PictureMatch m;
    std::string error;
    if (box.offsetX != 0 || box.offsetY != 0 || !host.screenshot(shot.string(), box.scale, error)) return m;
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    SDL_Surface* game = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    SDL_Surface* mine = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (game && target && mine && game->w == w && game->h == h) {
        SDL_SetRenderTarget(renderer, target);
        peerFrame.draw();
        bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, mine->pixels, mine->pitch) == 0;
        SDL_SetRenderTarget(renderer, nullptr);
        if (read) {
            long off = 0;
            for (int y = 0; y < h; ++y) {
                auto* a = reinterpret_cast<const Uint8*>(game->pixels) + y * game->pitch;
                auto* b = reinterpret_cast<const Uint8*>(mine->pixels) + y * mine->pitch;
                for (int x = 0; x < w; ++x) {
                    int worst = 0;
                    for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(a[4 * x + ch] - b[4 * x + ch]));
                    m.maxDiff = std::max(m.maxDiff, worst);
                    off += worst > 8;
                    m.anyDiff += worst > 0;
                }
            }
            m.compared = true;
            m.differing = static_cast<double>(off) / (static_cast<double>(w) * h);
        }
    }
    if (mine) SDL_FreeSurface(mine);
    if (target) SDL_DestroyTexture(target);
    if (game) SDL_FreeSurface(game);
    return m;
}

struct Sample {
    int64_t cpuNs = 0, wallNs = 0, processNs = 0;
    Counts c;
};

template <typename F>
Sample measure(F&& frame) {
    Counts c0 = peer::counts();
    int64_t p0 = peer::processCpuNs(), t0 = peer::threadCpuNs(), w0 = peer::wallNs();
    frame();
    Sample s;
    s.wallNs = peer::wallNs() - w0;
    s.cpuNs = peer::threadCpuNs() - t0;
    s.processNs = peer::processCpuNs() - p0;
    s.c = peer::counts() - c0;
    return s;
}

struct Summary {
    double cpuMin, cpuMed, wallMin, wallMed, procMed, presentCpuMed, presentWallMed, drawCpuMed;
    double drawMallocs, presentMallocs, news, copies, geometries, rects, clears, sentArea, sentWholeArea;
};

Summary summarise(const std::vector<Sample>& s) {
    Summary m{};
    auto ms = [](int64_t ns) { return ns / 1e6; };
    m.cpuMin = minimum(column(s, [&](const Sample& x) { return ms(x.cpuNs); }));
    m.cpuMed = median(column(s, [&](const Sample& x) { return ms(x.cpuNs); }));
    m.wallMin = minimum(column(s, [&](const Sample& x) { return ms(x.wallNs); }));
    m.wallMed = median(column(s, [&](const Sample& x) { return ms(x.wallNs); }));
    m.procMed = median(column(s, [&](const Sample& x) { return ms(x.processNs); }));
    m.presentCpuMed = median(column(s, [&](const Sample& x) { return ms(x.c.presentCpuNs); }));
    m.drawCpuMed = median(column(s, [&](const Sample& x) { return ms(x.cpuNs - x.c.presentCpuNs); }));
    m.presentWallMed = median(column(s, [&](const Sample& x) { return ms(x.c.presentWallNs); }));
    m.drawMallocs = median(column(s, [](const Sample& x) { return x.c.mallocs - x.c.presentMallocs; }));
    m.presentMallocs = median(column(s, [](const Sample& x) { return x.c.presentMallocs; }));
    m.news = median(column(s, [](const Sample& x) { return x.c.news; }));
    m.copies = median(column(s, [](const Sample& x) { return x.c.copies; }));
    m.geometries = median(column(s, [](const Sample& x) { return x.c.geometries; }));
    m.rects = median(column(s, [](const Sample& x) { return x.c.rects; }));
    m.clears = median(column(s, [](const Sample& x) { return x.c.clears; }));
    m.sentArea = median(column(s, [](const Sample& x) { return x.c.sentArea; }));
    return m;
}

SDL_Window* gameWindow() {
    for (Uint32 id = 1; id < 256; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::strcmp(SDL_GetWindowTitle(w), kTitle) == 0) return w;
    return nullptr;
}

// The game window's renderer, its drawable brought to 640 by 960 (a window
// manager may have given it another size); the drawable's size as it came.
SDL_Renderer* benchRenderer(int& dw, int& dh) {
    SDL_Window* sdlWindow = gameWindow();
    SDL_Renderer* renderer = sdlWindow ? SDL_GetRenderer(sdlWindow) : nullptr;
    if (!renderer) fail("cannot find the game's window");
    SDL_GetRendererOutputSize(renderer, &dw, &dh);
    if (dw != 640 || dh != 960) {
        SDL_SetWindowSize(sdlWindow, 640, 960);
        SDL_PumpEvents();
        SDL_GetRendererOutputSize(renderer, &dw, &dh);
    }
    return renderer;
}

struct TempDir {
    TempDir() {
        std::string t = (fs::temp_directory_path() / "fq-peer-XXXXXX").string();
        if (!mkdtemp(t.data())) fail("cannot make a scratch folder");
        path = t;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void row(const std::string& name, const std::string& game, const std::string& peer, const std::string& ratio = "") {
    std::printf("  %-44s %14s %14s %10s\n", name.c_str(), game.c_str(), peer.c_str(), ratio.c_str());
}

// ---- frame ----

// The heaviest frame: the scenario on the virtual clock, each frame after the
// swap walked into a recording canvas, the one with the most draw calls kept
// (the first of them on a tie).
struct Heaviest {
    int frame = -1, calls = -1;
    DrawList list;
    std::vector<int> callsPerFrame;
    std::string live;  // the particles in flight then
};

Heaviest searchHeaviest(const Options& o, const app::HeaviestFrame& sc, const fs::path& docs, int port,
                        const eng::sdl::Letterbox& wanted) {
    Heaviest h;
    Game g(o, docs, port, false);
    g.play(sc);
    eng::sdl::FontLibrary fonts;
    for (int f = 1; f <= o.search; ++f) {
        g.clock.step();
        DrawList l = record(g.rt.stage(), fonts, wanted);
        h.callsPerFrame.push_back(l.drawCalls());
        if (o.trace)
            std::fprintf(stderr, "frame %d: %d calls; %s\n", f, l.drawCalls(), app::particlesInFlight(*g.app).c_str());
        if (l.drawCalls() > h.calls) {
            h.calls = l.drawCalls();
            h.frame = f;
            h.list = std::move(l);
            h.live = app::particlesInFlight(*g.app);
        }
    }
    return h;
}

int frameBench(const Options& o, nlohmann::ordered_json& json, const std::string& saveDir) {
    TempDir scratch;
    int port = closedLoopbackPort();
    app::HeaviestFrame sc = scenarioOf(o);
    const eng::sdl::Letterbox wanted = eng::sdl::fitContent(640, 960);

    // 1. The heaviest frame.
    Heaviest h = searchHeaviest(o, sc, scratch.path / "search", port, wanted);
    int best = h.frame, bestCalls = h.calls;
    DrawList& searched = h.list;
    std::vector<int>& callsPerFrame = h.callsPerFrame;
    std::string& liveAtBest = h.live;

    // 2. The same again with the window open, up to that frame, frozen there.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    Game g(o, scratch.path / "window", port, true);
    int dw = 0, dh = 0;
    SDL_Renderer* renderer = benchRenderer(dw, dh);
    g.play(sc);
    for (int f = 1; f <= best; ++f) g.clock.step();
    // One step of the window's own (its events, its fit of the content to the
    // drawable, a frame at the same engine time, a draw): the frame is then
    // exactly what the window shows.
    g.window->step();
    eng::sdl::Letterbox box = eng::sdl::fitContent(dw, dh);
    eng::sdl::FontLibrary fonts;
    DrawList list = record(g.rt.stage(), fonts, box);
    peer::PixelArea area = peer::pixelArea(list, dw, dh), searchedArea = peer::pixelArea(searched, dw, dh);
    bool same = list.drawCalls() == searched.drawCalls() && list.items.size() == searched.items.size() &&
                std::fabs(area.total() - searchedArea.total()) < 0.5;

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    if (!o.screenshot.empty()) {
        std::string error;
        if (!g.window->screenshot(o.screenshot, box.scale, error)) fail(error);
    }

    // 3. The peer, its textures loaded now.
    eng::sdl::FontLibrary peerFonts;
    peer::SpriteSource source = peer::gameSources(o.resources, (scratch.path / "window").string(), peerFonts, box.scale);
    peer::PeerFrame peerFrame(renderer, list, source);
    if (!saveDir.empty()) {
        std::string error;
        fs::create_directories(saveDir);
        if (!peer::saveList(list, source, saveDir, error)) fail(error);
    }

    // The peer must paint the game's picture: both drawn off screen, compared.
    PictureMatch match = comparePictures(*g.window, renderer, peerFrame, box, dw, dh, scratch.path / "game.png");

    auto gameFrame = [&] { g.window->draw(); };
    auto peerDraw = [&] {
        peerFrame.draw();
        SDL_RenderPresent(renderer);
    };

    // The walk alone, into a canvas that draws nothing.
    WalkOnlyCanvas walkCanvas(fonts, box.scale);
    std::vector<Sample> walk;
    for (int i = 0; i < 50; ++i) {
        walkCanvas.inCanvas = 0;
        walk.push_back(measure([&] {
            eng::drawScene(g.rt.stage(), walkCanvas, eng::Affine::scaleOffset(box.scale, box.offsetX, box.offsetY));
        }));
        walk.back().c.mallocs -= walkCanvas.inCanvas;
    }
    walk.erase(walk.begin(), walk.begin() + 5);

    // 4. Game and peer frames in turn, in blocks, each side first every other
    // time; and game frames with every picture sent as its whole rectangle
    // (the canvas's outlines off), what the outlines save or cost.
    auto rectFrame = [&] {
        g.window->canvas().setOutlines(false);
        g.window->draw();
        g.window->canvas().setOutlines(true);
    };
    // The area each side sends, from a frame of its own (the game's by file
    // too, the tally on); the timed frames count none of it.
    auto sentArea = [&](const std::function<void()>& frame, bool byTexture) {
        frame();
        peer::tallyByTexture(byTexture);
        Counts c0 = peer::counts();
        frame();
        peer::tallyByTexture(false);
        return peer::counts() - c0;
    };
    Counts gameSent = sentArea(gameFrame, true);
    auto sentBy = peer::sentByTexture();
    Counts peerSent = sentArea(peerDraw, false), rectSent = sentArea(rectFrame, false);
    peer::countArea(false);
    for (int i = 0; i < o.warmup; ++i) gameFrame();
    for (int i = 0; i < o.warmup; ++i) peerDraw();
    for (int i = 0; i < o.warmup; ++i) rectFrame();
    std::vector<Sample> gs, ps, rs;
    int blocks = (o.frames + o.block - 1) / o.block;
    int64_t started = peer::wallNs();
    for (int b = 0; b < blocks; ++b) {
        int n = std::min(o.block, o.frames - b * o.block);
        for (int turn = 0; turn < 3; ++turn) {
            int side = (turn + b) % 3;
            for (int i = 0; i < n; ++i) {
                if (side == 0) gs.push_back(measure(gameFrame));
                else if (side == 1) ps.push_back(measure(peerDraw));
                else rs.push_back(measure(rectFrame));
            }
        }
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    double timedSeconds = (peer::wallNs() - started) / 1e9;
    peer::countArea(true);

    Summary G = summarise(gs), P = summarise(ps), R = summarise(rs);
    G.sentArea = gameSent.sentArea;
    P.sentArea = peerSent.sentArea;
    R.sentArea = rectSent.sentArea;
    G.sentWholeArea = gameSent.sentWholeArea;
    P.sentWholeArea = peerSent.sentWholeArea;
    R.sentWholeArea = rectSent.sentWholeArea;
    double walkCpu = median(column(walk, [](const Sample& x) { return x.cpuNs / 1e6; }));
    double walkMallocs = median(column(walk, [](const Sample& x) { return x.c.mallocs; }));
    double walkNews = median(column(walk, [](const Sample& x) { return x.c.news; }));
    auto ratio = [](double a, double b) { return b > 0 ? fmt("%.2fx", a / b) : std::string("-"); };
    auto num = [](double v) { return fmt("%.0f", v); };
    auto msf = [](double v) { return fmt("%.3f ms", v); };
    bool allocs = peer::countsAllocations();
    auto allocNum = [&](double v) { return allocs ? num(v) : std::string("n/a"); };

    std::printf("\nThe heaviest frame: a %dx%d board, two colour bombs (cells %d and %d) swapped, snow falling\n", sc.cols,
                sc.rows, sc.swapCell(), sc.swapCell() + sc.rows);
    std::printf("  frame %d of %d searched after the swap (%d draw calls; the first frame after the swap had %d)%s\n", best, o.search,
                bestCalls, callsPerFrame.empty() ? 0 : callsPerFrame.front(),
                same ? "" : "\n  NOTE: the window's frame differs from the searched one (see the list below)");
    std::printf("  particles in flight: %s\n", liveAtBest.c_str());
    std::printf("  window %dx%d drawable, content scale %.2f, renderer %s%s%s\n", dw, dh, box.scale, info.name,
                info.flags & SDL_RENDERER_ACCELERATED ? " (accelerated" : " (software",
                info.flags & SDL_RENDERER_PRESENTVSYNC ? ", vsync on)" : ", vsync off)");
    std::printf("  draw list: %d images, %d texts, %d fills in %d batches; peer: %d copies, %d sheared quads, %d fill "
                "runs, %d textures%s\n",
                list.images(), list.texts(), list.fillCalls(), list.fillBatches(), peerFrame.copies(),
                peerFrame.sheared(), peerFrame.fillRuns(), peerFrame.textures(),
                peerFrame.missing() ? (", " + std::to_string(peerFrame.missing()) + " missing").c_str() : "");
    if (match.compared)
        std::printf("  the peer's picture against the game's: %.3f%% of pixels off by more than 8/255 (at most %d; "
                    "%ld pixels off at all)\n",
                    100 * match.differing, match.maxDiff, match.anyDiff);
    else
        std::printf("  NOTE: the peer's picture could not be compared with the game's\n");
    std::printf("  %d timed frames each, interleaved in blocks of %d, in %.1f s\n\n", o.frames, o.block, timedSeconds);

    row("per frame", "game", "peer", "game/peer");
    row("main-thread CPU, min", msf(G.cpuMin), msf(P.cpuMin), ratio(G.cpuMin, P.cpuMin));
    row("main-thread CPU, median", msf(G.cpuMed), msf(P.cpuMed), ratio(G.cpuMed, P.cpuMed));
    row("  drawing, before the present (median)", msf(G.drawCpuMed), msf(P.drawCpuMed), ratio(G.drawCpuMed, P.drawCpuMed));
    row("    the scene walk alone (median)", msf(walkCpu), "-");
    row("  in SDL_RenderPresent (median)", msf(G.presentCpuMed), msf(P.presentCpuMed));
    row("wall, min", msf(G.wallMin), msf(P.wallMin), ratio(G.wallMin, P.wallMin));
    row("wall, median", msf(G.wallMed), msf(P.wallMed), ratio(G.wallMed, P.wallMed));
    row("  in SDL_RenderPresent (median)", msf(G.presentWallMed), msf(P.presentWallMed));
    row("all threads' CPU, median", msf(G.procMed), msf(P.procMed), ratio(G.procMed, P.procMed));
    row("heap allocations, drawing (walk + canvas)", allocNum(G.drawMallocs), allocNum(P.drawMallocs));
    row("  the scene walk alone", allocNum(walkMallocs), "-");
    row("  through operator new", allocNum(G.news), allocNum(P.news));
    row("heap allocations, in SDL_RenderPresent", allocNum(G.presentMallocs), allocNum(P.presentMallocs));
    row("heap allocations, whole frame", allocNum(G.drawMallocs + G.presentMallocs),
        allocNum(P.drawMallocs + P.presentMallocs));
    row("draw calls", num(G.copies + G.geometries + G.rects), num(P.copies + P.geometries + P.rects),
        ratio(G.copies + G.geometries + G.rects, P.copies + P.geometries + P.rects));
    row("  SDL_RenderCopy*", num(G.copies), num(P.copies));
    row("  SDL_RenderGeometry*", num(G.geometries), num(P.geometries));
    row("pixels sent to the rasteriser, clipped to the window", num(G.sentArea), num(P.sentArea),
        ratio(G.sentArea, P.sentArea));
    row("pixels sent to the rasteriser, whole quads", num(G.sentWholeArea), num(P.sentWholeArea),
        ratio(G.sentWholeArea, P.sentWholeArea));
    std::printf("\n  the game with its pictures as whole rectangles (outlines off), in the same blocks:\n");
    row("main-thread CPU, median", msf(R.cpuMed), msf(P.cpuMed), ratio(R.cpuMed, P.cpuMed));
    row("  in SDL_RenderPresent (median)", msf(R.presentCpuMed), msf(P.presentCpuMed));
    row("wall, median", msf(R.wallMed), msf(P.wallMed), ratio(R.wallMed, P.wallMed));
    row("pixels sent to the rasteriser, clipped to the window", num(R.sentArea), num(P.sentArea),
        ratio(R.sentArea, P.sentArea));
    std::printf("\n");
    row("pixels asked of the rasteriser (device px)", num(area.total()), num(area.total()));
    row("  image quads", num(area.images), num(area.images));
    row("  text quads", num(area.texts), num(area.texts));
    row("  fill triangles", num(area.fills), num(area.fills));
    row("  of the total, inside the window", num(area.totalOnScreen()), num(area.totalOnScreen()));
    row("  the window's own pixels, for scale", num(static_cast<double>(dw) * dh), "");
    row("quads wholly outside the window", num(area.quadsOutside), num(area.quadsOutside));
    row("quads whose opacity rounds to 0", num(area.quadsInvisible), num(area.quadsInvisible));
    // By file: what the list asks (whole quads, and their part inside the
    // window) and what the game's canvas sends of it, clipped to the window.
    auto byFile = peer::areaByFile(list, dw, dh);
    // (The window is at scale 2: its textures come from the "@2x" files.)
    std::map<std::string, double> sentOf;
    for (auto [name, sent] : sentBy) {
        if (auto at = name.find("@2x."); at != std::string::npos) name.erase(at, 3);
        sentOf[name] += sent;
    }
    std::printf("\n  area by file (device px)          count       asked   asked inside   sent inside  sent/inside\n");
    for (const auto& f : byFile) {
        if (f.onScreen < 0.5 && !sentOf.count(f.name)) continue;  // wholly off the window
        double sent = sentOf.count(f.name) ? sentOf[f.name] : 0;
        std::printf("    %-28s %7d %11.0f %14.0f %13.0f %11s\n", f.name.c_str(), f.count, f.whole, f.onScreen, sent,
                    f.onScreen > 0 ? fmt("%.0f%%", 100 * sent / f.onScreen).c_str() : "-");
    }
    for (const auto& [name, sent] : sentOf)
        if (std::none_of(byFile.begin(), byFile.end(), [&](const peer::FileArea& f) { return f.name == name; }))
            std::printf("    %-28s %7s %11s %14s %13.0f\n", name.c_str(), "-", "-", "-", sent);
    std::printf("    %-28s %7s %11s %14s %13.0f\n", "all", "", "", "", gameSent.sentArea);
    if (!allocs) std::printf("\n  (a sanitizer build: heap allocations are not counted)\n");

    nlohmann::ordered_json& j = json["frame"];
    j["board"] = std::to_string(sc.cols) + "x" + std::to_string(sc.rows);
    j["frame_after_swap"] = best;
    j["window"] = {dw, dh};
    j["renderer"] = info.name;
    j["same_as_searched"] = same;
    j["particles"] = liveAtBest;
    if (match.compared) {
        j["peer_pixels_off"] = match.differing;
        j["peer_pixels_off_at_all"] = match.anyDiff;
        j["peer_largest_difference"] = match.maxDiff;
    }
    j["list"] = {{"images", list.images()}, {"texts", list.texts()}, {"fills", list.fillCalls()},
                 {"fill_batches", list.fillBatches()}};
    auto side = [&](const Summary& s) {
        nlohmann::ordered_json x;
        x["cpu_ms_min"] = s.cpuMin;
        x["cpu_ms_median"] = s.cpuMed;
        x["drawing_cpu_ms_median"] = s.drawCpuMed;
        x["present_cpu_ms_median"] = s.presentCpuMed;
        x["wall_ms_min"] = s.wallMin;
        x["wall_ms_median"] = s.wallMed;
        x["present_wall_ms_median"] = s.presentWallMed;
        x["process_cpu_ms_median"] = s.procMed;
        x["allocations_drawing"] = s.drawMallocs;
        x["allocations_present"] = s.presentMallocs;
        x["operator_new_drawing"] = s.news;
        x["draw_calls"] = s.copies + s.geometries + s.rects;
        x["copies"] = s.copies;
        x["geometries"] = s.geometries;
        x["sent_area"] = s.sentArea;
        x["sent_whole_area"] = s.sentWholeArea;
        return x;
    };
    j["game"] = side(G);
    j["game"]["walk_cpu_ms_median"] = walkCpu;
    j["game"]["walk_allocations"] = walkMallocs;
    j["game"]["walk_operator_new"] = walkNews;
    j["peer"] = side(P);
    j["game_rectangles"] = side(R);
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const auto& f : byFile)
        files.push_back({{"file", f.name}, {"count", f.count}, {"asked", f.whole}, {"asked_inside", f.onScreen},
                         {"sent_inside", sentOf.count(f.name) ? sentOf[f.name] : 0.0}});
    j["pixels_by_file"] = files;
    j["pixels"] = {{"total", area.total()},   {"images", area.images},          {"texts", area.texts},
                   {"fills", area.fills},     {"on_screen", area.totalOnScreen()},
                   {"quads_outside", area.quadsOutside}, {"quads_invisible", area.quadsInvisible}};
    j["allocations_counted"] = allocs;
    return 0;
}

// ---- processes ----

struct Child {
    pid_t pid = -1;
    int out = -1;  // the read end of its standard output, when asked for
};

Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, bool pipeOut,
            const std::string& errFile) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& x : extraEnv) env.push_back(x);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int p[2] = {-1, -1};
    if (pipeOut) {
        if (pipe(p) != 0) fail("no pipe");
        posix_spawn_file_actions_adddup2(&fa, p[1], 1);
        posix_spawn_file_actions_addclose(&fa, p[0]);
        posix_spawn_file_actions_addclose(&fa, p[1]);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Child c;
    if (posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) fail("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&fa);
    if (pipeOut) {
        close(p[1]);
        c.out = p[0];
    }
    return c;
}

// Waits for the child, killing it after `limitSeconds`; false when killed.
bool reap(pid_t pid, double limitSeconds, rusage* ru = nullptr) {
    int64_t end = peer::wallNs() + static_cast<int64_t>(limitSeconds * 1e9);
    int status = 0;
    rusage r{};
    for (;;) {
        pid_t got = wait4(pid, &status, WNOHANG, &r);
        if (got == pid) break;
        if (peer::wallNs() > end) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &r);
            return false;
        }
        usleep(1000);
    }
    if (ru) *ru = r;
    return true;
}

// One line from the child's output, or false at its end or after the limit.
bool readLine(int fd, std::string& line, double limitSeconds) {
    line.clear();
    int64_t end = peer::wallNs() + static_cast<int64_t>(limitSeconds * 1e9);
    char ch;
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 100000};
        int r = select(fd + 1, &set, nullptr, nullptr, &tv);
        if (r > 0) {
            if (read(fd, &ch, 1) != 1) return false;
            if (ch == '\n') return true;
            line += ch;
        }
        if (peer::wallNs() > end) return false;
    }
}

// VmRSS and VmHWM of a process, in MiB.
std::pair<double, double> residentOf(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/status");
    double rss = -1, hwm = -1;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("VmRSS:", 0) == 0) rss = std::atof(l.c_str() + 6) / 1024;
        if (l.rfind("VmHWM:", 0) == 0) hwm = std::atof(l.c_str() + 6) / 1024;
    }
    return {rss, hwm};
}

std::vector<std::string> gameArgs(const Options& o, const fs::path& docs, int port) {
    return {o.game, "--documents", docs.string(), "--seed", std::to_string(o.seed), "--setting", "probe.host=127.0.0.1",
            "--setting", "probe.port=" + std::to_string(port)};
}

void checkGame(const Options& o) {
    if (access(o.game.c_str(), X_OK) != 0) fail("no game binary at " + o.game + " (build it, or give --game)");
}

struct StartRun {
    double loaded, presented, exited;
};

// What the game said of itself in an error file (its sound, say), not its
// libraries: whether a sound device opened changes both the start-up (a
// failed open) and the memory (the mixer and decoded sounds).
std::string gameNotes(const fs::path& errFile) {
    std::ifstream errIn(errFile);
    std::string notes;
    for (std::string l; std::getline(errIn, l);)
        if (l.rfind("fizzlum-quirk: ", 0) == 0) notes += (notes.empty() ? "" : "; ") + l.substr(15);
    return notes;
}

// Launches args with the first-present library preloaded: the time from
// just before the launch to the program's first constructor, to its first
// present's return, and to its exit (right after that present).
std::vector<StartRun> firstPresent(const Options& o, const std::function<std::vector<std::string>(int)>& args,
                                   const fs::path& scratch, const std::string& warmupErrFile = "") {
    std::vector<StartRun> runs;
    for (int i = 0; i <= o.runs; ++i) {  // the first is a warm-up
        fs::path out = scratch / ("present" + std::to_string(i));
        int64_t t0 = peer::wallNs();
        Child c = spawn(args(i), {"LD_PRELOAD=" + o.shim, "FQ_FIRST_PRESENT_FILE=" + out.string()}, false,
                        i == 0 ? warmupErrFile : "");
        bool done = reap(c.pid, 30);
        int64_t t1 = peer::wallNs();
        long long loaded = 0, presented = 0;
        std::ifstream in(out);
        if (!done || !(in >> loaded >> presented)) fail("no frame was presented by " + args(i)[0]);
        if (i > 0) runs.push_back({(loaded - t0) / 1e6, (presented - t0) / 1e6, (t1 - t0) / 1e6});
    }
    return runs;
}

int startupBench(const Options& o, nlohmann::ordered_json& json, const std::string& listDir) {
    checkGame(o);
    if (access(o.shim.c_str(), R_OK) != 0) fail("no preload library at " + o.shim);
    TempDir scratch;
    int port = closedLoopbackPort();
    fs::path gameErr = scratch.path / "game.err";
    auto game = firstPresent(o, [&](int i) { return gameArgs(o, scratch.path / ("docs" + std::to_string(i)), port); },
                             scratch.path, gameErr.string());
    std::vector<StartRun> peerRuns;
    if (!listDir.empty()) {
        std::string self = fs::read_symlink("/proc/self/exe").string();
        peerRuns = firstPresent(
            o, [&](int) { return std::vector<std::string>{self, "replay", "--list", listDir, "--replay-frames", "1"}; },
            scratch.path);
    }
    auto col = [](const std::vector<StartRun>& r, double StartRun::*m) { return column(r, [m](const StartRun& x) { return x.*m; }); };
    std::printf("\nStart-up: launch to the first presented frame (%d runs after a warm-up; the preloaded library ends "
                "the process there)\n",
                o.runs);
    row("", "game", peerRuns.empty() ? "" : "peer", "");
    auto both = [&](const std::string& name, double StartRun::*m) {
        double gm = median(col(game, m)), gn = minimum(col(game, m));
        std::string p = peerRuns.empty() ? "" : fmt("%.1f ms", median(col(peerRuns, m)));
        row(name + ", median", fmt("%.1f ms", gm), p, "");
        row(name + ", min", fmt("%.1f ms", gn), peerRuns.empty() ? "" : fmt("%.1f ms", minimum(col(peerRuns, m))), "");
    };
    both("to the program's first constructor", &StartRun::loaded);
    both("to the first present", &StartRun::presented);
    std::string gameNote = gameNotes(gameErr);
    if (!gameNote.empty()) std::printf("  (the game said: %s)\n", gameNote.c_str());
    json["startup"] = {{"first_present_ms_median", median(col(game, &StartRun::presented))},
                       {"first_present_ms_min", minimum(col(game, &StartRun::presented))},
                       {"loaded_ms_median", median(col(game, &StartRun::loaded))}};
    if (!peerRuns.empty()) json["startup"]["peer_first_present_ms_median"] = median(col(peerRuns, &StartRun::presented));
    return 0;
}

int headlessBench(const Options& o, nlohmann::ordered_json& json) {
    checkGame(o);
    TempDir scratch;
    int port = closedLoopbackPort();
    fs::path script = scratch.path / "quit.txt";
    std::ofstream(script) << "quit\n";
    // wait4's peak memory is left out: a child started by posix_spawn shares
    // this process's memory until it execs, and inherits its high-water mark.
    std::vector<double> wall, user, sys;
    for (int i = 0; i <= o.runs; ++i) {
        auto args = gameArgs(o, scratch.path / ("docs" + std::to_string(i)), port);
        args.insert(args.begin() + 1, "--headless");
        args.insert(args.end(), {"--script", script.string()});
        int64_t t0 = peer::wallNs();
        Child c = spawn(args, {}, false, "");
        rusage ru{};
        if (!reap(c.pid, 30, &ru)) fail("the headless run did not end");
        if (i == 0) continue;
        wall.push_back((peer::wallNs() - t0) / 1e6);
        user.push_back(ru.ru_utime.tv_sec * 1e3 + ru.ru_utime.tv_usec / 1e3);
        sys.push_back(ru.ru_stime.tv_sec * 1e3 + ru.ru_stime.tv_usec / 1e3);
    }
    std::printf("\nThe headless run of a script that only quits (%d runs after a warm-up)\n", o.runs);
    row("", "median", "min", "");
    row("wall, launch to exit", fmt("%.1f ms", median(wall)), fmt("%.1f ms", minimum(wall)));
    row("user CPU", fmt("%.1f ms", median(user)), fmt("%.1f ms", minimum(user)));
    row("system CPU", fmt("%.1f ms", median(sys)), fmt("%.1f ms", minimum(sys)));
    json["headless_quit"] = {{"wall_ms_median", median(wall)}, {"wall_ms_min", minimum(wall)},
                             {"user_ms_median", median(user)}, {"sys_ms_median", median(sys)}};
    return 0;
}

int rssBench(const Options& o, nlohmann::ordered_json& json, const std::string& listDir) {
    checkGame(o);
    if (listDir.empty()) fail("rss needs --list DIR, a frame's list saved by `frame --list DIR`");
    TempDir scratch;
    int port = closedLoopbackPort();
    app::HeaviestFrame sc = scenarioOf(o);
    // The real binary in its window on its real clock: the splash, the board,
    // the swap, then `seconds` of play before the memory is read.
    fs::path script = scratch.path / "play.txt";
    std::ofstream(script) << sc.board() << sc.swap() << "advance " << o.seconds * 1000 << "\nstate\nadvance 3000\nquit\n";
    auto args = gameArgs(o, scratch.path / "docs", port);
    args.insert(args.end(), {"--script", script.string()});
    fs::path gameErr = scratch.path / "game.err";
    Child g = spawn(args, {}, true, gameErr.string());
    std::string line;
    if (!readLine(g.out, line, o.seconds + 60)) {
        kill(g.pid, SIGKILL);
        reap(g.pid, 5);
        fail("the game did not reach the end of its play");
    }
    auto [gameRss, gameHwm] = residentOf(std::to_string(g.pid));
    close(g.out);
    reap(g.pid, 30);
    std::string gameNote = gameNotes(gameErr);

    std::string self = fs::read_symlink("/proc/self/exe").string();
    Child p = spawn({self, "replay", "--list", listDir, "--seconds", std::to_string(o.seconds)}, {}, true, "");
    double peerRss = -1, peerHwm = -1;
    if (readLine(p.out, line, o.seconds + 60)) std::sscanf(line.c_str(), "VmRSS %lf VmHWM %lf", &peerRss, &peerHwm);
    close(p.out);
    reap(p.pid, 30);
    if (peerRss < 0) fail("the peer's replay did not report its memory");

    std::printf("\nResident memory in the window after %.0f s of play (game: the real binary, after its splash, the "
                "board and the swap; peer: the frame's replay at 60 a second)\n",
                o.seconds);
    row("", "game", "peer", "game-peer");
    row("VmRSS", fmt("%.1f MiB", gameRss), fmt("%.1f MiB", peerRss), fmt("%.1f MiB", gameRss - peerRss));
    row("VmHWM", fmt("%.1f MiB", gameHwm), fmt("%.1f MiB", peerHwm), fmt("%.1f MiB", gameHwm - peerHwm));
    if (!gameNote.empty()) std::printf("  (the game said: %s)\n", gameNote.c_str());
    json["rss"] = {{"seconds", o.seconds}, {"game_vmrss_mib", gameRss}, {"game_vmhwm_mib", gameHwm},
                   {"peer_vmrss_mib", peerRss}, {"peer_vmhwm_mib", peerHwm}};
    return 0;
}

// The peer alone: a window like the game's, the saved list drawn at 60
// frames a second; prints its resident memory at the end.
int replay(const Options& o) {
    if (o.listDir.empty()) fail("replay needs --list DIR");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) fail(std::string("no video: ") + SDL_GetError());
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    peer::DrawList list;
    peer::SpriteSource source;
    std::string error;
    if (!peer::loadList(o.listDir, list, source, error)) fail(error);
    SDL_Window* w = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 960,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (!r) fail(std::string("no window: ") + SDL_GetError());
    {
        peer::PeerFrame frame(r, list, source);
        int64_t end = peer::wallNs() + static_cast<int64_t>(o.seconds * 1e9);
        for (int n = 0; o.replayFrames ? n < o.replayFrames : peer::wallNs() < end; ++n) {
            int64_t t0 = peer::wallNs();
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            frame.draw();
            SDL_RenderPresent(r);
            int64_t spent = (peer::wallNs() - t0) / 1000000;
            if (spent < 16) SDL_Delay(static_cast<Uint32>(16 - spent));
        }
        auto [rss, hwm] = residentOf("self");
        std::printf("VmRSS %.2f VmHWM %.2f\n", rss, hwm);
        std::fflush(stdout);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    IMG_Quit();
    SDL_Quit();
    return 0;
}


// ---- rounds (the native side of bench/web) ----

// The window's half of the browser benchmark (bench/web/web_bench.mjs), which
// alternates it with the page: the heaviest frame is searched first, the
// window opened (640 by 960, vsync off), and a line of JSON tells the frame
// found. Each `round` line on standard input then plays the scenario again
// (the seed set anew) and times, in the window, the burst's frames (each
// played on the virtual clock and drawn: the game's frame work and the
// present) and, after playing the scenario once more up to the heaviest
// frame, that frame frozen and drawn again; a line of JSON gives each frame's
// times. `quit` or the end of the input ends it.
int roundsBench(const Options& o) {
    TempDir scratch;
    int port = closedLoopbackPort();
    app::HeaviestFrame sc = scenarioOf(o);
    Heaviest h = searchHeaviest(o, sc, scratch.path / "search", port, eng::sdl::fitContent(640, 960));

    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    Game g(o, scratch.path / "window", port, true);
    int dw = 0, dh = 0;
    SDL_Renderer* renderer = benchRenderer(dw, dh);
    // (No frame of the window's own: its real clock would move the game's.
    // Its draw() fits the content to the drawable.)
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    peer::countArea(false);
    auto say = [](const nlohmann::ordered_json& j) {
        std::cout << j.dump() << std::endl;
    };
    say({{"heaviest", h.frame},
         {"calls", h.calls},
         {"particles", h.live},
         {"renderer", info.name},
         {"accelerated", (info.flags & SDL_RENDERER_ACCELERATED) != 0},
         {"vsync", (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0},
         {"drawable", {dw, dh}}});

    struct Frames {
        std::vector<double> wall, cpu, process, update, draw, present, presentCpu;
        std::vector<uint64_t> calls;
        nlohmann::ordered_json json() const {
            return {{"wall", wall}, {"cpu", cpu},       {"process", process},      {"update", update},
                    {"draw", draw}, {"present", present}, {"present_cpu", presentCpu}, {"calls", calls}};
        }
    };
    auto ms = [](int64_t ns) { return ns / 1e6; };
    // One frame: `played` steps the game a frame first (else the scene is
    // only drawn again).
    auto frame = [&](Frames& f, bool played) {
        Counts c0 = peer::counts();
        int64_t p0 = peer::processCpuNs(), t0 = peer::threadCpuNs(), w0 = peer::wallNs();
        if (played) g.clock.step();
        int64_t w1 = peer::wallNs();
        g.window->draw();
        int64_t w2 = peer::wallNs(), t2 = peer::threadCpuNs(), p2 = peer::processCpuNs();
        Counts c = peer::counts() - c0;
        f.wall.push_back(ms(w2 - w0));
        f.cpu.push_back(ms(t2 - t0));
        f.process.push_back(ms(p2 - p0));
        f.update.push_back(ms(w1 - w0));
        f.draw.push_back(ms(w2 - w1 - c.presentWallNs));
        f.present.push_back(ms(c.presentWallNs));
        f.presentCpu.push_back(ms(c.presentCpuNs));
        f.calls.push_back(c.drawCalls());
    };
    auto setUp = [&] {
        g.run("seed " + std::to_string(o.seed) + "\n");
        g.play(sc);
    };
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        if (line != "round") fail("rounds: unknown command " + line);
        Frames burst, frozen;
        setUp();
        for (int i = 0; i < o.burst; ++i) frame(burst, true);
        setUp();
        for (int i = 0; i < h.frame; ++i) g.clock.step();
        std::string particles = app::particlesInFlight(*g.app);
        nlohmann::ordered_json state = g.app->state();
        for (int i = 0; i < o.frozen; ++i) frame(frozen, false);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        say({{"burst", burst.json()},
             {"frozen", frozen.json()},
             {"particles", particles},
             {"level", state.contains("level") ? state["level"] : nlohmann::ordered_json()}});
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    if (o.mode == "replay") return replay(o);
    if (o.mode == "rounds") {
        TTF_Init();
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        int status = roundsBench(o);
        IMG_Quit();
        TTF_Quit();
        SDL_Quit();
        return status;
    }
    static const char* kModes[] = {"all", "frame", "startup", "headless", "rss"};
    if (std::find_if(std::begin(kModes), std::end(kModes), [&](const char* m) { return o.mode == m; }) == std::end(kModes))
        fail("unknown mode " + o.mode + "\n" + kUsage);
    nlohmann::ordered_json json;
    std::unique_ptr<TempDir> listTemp;
    std::string listDir = o.listDir;
    if (o.mode == "all" && listDir.empty()) {
        listTemp = std::make_unique<TempDir>();
        listDir = listTemp->path.string();
    }
    if (o.mode == "all" || o.mode == "frame") {
        TTF_Init();
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        frameBench(o, json, listDir);
        IMG_Quit();
        TTF_Quit();
        SDL_Quit();
    }
    if (o.mode == "all" || o.mode == "startup") startupBench(o, json, listDir);
    if (o.mode == "all" || o.mode == "headless") headlessBench(o, json);
    if (o.mode == "all" || o.mode == "rss") rssBench(o, json, listDir);
    if (!o.jsonOut.empty()) std::ofstream(o.jsonOut) << json.dump(2) << '\n';
    return 0;
}
