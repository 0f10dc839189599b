#include "engine/backends/headless/headless_host.h"
#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <thread>

namespace eng::headless {

namespace {
volatile std::sig_atomic_t gInterrupted = 0;
void onInterrupt(int) { gInterrupted = 1; }
}  // namespace

HeadlessHost::HeadlessHost(Runtime& runtime, const std::string& resourceDir, const std::string& documentsDir)
    : runtime_(runtime), images_(resourceDir, documentsDir) {
    runtime_.stage().textMeasurer = &fonts_;
    runtime_.stage().assetChecker = &images_;
}

HeadlessHost::~HeadlessHost() {
    canvas_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    runtime_.stage().textMeasurer = nullptr;
    runtime_.stage().assetChecker = nullptr;
}

void HeadlessHost::step() {
    // Network work started in the frame before has its outcome delivered in
    // this one, however long it takes in real time: the virtual timeline
    // never depends on the network's speed. Each piece of work has its own
    // time-out; the cap only keeps a lost one from stopping the run.
    if (!runtime_.waitForWork(kWorkWaitCapMs) && !workOverrun_) {
        workOverrun_ = true;
        std::fprintf(stderr, "network work still under way after %d s; the run goes on without it\n",
                     kWorkWaitCapMs / 1000);
    }
    clock_.ranFrame();
    runtime_.frame(clock_.now());
}

void HeadlessHost::advance(double ms) {
    for (int64_t due = clock_.request(ms); due > 0 && !runtime_.quitRequested(); --due) step();
}

void HeadlessHost::run() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    auto start = std::chrono::steady_clock::now();
    while (!runtime_.quitRequested() && !gInterrupted) {
        step();
        auto next = start + std::chrono::microseconds(static_cast<int64_t>(clock_.now() * 1000));
        std::this_thread::sleep_until(next);
    }
}

bool HeadlessHost::draw(float scale) {
    int w = static_cast<int>(std::lround(320 * scale)), h = static_cast<int>(std::lround(480 * scale));
    if (canvasScale_ != scale || !canvas_) {
        canvas_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        renderer_ = nullptr;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) return false;
        SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) return false;
        canvas_ = std::make_unique<sdl::SdlCanvas>(renderer_, fonts_, images_);
        canvas_->setPixelScale(scale);
        canvas_->setBatching(batching_);
        canvasScale_ = scale;
    }
    canvas_->clear(kBackdropColour);
    // The headless screen is the 320 by 480 area itself: a strip below the
    // content finds no room outside it, and the content is fitted above it.
    drawAreaPicture(runtime_.stage(), *canvas_, scale);
    SDL_RenderPresent(renderer_);
    return true;
}

void HeadlessHost::setCanvasBatching(bool on) {
    batching_ = on;
    if (canvas_) canvas_->setBatching(on);
}

SDL_Surface* HeadlessHost::renderSurface(float scale) {
    if (!draw(scale)) return nullptr;
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (copy) SDL_BlitSurface(surface_, nullptr, copy, nullptr);
    return copy;
}

bool HeadlessHost::screenshot(const std::string& path, float scale, std::string& error) {
    if (!(scale > 0 && scale <= 8)) {
        error = "scale must be above 0 and at most 8";
        return false;
    }
    // A picture less than a pixel either way cannot be written (and the
    // failed write of one leaks inside SDL_image): below 1/640 the width is 0.
    long w = std::lround(320 * scale), h = std::lround(480 * scale);
    if (w < 1 || h < 1) {
        error = "scale " + std::to_string(scale) + " gives a picture of " + std::to_string(w) + " by " +
                std::to_string(h) + " pixels; it must be at least 1/640, for one pixel across";
        return false;
    }
    SDL_Surface* s = renderSurface(scale);
    if (!s) {
        error = std::string("cannot draw: ") + SDL_GetError();
        return false;
    }
    // The picture is opaque: the bars' colour shows where nothing is drawn.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) error = std::string("cannot write ") + path + ": " + IMG_GetError();
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace eng::headless
