#include "engine/backends/sdl/window_host.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>


namespace eng::sdl {

int defaultWindowMultiple(int usableW, int usableH) {
    return wholeMultipleWithin(usableW - kWindowFrameWidth, usableH - kWindowFrameHeight);
}

WindowHost::WindowHost(Runtime& runtime, const std::string& resourceDir, const std::string& documentsDir,
                       const std::string& title, const std::string& iconFile)
    : runtime_(runtime), images_(resourceDir, documentsDir) {
    // Touch screens send finger events; the mouse copies of them would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("cannot start the video system: ") + SDL_GetError();
        return;
    }
    // Fontconfig reads its caches while SDL opens the window and its GL
    // context, which take far longer. Not before the video system starts:
    // Xlib reads the input method's compose table a character at a time,
    // and once a second thread exists every one of those reads takes the
    // stream's lock (two and a half times as slow).
    fonts_.prepare();
    // The screen less the desktop's panels and docks, else the whole screen.
    int multiple = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 || SDL_GetDisplayBounds(0, &usable) == 0)
        multiple = defaultWindowMultiple(usable.w, usable.h);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * multiple,
                               480 * multiple, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        return;
    }
    SDL_SetWindowMinimumSize(window_, 160, 240);
    if (!iconFile.empty()) setIcon(iconFile);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        error_ = std::string("cannot draw in the window: ") + SDL_GetError();
        return;
    }
    canvas_ = std::make_unique<SdlCanvas>(renderer_, fonts_, images_);
    // A downloaded picture is decoded off the event thread: a frame only
    // ever copies a decoded one into its texture.
    canvas_->setPictureDecoding(PictureDecoding::OnWorker);
    runtime_.stage().textMeasurer = &fonts_;
    runtime_.stage().assetChecker = &images_;
    // The system's browser or store opens the addresses the game opens.
    runtime_.links().setOpener([](const std::string& address) { return SDL_OpenURL(address.c_str()) == 0; });
    startTicks_ = SDL_GetTicks64();
}

// The runtime outlives the host, so its pointers into the host are cleared here. The canvas goes
// before the renderer because destroying a renderer frees its textures, which the canvas still
// holds. The null checks let a host whose construction failed be destroyed too.
WindowHost::~WindowHost() {
    runtime_.links().setOpener(nullptr);
    canvas_.reset();
    runtime_.stage().textMeasurer = nullptr;
    runtime_.stage().assetChecker = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void WindowHost::setIcon(const std::string& file) {
    SDL_Surface* icon = IMG_Load(file.c_str());
    if (!icon) {
        iconError_ = "cannot read the icon " + file + ": " + IMG_GetError();
        return;
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void WindowHost::toggleFullscreen() {
    // The desktop flag contains the plain full screen bit, so either kind of full screen counts as
    // full and is left.
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowHost::pumpEvents() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    // As the last frame was drawn: the strip changes only within a frame.
    box_ = fitContent(dw, dh, runtime_.stage().stripHeight);
    // Mouse positions come in window points, which differ from drawable
    // pixels on high-density screens.
    float px = ww > 0 ? static_cast<float>(dw) / ww : 1, py = wh > 0 ? static_cast<float>(dh) / wh : 1;
    Input& in = runtime_.input();
    // A pixel of the drawable to the content point under it, and whether it
    // lies on the strip below the content.
    auto touch = [&](TouchPhase phase, int id, float x, float y) {
        Vec2 c = box_.toContent(x, y);
        in.queueTouch(phase, id, c.x, c.y, box_.onStrip(x, y));
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: closed_ = true; break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    mouseDown_ = true;
                    touch(TouchPhase::Began, 0, e.button.x * px, e.button.y * py);
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID)
                    touch(TouchPhase::Moved, 0, e.motion.x * px, e.motion.y * py);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ && e.button.which != SDL_TOUCH_MOUSEID) {
                    mouseDown_ = false;
                    touch(TouchPhase::Ended, 0, e.button.x * px, e.button.y * py);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                         : TouchPhase::Moved;
                // Finger ids are large; keep them clear of the mouse's id 0.
                touch(ph, 1 + static_cast<int>(e.tfinger.fingerId & 0xffff), e.tfinger.x * dw, e.tfinger.y * dh);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_Keycode k = e.key.keysym.sym;
                KeyPhase ph = e.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up;
                if (k == SDLK_F11) {
                    if (ph == KeyPhase::Down && !e.key.repeat) toggleFullscreen();
                } else if (k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK) {
                    if (!e.key.repeat) in.queueKey("back", ph);
                } else if (k == SDLK_F1 || k == SDLK_MENU || k == SDLK_APPLICATION) {
                    if (!e.key.repeat) in.queueKey("menu", ph);
                }
                break;
            }
            default: break;
        }
    }
}

void WindowHost::paint() {
    // The drawable as it is now, also when no frame has run since it changed.
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    box_ = fitContent(dw, dh, runtime_.stage().stripHeight);
    canvas_->setPixelScale(box_.scale);
    canvas_->clear(kBackdropColour);
    drawLetterboxed(runtime_.stage(), *canvas_, box_, dw, dh);
}

void WindowHost::draw() {
    paint();
    SDL_RenderPresent(renderer_);
}

void WindowHost::step() {
    pumpEvents();
    // Closing only asks to quit: this frame still runs and is drawn, and the loops in run() and
    // advance() stop before the next.
    if (closed_) runtime_.requestQuit();
    runtime_.frame(static_cast<double>(SDL_GetTicks64() - startTicks_));
    draw();
}

// Lets real time pass while stepping, rather than jumping the game's clock ahead. A negative or
// zero time runs no step, and the last step may end past the asked time. A step that took 5 ms is
// followed by a sleep of 11.
void WindowHost::advance(double ms) {
    Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(std::max(0.0, ms));
    while (SDL_GetTicks64() < end && !runtime_.quitRequested()) {
        Uint64 t0 = SDL_GetTicks64();
        step();
        Uint64 spent = SDL_GetTicks64() - t0;
        if (spent < 16) SDL_Delay(static_cast<Uint32>(16 - spent));
    }
}

void WindowHost::run() {
    while (!runtime_.quitRequested()) {
        Uint64 t0 = SDL_GetTicks64();
        step();
        // Vsync paces most displays; this keeps 60 a second where it does not.
        Uint64 spent = SDL_GetTicks64() - t0;
        if (spent < 16) SDL_Delay(static_cast<Uint32>(16 - spent));
    }
}

bool WindowHost::screenshot(const std::string& path, float scale, std::string& error) {
    if (!(scale > 0 && scale <= 8)) {
        error = "scale must be above 0 and at most 8";
        return false;
    }
    int w = static_cast<int>(std::lround(320 * scale)), h = static_cast<int>(std::lround(480 * scale));
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) {
        error = std::string("cannot draw off screen: ") + SDL_GetError();
        return false;
    }
    SDL_SetRenderTarget(renderer_, target);
    canvas_->setPixelScale(scale);
    canvas_->clear(kBackdropColour);
    // A screenshot is no real-time frame: it shows the pictures still on
    // their way, waiting for them.
    canvas_->setWaitForPictures(true);
    drawAreaPicture(runtime_.stage(), *canvas_, scale);
    canvas_->setWaitForPictures(false);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    if (ok) ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) error = std::string("cannot write ") + path + ": " + SDL_GetError();
    if (s) SDL_FreeSurface(s);
    return ok;
}

}  // namespace eng::sdl
