// The page's host. On the real clock it runs a frame at each of the
// browser's animation frames (requestAnimationFrame), draws the 320 by 480
// portrait content letterboxed into the canvas at the screen's own pixel
// density (everything cut at the content's edge but the backdrops, which
// fill the bars, as in the window: drawLetterboxed; a strip below the
// content, such as a banner ad, fitted in under it, and a touch that begins
// on the strip going to what it shows), and takes touches (each finger by
// its id) and the mouse as the finger, with the browser's scrolling, zooming and long-press menu held off;
// Escape and Backspace are "back", F1 is "menu", and so is the browser's own
// way back (a phone's back key): the page keeps a step of history to catch it.
// The canvas is fitted to the page's size at every frame (a turned phone,
// full screen on or off), and the page told where the content then lies;
// while the browser has taken the drawing context away the frames run on
// and draw nothing. On the virtual clock (a
// driver script in the page) it runs frames of 1000/60 ms as they are asked
// for and draws nothing, as the headless host does, waiting before each
// frame (in real time) for the network work under way. Stepped is the virtual
// clock with the canvas of the real one, for a benchmark: frames run as they
// are asked for, and draw() draws the scene as it stands; nothing listens to
// the page's input.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/backends/web/web_canvas.h"
#include "engine/host.h"
#include "engine/letterbox.h"

namespace eng::web {

// The content fits the canvas as it fits the window (engine/letterbox.h).
using eng::Letterbox;
using eng::fitContent;

class WebHost : public Host {
public:
    enum class Clock { Real, Virtual, Stepped };
    // `canvas` is the page's canvas element, as a CSS selector ("#canvas");
    // `documentsDir` the documents folder in the page's file system.
    WebHost(Runtime& runtime, Clock clock, const std::string& documentsDir, const std::string& canvas = "#canvas");
    ~WebHost() override;

    Runtime& runtime() override { return runtime_; }
    void advance(double ms) override;
    void step() override;
    // Starts the frame loop on the browser's animation frames and returns at
    // once: the page runs it from there until the game asks to quit.
    void run() override;
    bool screenshot(const std::string& path, float scale, std::string& error) override;
    // Fits the canvas and draws the scene into it (what a frame of the real
    // clock does after the game's frame); on the stepped clock only.
    void draw();
    // The draw calls the canvas sent for the last frame drawn.
    int lastDrawCalls() const { return canvas_ ? canvas_->lastCalls() : 0; }

    // Called after each frame of the real clock has been drawn.
    std::function<void()> afterFrame;
    // Called once when the game has asked to quit and the loop has stopped.
    std::function<void()> onQuit;

    // Handlers of the page's events (public for the C callbacks).
    void touch(int phase, int id, float cssX, float cssY);
    void mouse(int phase, float cssX, float cssY);
    void key(const char* name, bool down);
    // The browser went back a step: "back" pressed, and released a frame later.
    void historyBack();

private:
    void animationFrame();
    void fitCanvas();
    void paint();
    // A touch at a point of the page's canvas (CSS pixels), to the content
    // point under it, on the strip or not.
    void queueTouch(TouchPhase phase, int id, float cssX, float cssY);

    Runtime& runtime_;
    Clock clock_;
    std::string selector_;
    VirtualClock virtual_;
    WebFonts fonts_;
    WebImages images_;
    std::unique_ptr<WebCanvas> canvas_;
    Letterbox box_;
    double cssWidth_ = 0, cssHeight_ = 0;
    float strip_ = 0;  // the strip the page was last told of
    int width_ = 0, height_ = 0;
    double start_ = -1;
    bool mouseDown_ = false;
    int releaseBack_ = 0;  // frames to go until "back" is released
    bool running_ = false;
    bool workOverrun_ = false;
    static constexpr int kWorkWaitCapMs = 120000;
};

}  // namespace eng::web
