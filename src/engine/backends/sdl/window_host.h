// The windowed host: the 320 by 480 portrait content area letterboxed into a
// resizable window (everything cut at the content's edge but the backdrops,
// which fill the bars: drawLetterboxed; a strip below the content, such as
// a banner ad, fitted in under it, and a touch that begins on the strip
// going to what it shows), a real clock at 60 frames per
// second, the mouse and touch screens as the finger, Escape/Backspace/AC Back
// as "back", F1/Menu as "menu", and F11 for full screen. The window opens at
// the largest whole multiple of the content that fits the screen's usable
// area (defaultWindowMultiple), with the icon it is given.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/backends/sdl/fonts.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "engine/host.h"
#include "engine/letterbox.h"

namespace eng::sdl {

// The content fits the window as it fits the page (engine/letterbox.h).
using eng::Letterbox;
using eng::fitContent;
// Room the window's frame takes around what it shows, in screen points: a
// title bar and borders, which the usable area of a screen (without the
// desktop's panels and docks) does not leave out yet. About what common
// desktops draw (a title bar of 24 to 40, borders of up to 8 each side).
constexpr int kWindowFrameWidth = 16, kWindowFrameHeight = 48;
// The largest whole multiple of 320 by 480, at least 1, whose window fits
// a screen's usable area of w by h points, frame included.
int defaultWindowMultiple(int usableW, int usableH);

class WindowHost : public Host {
public:
    // Images come from the two folders: the read-only resources, and the
    // player's documents (downloaded pictures); an empty documentsDir
    // means there are no documents images. The window shows the picture
    // iconFile as its icon (none when empty).
    WindowHost(Runtime& runtime, const std::string& resourceDir, const std::string& documentsDir,
               const std::string& title, const std::string& iconFile = "");
    ~WindowHost() override;
    bool ok() const { return renderer_ != nullptr; }
    const std::string& error() const { return error_; }
    // Why the icon was not set ("" when it was, or none was given); the
    // window opens without it.
    const std::string& iconError() const { return iconError_; }

    Runtime& runtime() override { return runtime_; }
    void advance(double ms) override;
    void step() override;
    void run() override;
    // The 320 by 480 area as the headless screenshot draws it
    // (drawAreaPicture): with a strip, the content fitted above it.
    bool screenshot(const std::string& path, float scale, std::string& error) override;
    // Draws and presents the current scene (what step() does after the frame).
    void draw();
    // Draws the current scene into the window without presenting it.
    void paint();
    SdlCanvas& canvas() { return *canvas_; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Takes the window's events in (what step() does first): the mouse and
    // the fingers become touches of the content, or of the strip below it,
    // where the window last showed them.
    void pumpEvents();

private:
    void toggleFullscreen();
    void setIcon(const std::string& file);

    Runtime& runtime_;
    FontLibrary fonts_;
    ImageFiles images_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    Letterbox box_;
    Uint64 startTicks_ = 0;
    bool mouseDown_ = false;
    bool closed_ = false;
    std::string error_;
    std::string iconError_;
};

}  // namespace eng::sdl
