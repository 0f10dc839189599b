#include "engine/backends/sdl/sdl_canvas.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace eng::sdl {

namespace {

SDL_BlendMode sdlBlend(BlendMode b) { return b == BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

SDL_Color sdlColor(Color c) { return SDL_Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

bool fileExists(const std::string& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

std::string hiresName(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return name + "@2x";
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

bool samePlace(const SDL_FPoint& p, const Vec2& q) { return p.x == q.x && p.y == q.y; }

// Would SDL's software renderer take these two triangles for a rectangle
// wrongly? It pairs any two in a row that share two corners; that is right
// only when they make an upright rectangle of one colour.
bool misreadAsRectangle(const SDL_Vertex* prev, const Vertex* next) {
    int same = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (samePlace(prev[a].position, next[b].pos)) {
                ++same;
                break;
            }
    if (same < 2) return false;
    SDL_Color c = prev[0].color;
    float xs[2] = {prev[0].position.x, prev[0].position.x}, ys[2] = {prev[0].position.y, prev[0].position.y};
    auto sameColour = [&](SDL_Color d) { return d.r == c.r && d.g == c.g && d.b == c.b && d.a == c.a; };
    auto cornerOk = [&](float x, float y) {
        if (x != xs[0] && x != xs[1]) {
            if (xs[0] != xs[1]) return false;
            xs[1] = x;
        }
        if (y != ys[0] && y != ys[1]) {
            if (ys[0] != ys[1]) return false;
            ys[1] = y;
        }
        return true;
    };
    for (int a = 0; a < 3; ++a)
        if (!sameColour(prev[a].color) || !cornerOk(prev[a].position.x, prev[a].position.y)) return true;
    for (int b = 0; b < 3; ++b)
        if (!sameColour(sdlColor(next[b].color)) || !cornerOk(next[b].pos.x, next[b].pos.y)) return true;
    return xs[0] == xs[1] || ys[0] == ys[1];
}

}  // namespace

// ---- ImageFiles ----

std::string ImageFiles::fileIn(Folder folder, const std::string& name) const {
    const std::string& dir = folder == Folder::Documents ? documents_ : resources_;
    if (dir.empty() || !Files::isPlainName(name)) return {};
    return dir + "/" + name;
}

std::string ImageFiles::pathFor(Folder folder, const std::string& name, float scale) const {
    std::string base = fileIn(folder, name);
    if (base.empty()) return {};
    if (folder == Folder::Resources && scale >= 2) {
        std::string hi = fileIn(folder, hiresName(name));
        if (fileExists(hi)) return hi;
    }
    return fileExists(base) ? base : std::string{};
}

void ImageFiles::checkImage(Folder folder, const std::string& name) {
    if (reported_.count({folder, name})) return;
    if (!Files::isPlainName(name))
        reportOnce(folder, name, "not a plain file name");
    else if (pathFor(folder, name, 1).empty())
        reportOnce(folder, name, "missing");
}

bool ImageFiles::imageDecodes(Folder folder, const std::string& name) {
    std::string path = pathFor(folder, name, 1);
    if (path.empty()) return false;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return false;
    bool ok = s->w > 0 && s->h > 0;
    SDL_FreeSurface(s);
    return ok;
}

void ImageFiles::reportOnce(Folder folder, const std::string& name, const std::string& what) {
    if (!reported_.insert({folder, name}).second) return;
    std::fprintf(stderr, "%s %s: %s\n", folder == Folder::Documents ? "documents image" : "image", name.c_str(),
                 what.c_str());
}

// ---- SdlCanvas ----

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, FontLibrary& fonts, ImageFiles& images)
    : renderer_(renderer), fonts_(fonts), images_(images) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlCanvas::~SdlCanvas() {
    for (auto* loaded : {&imagesLoaded_, &documentsLoaded_})
        for (auto& [k, l] : *loaded)
            if (l.tex) SDL_DestroyTexture(l.tex);
    for (auto& [k, t] : texts_)
        if (t.tex) SDL_DestroyTexture(t.tex);
}

void SdlCanvas::clear(Color c) {
    pending_.clear();
    SDL_SetRenderDrawColor(renderer_, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
    SDL_RenderClear(renderer_);
}

void SdlCanvas::fill(const std::vector<Vertex>& tris, BlendMode blend) {
    if (blend != pendingBlend_) flushFills();
    pendingBlend_ = blend;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        // SDL's software renderer takes two triangles in a row that share two
        // corners for a rectangle, and fills their bounding box when they are
        // not one (a fan around a centre, say). A zero-sized triangle far off
        // screen between them keeps it from pairing them.
        if (software_ && pending_.size() >= 3 && misreadAsRectangle(&pending_[pending_.size() - 3], &tris[i])) {
            SDL_Vertex off{{-1e6f, -1e6f}, {0, 0, 0, 0}, {0, 0}};
            pending_.insert(pending_.end(), {off, off, off});
        }
        for (size_t k = 0; k < 3; ++k)
            pending_.push_back(SDL_Vertex{{tris[i + k].pos.x, tris[i + k].pos.y}, sdlColor(tris[i + k].color), {0, 0}});
    }
}

void SdlCanvas::flushFills() {
    if (pending_.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(pendingBlend_));
    SDL_RenderGeometry(renderer_, nullptr, pending_.data(), static_cast<int>(pending_.size()), nullptr, 0);
    pending_.clear();
}

SdlCanvas::Loaded SdlCanvas::load(const std::string& path, Folder folder, const std::string& file) {
    Loaded l;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        images_.reportOnce(folder, file, std::string("cannot be decoded: ") + IMG_GetError());
        return l;
    }
    l.tex = SDL_CreateTextureFromSurface(renderer_, s);
    if (l.tex) {
        l.w = s->w;
        l.h = s->h;
        // The software renderer turns images pixel by pixel; smoothing
        // there costs four times as much, and edges are not smoothed anyway.
        SDL_SetTextureScaleMode(l.tex, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    } else {
        images_.reportOnce(folder, file, std::string("cannot be shown: ") + SDL_GetError());
    }
    SDL_FreeSurface(s);
    return l;
}

const SdlCanvas::Loaded* SdlCanvas::imageTexture(Folder folder, const std::string& file) {
    if (folder == Folder::Documents) return documentsTexture(file);
    std::string path = images_.pathFor(Folder::Resources, file, scale_);
    if (path.empty()) {
        images_.checkImage(Folder::Resources, file);
        return nullptr;
    }
    auto it = imagesLoaded_.find(path);
    if (it == imagesLoaded_.end()) it = imagesLoaded_.emplace(path, load(path, folder, file)).first;
    return &it->second;
}

bool SdlCanvas::stampOf(const std::string& path, FileStamp& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.inode = static_cast<uint64_t>(st.st_ino);
    out.size = static_cast<int64_t>(st.st_size);
    out.mtimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
    out.mtimeNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return true;
}

const SdlCanvas::Loaded* SdlCanvas::documentsTexture(const std::string& file) {
    std::string path = images_.fileIn(Folder::Documents, file);
    if (path.empty()) {
        images_.checkImage(Folder::Documents, file);
        return nullptr;
    }
    // The file is looked at before it is read: a download that replaces it
    // while it is read changes what it looks like, so it is read again.
    FileStamp stamp;
    bool there = stampOf(path, stamp);
    auto it = documentsLoaded_.find(path);
    if (it != documentsLoaded_.end() && (!there || it->second.stamp != stamp)) {
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        documentsLoaded_.erase(it);
        it = documentsLoaded_.end();
    }
    if (!there) {
        images_.reportOnce(Folder::Documents, file, "missing");
        return nullptr;
    }
    if (it == documentsLoaded_.end()) {
        Loaded l = load(path, Folder::Documents, file);
        l.stamp = stamp;
        it = documentsLoaded_.emplace(path, l).first;
    }
    return &it->second;
}

void SdlCanvas::drawTexture(SDL_Texture* tex, int tw, int th, const Quad& q, Color tint, BlendMode blend) {
    flushFills();
    SDL_SetTextureBlendMode(tex, sdlBlend(blend));
    Vec2 u{q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y};
    Vec2 v{q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y};
    float lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
    if (lu < 1e-4f || lv < 1e-4f) return;
    float dot = (u.x * v.x + u.y * v.y) / (lu * lv);
    if (std::fabs(dot) < 1e-3f) {
        // A rectangle, maybe turned or mirrored: the renderer's own copy is
        // the fastest path on every backend.
        float cross = u.x * v.y - u.y * v.x;
        double angle = std::atan2(u.y, u.x) * 180.0 / M_PI;
        SDL_RendererFlip flip = cross < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        Vec2 c{(q.p[0].x + q.p[2].x) / 2, (q.p[0].y + q.p[2].y) / 2};
        SDL_FRect dst{c.x - lu / 2, c.y - lv / 2, lu, lv};
        SDL_SetTextureColorMod(tex, channel(tint.r), channel(tint.g), channel(tint.b));
        SDL_SetTextureAlphaMod(tex, channel(tint.a));
        SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, angle, nullptr, flip);
        return;
    }
    // Sheared by unevenly scaled, turned parents: two textured triangles.
    // Geometry ignores the texture's colour modulation, so the tint rides on
    // the vertices.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_Color col = sdlColor(tint);
    SDL_Vertex vs[4] = {{{q.p[0].x, q.p[0].y}, col, {0, 0}},
                        {{q.p[1].x, q.p[1].y}, col, {1, 0}},
                        {{q.p[2].x, q.p[2].y}, col, {1, 1}},
                        {{q.p[3].x, q.p[3].y}, col, {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    (void)tw;
    (void)th;
    SDL_RenderGeometry(renderer_, tex, vs, 4, idx, 6);
}

void SdlCanvas::image(Folder folder, const std::string& file, const Quad& q, Color tint, BlendMode blend) {
    const Loaded* l = imageTexture(folder, file);
    if (l && l->tex) drawTexture(l->tex, l->w, l->h, q, tint, blend);
}

Vec2 SdlCanvas::textPixels(const std::string& text, const TextStyle& style) {
    return fonts_.layoutPixels(text, style, scale_);
}

void SdlCanvas::text(const std::string& text, const TextStyle& st, const Quad& q, Color color, BlendMode blend) {
    int px = FontLibrary::pixelSize(st.size, scale_);
    std::string key = st.font + '\x1f' + std::to_string(px) + '\x1f' +
                      std::to_string(st.boxWidth > 0 ? std::lround(st.boxWidth * scale_) : 0) + '\x1f' +
                      std::to_string(static_cast<int>(st.align)) + '\x1f' + text;
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextTexture t;
        if (SDL_Surface* s = fonts_.render(text, st, scale_)) {
            t.tex = SDL_CreateTextureFromSurface(renderer_, s);
            SDL_FreeSurface(s);
        }
        it = texts_.emplace(key, t).first;
    }
    it->second.lastUsed = frame_;
    if (!it->second.tex) return;
    int w = 0, h = 0;
    SDL_QueryTexture(it->second.tex, nullptr, nullptr, &w, &h);
    drawTexture(it->second.tex, w, h, q, color, blend);
}

void SdlCanvas::finish() {
    flushFills();
    ++frame_;
    // Texts not drawn for a few seconds (a score that has moved on) are dropped.
    if (frame_ % 60 == 0) {
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (frame_ - it->second.lastUsed > 180) {
                if (it->second.tex) SDL_DestroyTexture(it->second.tex);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace eng::sdl
