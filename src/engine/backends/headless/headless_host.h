// The headless host: no window and no audio device, time moves only when it
// is advanced, in frames of 1000/60 ms. Pictures are drawn only for a
// screenshot, through SDL's software renderer and the same scene walk the
// window uses. Its screen is the 320 by 480 area itself: a strip below the
// content (a banner ad) has no room outside it, so a screenshot shows the
// content fitted above the strip within those 320 by 480 units, as a window
// of that shape would (drawAreaPicture). Touches come in content units, from
// the driver, and are never on the strip unless said so.
#pragma once

#include <memory>
#include <string>

#include "engine/backends/sdl/fonts.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "engine/host.h"

namespace eng::headless {

class HeadlessHost : public Host {
public:
    // Images come from the two folders: the read-only resources, and the
    // player's documents (downloaded pictures); an empty documentsDir
    // means there are no documents images.
    HeadlessHost(Runtime& runtime, const std::string& resourceDir, const std::string& documentsDir);
    ~HeadlessHost() override;

    Runtime& runtime() override { return runtime_; }
    void advance(double ms) override;
    void step() override;
    // Without a script: a real clock, frames at 60 per second, until quit.
    void run() override;
    bool screenshot(const std::string& path, float scale, std::string& error) override;

    // Draws the current scene at `scale` into the host's own picture.
    bool draw(float scale);
    // Draws the current scene into a new surface (caller frees it).
    SDL_Surface* renderSurface(float scale);
    double now() const { return clock_.now(); }
    // The canvas's batching (on unless switched off here), for tests that
    // compare the two ways of drawing.
    void setCanvasBatching(bool on);
    // The canvas of the last picture drawn; null before the first.
    const sdl::SdlCanvas* canvas() const { return canvas_.get(); }

private:
    static constexpr int kWorkWaitCapMs = 120000;
    Runtime& runtime_;
    VirtualClock clock_;
    bool workOverrun_ = false;
    sdl::FontLibrary fonts_;
    sdl::ImageFiles images_;
    // The software renderer is kept per scale, so images are decoded once.
    float canvasScale_ = 0;
    bool batching_ = true;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<sdl::SdlCanvas> canvas_;
};

}  // namespace eng::headless
