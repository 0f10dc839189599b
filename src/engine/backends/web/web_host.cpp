#include "engine/backends/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The page's side (web_library.js): where the content lies in the canvas,
// in CSS pixels, told whenever that changes.
extern "C" void fq_web_fitted(float x, float y, float width, float height);

namespace eng::web {

namespace {

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* host = static_cast<WebHost*>(user);
    int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART ? 0
                : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? 1
                : type == EMSCRIPTEN_EVENT_TOUCHEND  ? 2
                                                     : 3;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        host->touch(phase, static_cast<int>(t.identifier), static_cast<float>(t.targetX),
                    static_cast<float>(t.targetY));
    }
    // Held from the browser: no scrolling, zooming, long-press menu or the
    // mouse events it would make up from the touch.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    if (e->button != 0) return EM_FALSE;
    int phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? 0 : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? 1 : 2;
    static_cast<WebHost*>(user)->mouse(phase, static_cast<float>(e->targetX), static_cast<float>(e->targetY));
    return EM_TRUE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    const char* name = nullptr;
    if (!std::strcmp(e->key, "Escape") || !std::strcmp(e->key, "Backspace") || !std::strcmp(e->key, "GoBack"))
        name = "back";
    else if (!std::strcmp(e->key, "F1") || !std::strcmp(e->key, "ContextMenu"))
        name = "menu";
    if (!name) return EM_FALSE;
    if (!e->repeat) static_cast<WebHost*>(user)->key(name, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;
}

void loopCallback(void* user) { static_cast<WebHost*>(user)->step(); }

// The host on the real clock, for the page's history steps.
WebHost* gPageHost = nullptr;

// Touches and the mouse on the canvas, keys on the window, all to `host`;
// with no host, they are taken away again.
void listen(const char* canvas, WebHost* host) {
    auto touch = host ? onTouch : nullptr;
    auto mouse = host ? onMouse : nullptr;
    auto key = host ? onKey : nullptr;
    emscripten_set_touchstart_callback(canvas, host, EM_TRUE, touch);
    emscripten_set_touchmove_callback(canvas, host, EM_TRUE, touch);
    emscripten_set_touchend_callback(canvas, host, EM_TRUE, touch);
    emscripten_set_touchcancel_callback(canvas, host, EM_TRUE, touch);
    emscripten_set_mousedown_callback(canvas, host, EM_TRUE, mouse);
    emscripten_set_mousemove_callback(canvas, host, EM_TRUE, mouse);
    emscripten_set_mouseup_callback(canvas, host, EM_TRUE, mouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, host, EM_TRUE, key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, host, EM_TRUE, key);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void fq_web_history_back() {
    if (gPageHost) gPageHost->historyBack();
}

WebHost::WebHost(Runtime& runtime, Clock clock, const std::string& documentsDir, const std::string& canvas)
    : runtime_(runtime), clock_(clock), selector_(canvas), images_(documentsDir) {
    runtime_.stage().textMeasurer = &fonts_;
    runtime_.stage().assetChecker = &images_;
    if (clock_ == Clock::Virtual) return;
    canvas_ = std::make_unique<WebCanvas>(fonts_, images_);
    if (clock_ == Clock::Stepped) return;
    gPageHost = this;
    const char* s = selector_.c_str();
    listen(s, this);
    // The page opens addresses (those Links lets through: web and store
    // pages) in a new tab that has no hold on this one. A tab opened with
    // "noopener" is never handed back, so only a throw (a browser refusing
    // the address) counts as not opened; a blocked pop-up cannot be told.
    runtime_.links().setOpener([](const std::string& address) {
        return EM_ASM_INT({
            try { window.open(UTF8ToString($0), "_blank", "noopener"); return 1; } catch (e) { return 0; }
        }, address.c_str()) != 0;
    });
}

WebHost::~WebHost() {
    if (running_) emscripten_cancel_main_loop();
    if (clock_ == Clock::Real) {
        const char* s = selector_.c_str();
        listen(s, nullptr);
        runtime_.links().setOpener(nullptr);
        if (gPageHost == this) gPageHost = nullptr;
    }
    canvas_.reset();
    runtime_.stage().textMeasurer = nullptr;
    runtime_.stage().assetChecker = nullptr;
}

void WebHost::fitCanvas() {
    double cw = 0, ch = 0;
    emscripten_get_element_css_size(selector_.c_str(), &cw, &ch);
    double ratio = emscripten_get_device_pixel_ratio();
    if (!(ratio > 0)) ratio = 1;
    int w = std::max(1, static_cast<int>(std::lround(cw * ratio)));
    int h = std::max(1, static_cast<int>(std::lround(ch * ratio)));
    bool moved = cw != cssWidth_ || ch != cssHeight_ || w != width_ || h != height_;
    cssWidth_ = cw;
    cssHeight_ = ch;
    if (w != width_ || h != height_) {
        emscripten_set_canvas_element_size(selector_.c_str(), w, h);
        width_ = w;
        height_ = h;
    }
    // As the frame before left the strip; touches until the next frame land
    // where this one draws.
    box_ = fitContent(width_, height_, runtime_.stage().stripHeight);
    moved = moved || box_.strip != strip_;
    strip_ = box_.strip;
    if (moved && cw > 0 && ch > 0) {
        float perCss = static_cast<float>(width_ / cw);
        fq_web_fitted(box_.offsetX / perCss, box_.offsetY / perCss, 320 * box_.scale / perCss,
                      480 * box_.scale / perCss);
    }
}

void WebHost::queueTouch(TouchPhase phase, int id, float cssX, float cssY) {
    float px = cssWidth_ > 0 ? static_cast<float>(width_ / cssWidth_) : 1;
    float py = cssHeight_ > 0 ? static_cast<float>(height_ / cssHeight_) : 1;
    Vec2 c = box_.toContent(cssX * px, cssY * py);
    runtime_.input().queueTouch(phase, id, c.x, c.y, box_.onStrip(cssX * px, cssY * py));
}

void WebHost::touch(int phase, int id, float cssX, float cssY) {
    TouchPhase ph = phase == 0 ? TouchPhase::Began
                    : phase == 1 ? TouchPhase::Moved
                    : phase == 2 ? TouchPhase::Ended
                                 : TouchPhase::Cancelled;
    // Finger ids stay clear of the mouse's id 0.
    queueTouch(ph, 1 + (id & 0xffff), cssX, cssY);
}

void WebHost::mouse(int phase, float cssX, float cssY) {
    if (phase == 0) mouseDown_ = true;
    else if (!mouseDown_) return;
    if (phase == 2) mouseDown_ = false;
    queueTouch(phase == 0 ? TouchPhase::Began : phase == 1 ? TouchPhase::Moved : TouchPhase::Ended, 0, cssX, cssY);
}

void WebHost::key(const char* name, bool down) { runtime_.input().queueKey(name, down ? KeyPhase::Down : KeyPhase::Up); }

void WebHost::historyBack() {
    if (releaseBack_ > 0) return;  // the last one is still held
    runtime_.input().queueKey("back", KeyPhase::Down);
    releaseBack_ = 2;
}

void WebHost::step() {
    if (clock_ != Clock::Real) {
        // As the headless host: work started in the frame before has its
        // outcome delivered in this one, however long the network takes in
        // real time (the page sleeps meanwhile, its fetches going on), the
        // cap only keeping a lost one from stopping the run.
        if (!runtime_.waitForWork(kWorkWaitCapMs) && !workOverrun_) {
            workOverrun_ = true;
            std::fprintf(stderr, "network work still under way after %d s; the run goes on without it\n",
                         kWorkWaitCapMs / 1000);
        }
        virtual_.ranFrame();
        runtime_.frame(virtual_.now());
        return;
    }
    animationFrame();
}

void WebHost::animationFrame() {
    if (runtime_.quitRequested()) {
        if (running_) emscripten_cancel_main_loop();
        running_ = false;
        if (onQuit) onQuit();
        return;
    }
    double now = emscripten_get_now();
    if (start_ < 0) start_ = now;
    fitCanvas();
    // Down in one frame, up in the next, as a key is.
    if (releaseBack_ > 0 && --releaseBack_ == 0) runtime_.input().queueKey("back", KeyPhase::Up);
    runtime_.frame(now - start_);
    // While the browser has taken the drawing context away the game plays
    // on and draws nothing; the frame after it is given back draws whole.
    if (WebCanvas::drawable()) paint();
    if (afterFrame) afterFrame();
}

void WebHost::paint() {
    canvas_->begin(width_, height_);
    canvas_->setPixelScale(box_.scale);
    canvas_->clear(kBackdropColour);
    // The walk sends what is queued and closes the frame (Canvas::finish).
    drawLetterboxed(runtime_.stage(), *canvas_, box_, width_, height_);
}

void WebHost::draw() {
    if (clock_ != Clock::Stepped) return;
    fitCanvas();
    paint();
}

void WebHost::advance(double ms) {
    if (clock_ != Clock::Real) {
        for (int64_t due = virtual_.request(ms); due > 0 && !runtime_.quitRequested(); --due) step();
    }
    // On the real clock the browser runs the frames; a page cannot wait.
}

void WebHost::run() {
    if (clock_ != Clock::Real) {
        // Without a script the page plays on the real clock; a virtual run
        // without one has nothing to wait for, and a stepped one is stepped
        // by its benchmark.
        return;
    }
    running_ = true;
    emscripten_set_main_loop_arg(loopCallback, this, 0, EM_FALSE);
}

bool WebHost::screenshot(const std::string&, float, std::string& error) {
    error = "the page takes no screenshots";
    return false;
}

}  // namespace eng::web
