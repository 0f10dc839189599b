#include "engine/backends/sdl/sdl_canvas.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng::sdl {

namespace {

SDL_BlendMode sdlBlend(BlendMode b) { return b == BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

SDL_Color sdlColor(Color c) { return SDL_Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

bool fileExists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string hiresName(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return name + "@2x";
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

bool samePlace(const SDL_FPoint& p, const Vec2& q) { return p.x == q.x && p.y == q.y; }
bool samePlace(const SDL_FPoint& p, const SDL_FPoint& q) { return p.x == q.x && p.y == q.y; }

// Do two triangles share two corners? SDL's software renderer may take such
// a pair for a rectangle (see misreadAsRectangle).
bool shareTwoCorners(const SDL_FPoint* a[3], const SDL_FPoint* b[3]) {
    int same = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (samePlace(*a[i], *b[j])) {
                ++same;
                break;
            }
    return same >= 2;
}

// Nothing of it reaches the target: far off, transparent and of no size.
constexpr SDL_Vertex kOffTarget{{-1e6f, -1e6f}, {0, 0, 0, 0}, {0, 0}};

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

ImageFiles::ImageFiles(std::string resourceDir, std::string documentsDir)
    : resources_(std::move(resourceDir)),
      documents_(std::move(documentsDir)),
      handOff_(std::make_shared<PictureHandOff>()) {
    if (!documents_.empty()) downloads_ = Files::downloadsDirOf(documents_);
}

std::string ImageFiles::fileIn(Folder folder, const std::string& name) const {
    const std::string& dir = folder == Folder::Documents   ? documents_
                             : folder == Folder::Downloads ? downloads_
                                                           : resources_;
    if (dir.empty() || !Files::isPlainName(name)) return {};
    return dir + "/" + name;
}

std::string ImageFiles::pathFor(Folder folder, const std::string& name, float scale) const {
    std::string base = fileIn(folder, name);
    if (base.empty()) return {};
    if (folder == Folder::Resources && scale >= 2) {
        std::string hi = fileIn(folder, hiresName(name));
        ++looks_;
        if (fileExists(hi)) return hi;
    }
    ++looks_;
    return fileExists(base) ? base : std::string{};
}

bool ImageFiles::stampOf(const std::string& path, FileStamp& out) const {
    ++looks_;
    return stampOfFile(path, out);
}

SDL_Surface* ImageFiles::decode(const std::string& path, std::string& why) const {
    ++looks_;
    return decodeFile(path, why);
}

SDL_Surface* ImageFiles::decodeFile(const std::string& path, std::string& why) {
    return decodePictureFile(path, why);
}

namespace {

// The whole check of a picture file: "" when it shows. A picture that
// shows is left in the hand-off, when there is one, for whatever canvas
// draws the file next.
std::string pictureProblem(const std::string& path, PictureHandOff* handOff) {
    FileStamp stamp;
    bool stamped = handOff && stampOfFile(path, stamp);
    std::string why;
    SDL_Surface* s = ImageFiles::decodeFile(path, why);
    if (!s) return why.empty() ? "it does not decode" : why;
    bool shown = s->w > 0 && s->h > 0;
    // Kept only when the file is still the one stamped before the decode.
    FileStamp after;
    if (shown && stamped && stampOfFile(path, after) && after == stamp)
        handOff->keep(path, stamp, s);
    else
        SDL_FreeSurface(s);
    return shown ? "" : "it decodes to nothing";
}

}  // namespace

PreparedPicture ImageFiles::prepare(const PictureJob& job) const {
    ++looks_;
    return preparePicture(job, handOff_.get());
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
    ++looks_;
    return pictureProblem(path, nullptr).empty();
}

AssetChecker::PictureCheck ImageFiles::pictureCheck() {
    // The image library's decoders start here, on the caller's thread, so
    // that a worker's check finds them started and only reads that they are.
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_WEBP);
    return [handOff = handOff_](const std::string& path) { return pictureProblem(path, handOff.get()); };
}

void ImageFiles::reportOnce(Folder folder, const std::string& name, const std::string& what) {
    if (!reported_.insert({folder, name}).second) return;
    const char* kind = folder == Folder::Documents   ? "documents image"
                       : folder == Folder::Downloads ? "downloaded image"
                                                     : "image";
    std::fprintf(stderr, "%s %s: %s\n", kind, name.c_str(), what.c_str());
}

// ---- SdlCanvas ----

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, FontLibrary& fonts, ImageFiles& images)
    : renderer_(renderer), fonts_(fonts), images_(images) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        textureFormats_.assign(info.texture_formats, info.texture_formats + info.num_texture_formats);
    }
    // How far beyond its box a piece's pixels may lie, each way: boxes
    // widened by it that do not overlap share no pixel. A GPU colours the
    // pixels whose centres lie inside a triangle, so the reach only absorbs
    // rounding. The software renderer copies upright pictures and fills
    // upright boxes to whole pixels (up to a pixel before the box's start)
    // and places triangle corners to half a pixel; its turned copies land
    // within a pixel or two of their box. A picture covering the whole
    // target hides what is under it when it is larger by coverMargin_.
    reach_ = software_ ? 0.5f : 1.0f / 32;
    copyReach_ = 2.0f;
    coverMargin_ = software_ ? 2.0f : 0.5f;
}

SdlCanvas::~SdlCanvas() {
    // The worker first: a picture it is decoding is let finish and dropped.
    worker_.reset();
    for (DocumentImage* d : filling_) SDL_FreeSurface(d->filling);
    for (auto& [k, l] : loaded_)
        if (l.tex) SDL_DestroyTexture(l.tex);
    for (auto& known : documents_)
        for (auto& [k, d] : known)
            if (d.loaded.tex) SDL_DestroyTexture(d.loaded.tex);
    for (auto& [k, t] : texts_)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
}

void SdlCanvas::setBatching(bool on) {
    if (on == batching_) return;
    if (batching_) {
        drawBatches();
        resetBatches();
        applyClip(clipped_, clip_);
    } else {
        flushFills();
    }
    batching_ = on;
}

void SdlCanvas::clear(Color c) {
    // Between frames: what the worker has made since the last one takes
    // its place, and a few rows of pictures go into their textures.
    receivePictures();
    fillTextures(kFillBytesPerFrame);
    pending_.clear();
    resetBatches();
    outlined_ = 0;
    // The renderer's cut as it is (a new target has its own): none.
    clipped_ = rendererClipped_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Rect vp{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer_, &vp);
    targetW_ = static_cast<float>(vp.w);
    targetH_ = static_cast<float>(vp.h);
    SDL_SetRenderDrawColor(renderer_, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
    SDL_RenderClear(renderer_);
}

// ---- images and their names ----

SdlCanvas::Loaded SdlCanvas::load(const std::string& path, Folder folder, const std::string& file) {
    PictureJob job;
    job.path = path;
    // The software renderer draws pictures as they have always been drawn;
    // the accelerated ones draw only where a picture shows.
    job.outline = !software_;
    PreparedPicture p = images_.prepare(job);
    return upload(p, folder, file);
}

namespace {

// What the worker found of a picture's pixels, kept with its texture.
template <class Loaded>
void keepShape(Loaded& l, PreparedPicture& p) {
    l.w = p.w;
    l.h = p.h;
    l.opaque = p.opaque;
    l.blank = p.blank;
    l.outline = std::move(p.outline);
    l.cut = std::move(p.cut);
}

}  // namespace

SdlCanvas::Loaded SdlCanvas::upload(PreparedPicture& p, Folder folder, const std::string& file) {
    Loaded l;
    if (!p.surface) {
        images_.reportOnce(folder, file, "cannot be decoded: " + p.why);
        return l;
    }
    l.tex = SDL_CreateTextureFromSurface(renderer_, p.surface);
    if (l.tex) {
        keepShape(l, p);
        // The software renderer turns images pixel by pixel; smoothing
        // there costs four times as much, and edges are not smoothed anyway.
        SDL_SetTextureScaleMode(l.tex, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    } else {
        images_.reportOnce(folder, file, std::string("cannot be shown: ") + SDL_GetError());
    }
    SDL_FreeSurface(std::exchange(p.surface, nullptr));
    return l;
}

const SdlCanvas::Loaded* SdlCanvas::imageTexture(Folder folder, const std::string& file) {
    if (folder != Folder::Resources) return documentsTexture(folder, file);
    bool hires = scale_ >= 2;
    auto& names = resources_[hires ? 1 : 0];
    auto it = names.find(file);
    if (it != names.end()) return it->second;
    return resolveResource(file, hires);
}

const SdlCanvas::Loaded* SdlCanvas::resolveResource(const std::string& file, bool hires) {
    const Loaded* found = nullptr;
    std::string path = images_.pathFor(Folder::Resources, file, hires ? 2.0f : 1.0f);
    if (path.empty()) {
        images_.checkImage(Folder::Resources, file);
    } else {
        auto it = loaded_.find(path);
        if (it == loaded_.end()) it = loaded_.emplace(path, load(path, Folder::Resources, file)).first;
        if (it->second.tex) found = &it->second;
    }
    resources_[hires ? 1 : 0].emplace(file, found);
    return found;
}

const SdlCanvas::Loaded* SdlCanvas::documentsTexture(Folder folder, const std::string& file) {
    auto& known = documents_[folder == Folder::Downloads ? 1 : 0];
    auto it = known.find(file);
    if (it == known.end()) it = known.emplace(file, DocumentImage{}).first;
    DocumentImage& d = it->second;
    if (!d.plainName) return nullptr;
    const Loaded* l = lookAtDocument(folder, file, d);
    // A wait that found the file replaced while it was read looks again,
    // a few times at most.
    for (int again = 0; again < 3 && waitForPictures_ && d.lookAgain; ++again) l = lookAtDocument(folder, file, d);
    return l;
}

const SdlCanvas::Loaded* SdlCanvas::lookAtDocument(Folder folder, const std::string& file, DocumentImage& d) {
    uint64_t generation = Files::documentsGeneration();
    if (d.looked && d.generation == generation && !d.lookAgain) return shown(d, folder, file);
    // The first draw of the name, or the folder has changed since the last
    // look. The count is taken before the file is looked at: a download
    // that lands while it is read moves it, and the file is looked at again.
    d.looked = true;
    d.generation = generation;
    d.lookAgain = false;
    std::string path = images_.fileIn(folder, file);
    if (path.empty()) {
        d.plainName = false;
        images_.checkImage(folder, file);
        return nullptr;
    }
    ImageFiles::FileStamp stamp;
    bool there = images_.stampOf(path, stamp);
    // Pieces of this frame may still hold the old texture.
    if (d.read && (!there || d.stamp != stamp)) forget(d);
    if (!there) {
        dropJob(d);
        images_.reportOnce(folder, file, "missing");
        return nullptr;
    }
    if (d.read) return shown(d, folder, file);
    PictureJob job;
    job.path = path;
    job.sameFile = true;
    job.stamp = stamp;
    job.outline = !software_;
    if (decoding_ == PictureDecoding::InPlace && !d.job) {
        PreparedPicture p = images_.prepare(job);
        if (p.changed) {
            d.lookAgain = true;
            return nullptr;
        }
        d.loaded = upload(p, folder, file);
        d.stamp = stamp;
        d.read = true;
    } else if (!d.job || d.jobStamp != stamp) {
        // A job for the file as it was before is of no use now.
        dropJob(d);
        job.textureFormats = textureFormats_;
        job.mostSide = kMostTextureSide;
        d.job = worker().start(std::move(job));
        d.jobStamp = stamp;
        jobs_[d.job] = {folder == Folder::Downloads ? 1 : 0, file};
    }
    return shown(d, folder, file);
}

const SdlCanvas::Loaded* SdlCanvas::shown(DocumentImage& d, Folder folder, const std::string& file) {
    if (waitForPictures_) {
        if (d.job) {
            uint64_t id = d.job;
            PreparedPicture p = worker_->wait(id);
            jobs_.erase(id);
            d.job = 0;
            if (p.changed)
                d.lookAgain = true;
            else
                install(d, std::move(p), folder, file, true);
        }
        if (d.filling) {
            // The rest of its rows, now.
            auto at = std::find(filling_.begin(), filling_.end(), &d);
            if (at != filling_.end()) std::rotate(filling_.begin(), at, at + 1);
            fillTextures(static_cast<size_t>(d.filling->pitch) * static_cast<size_t>(d.filling->h));
        }
    }
    return d.read && d.loaded.tex && !d.filling ? &d.loaded : nullptr;
}

PictureWorker& SdlCanvas::worker() {
    if (!worker_) worker_ = std::make_unique<PictureWorker>(images_.handOff());
    return *worker_;
}

void SdlCanvas::dropJob(DocumentImage& d) {
    if (!d.job) return;
    worker_->drop(d.job);
    jobs_.erase(d.job);
    d.job = 0;
}

void SdlCanvas::forget(DocumentImage& d) {
    if (d.loaded.tex) retired_.push_back(d.loaded.tex);
    if (d.filling) {
        SDL_FreeSurface(d.filling);
        d.filling = nullptr;
        std::erase(filling_, &d);
    }
    d.loaded = Loaded{};
    d.read = false;
}

void SdlCanvas::install(DocumentImage& d, PreparedPicture p, Folder folder, const std::string& file, bool atOnce) {
    forget(d);
    d.read = true;
    d.stamp = p.stamp;
    if (!p.surface || !p.asTexture) {
        // Nothing to show, or a surface of a kind SDL changes itself.
        d.loaded = upload(p, folder, file);
        return;
    }
    SDL_Surface* s = p.surface;
    Loaded& l = d.loaded;
    l.tex = SDL_CreateTexture(renderer_, s->format->format, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
    if (!l.tex) {
        images_.reportOnce(folder, file, std::string("cannot be shown: ") + SDL_GetError());
        return;
    }
    SDL_SetTextureScaleMode(l.tex, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    keepShape(l, p);
    d.filling = std::exchange(p.surface, nullptr);
    d.filledRows = 0;
    filling_.push_back(&d);
    if (atOnce) {
        std::rotate(filling_.begin(), filling_.end() - 1, filling_.end());
        fillTextures(static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h));
    }
}

void SdlCanvas::receivePictures() {
    if (!worker_) return;
    for (auto& [id, p] : worker_->takeFinished()) {
        auto job = jobs_.find(id);
        if (job == jobs_.end()) continue;  // no longer wanted
        auto [index, file] = std::move(job->second);
        jobs_.erase(job);
        auto it = documents_[index].find(file);
        if (it == documents_[index].end() || it->second.job != id) continue;
        DocumentImage& d = it->second;
        d.job = 0;
        if (p.changed) {
            d.lookAgain = true;
            continue;
        }
        install(d, std::move(p), index == 1 ? Folder::Downloads : Folder::Documents, file, false);
    }
}

void SdlCanvas::fillTextures(size_t budget) {
    while (!filling_.empty() && budget > 0) {
        DocumentImage& d = *filling_.front();
        SDL_Surface* s = d.filling;
        size_t rowBytes = static_cast<size_t>(s->pitch);
        int rows = static_cast<int>(std::min<size_t>(static_cast<size_t>(s->h - d.filledRows),
                                                     std::max<size_t>(1, budget / std::max<size_t>(1, rowBytes))));
        SDL_Rect r{0, d.filledRows, s->w, rows};
        bool locked = !SDL_MUSTLOCK(s) || SDL_LockSurface(s) == 0;
        bool filled = locked && SDL_UpdateTexture(d.loaded.tex, &r,
                                                  static_cast<const Uint8*>(s->pixels) +
                                                      static_cast<size_t>(d.filledRows) * rowBytes,
                                                  s->pitch) == 0;
        if (locked && SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        budget -= std::min(budget, static_cast<size_t>(rows) * rowBytes);
        d.filledRows += rows;
        if (filled && d.filledRows < s->h) continue;
        if (!filled) {
            SDL_DestroyTexture(d.loaded.tex);
            d.loaded = Loaded{};
        }
        SDL_FreeSurface(s);
        d.filling = nullptr;
        filling_.erase(filling_.begin());
    }
}

// ---- one piece at a time ----

void SdlCanvas::flushFills() {
    if (pending_.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(pendingBlend_));
    SDL_RenderGeometry(renderer_, nullptr, pending_.data(), static_cast<int>(pending_.size()), nullptr, 0);
    ++calls_;
    pending_.clear();
}

void SdlCanvas::drawTexture(SDL_Texture* tex, const Quad& q, Color tint, BlendMode blend) {
    flushFills();
    SDL_SetTextureBlendMode(tex, sdlBlend(blend));
    Vec2 u{q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y};
    Vec2 v{q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y};
    float lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
    if (lu < 1e-4f || lv < 1e-4f) return;
    float dot = (u.x * v.x + u.y * v.y) / (lu * lv);
    if (std::fabs(dot) < 1e-3f) {
        // A rectangle, maybe turned or mirrored: the renderer's own copy.
        copyTexture(tex, q, tint);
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
    SDL_RenderGeometry(renderer_, tex, vs, 4, idx, 6);
    ++calls_;
}

namespace {

// A rectangular quad as the renderer's copy takes it: a box turned about
// its centre, mirrored top to bottom when the quad is.
struct CopyPlace {
    SDL_FRect dst;
    double angle;
    SDL_RendererFlip flip;
};

CopyPlace copyPlaceOf(const Quad& q) {
    Vec2 u{q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y};
    Vec2 v{q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y};
    float lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
    float cross = u.x * v.y - u.y * v.x;
    Vec2 c{(q.p[0].x + q.p[2].x) / 2, (q.p[0].y + q.p[2].y) / 2};
    return {{c.x - lu / 2, c.y - lv / 2, lu, lv}, std::atan2(u.y, u.x) * 180.0 / M_PI,
            cross < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE};
}

// The corners and texture places SDL gives that copy when it draws it as
// triangles (as its accelerated renderers do), reckoned the same way step
// for step, so that a picture sent as triangles lands on the very same
// points as its copy would.
void copyCorners(const CopyPlace& place, SDL_Color col, SDL_Vertex out[4]) {
    const SDL_FRect& d = place.dst;
    const float radians = static_cast<float>((M_PI * place.angle) / 180.0);
    const float s = std::sin(radians), c = std::cos(radians);
    const float centerx = d.w / 2 + d.x, centery = d.h / 2 + d.y;
    const float minx = d.x, maxx = d.x + d.w;
    float miny = d.y, maxy = d.y + d.h;
    if (place.flip & SDL_FLIP_VERTICAL) std::swap(miny, maxy);
    const float sMinx = s * (minx - centerx), sMiny = s * (miny - centery);
    const float sMaxx = s * (maxx - centerx), sMaxy = s * (maxy - centery);
    const float cMinx = c * (minx - centerx), cMiny = c * (miny - centery);
    const float cMaxx = c * (maxx - centerx), cMaxy = c * (maxy - centery);
    out[0] = {{(cMinx - sMiny) + centerx, (sMinx + cMiny) + centery}, col, {0, 0}};
    out[1] = {{(cMaxx - sMiny) + centerx, (sMaxx + cMiny) + centery}, col, {1, 0}};
    out[2] = {{(cMaxx - sMaxy) + centerx, (sMaxx + cMaxy) + centery}, col, {1, 1}};
    out[3] = {{(cMinx - sMaxy) + centerx, (sMinx + cMaxy) + centery}, col, {0, 1}};
}

}  // namespace

// A rectangular quad through the renderer's copy; the texture's blend is set.
void SdlCanvas::copyTexture(SDL_Texture* tex, const Quad& q, Color tint) {
    CopyPlace place = copyPlaceOf(q);
    SDL_SetTextureColorMod(tex, channel(tint.r), channel(tint.g), channel(tint.b));
    SDL_SetTextureAlphaMod(tex, channel(tint.a));
    SDL_RenderCopyExF(renderer_, tex, nullptr, &place.dst, place.angle, nullptr, place.flip);
    ++calls_;
}

// ---- batches ----

bool SdlCanvas::overlaps(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

SdlCanvas::Box SdlCanvas::boxOf(const Vec2* p, size_t n, float reach) const {
    Box b{p[0].x, p[0].y, p[0].x, p[0].y};
    for (size_t i = 1; i < n; ++i) {
        b.x0 = std::min(b.x0, p[i].x);
        b.y0 = std::min(b.y0, p[i].y);
        b.x1 = std::max(b.x1, p[i].x);
        b.y1 = std::max(b.y1, p[i].y);
    }
    return {b.x0 - reach, b.y0 - reach, b.x1 + reach, b.y1 + reach};
}

bool SdlCanvas::outside(const Box& b) const {
    if (clipped_ && (clip_.w <= 0 || clip_.h <= 0 ||
                     !overlaps(b, Box{float(clip_.x), float(clip_.y), float(clip_.x + clip_.w), float(clip_.y + clip_.h)})))
        return true;
    if (targetW_ <= 0 || targetH_ <= 0) return false;  // a frame not cleared: the target is not known
    return !overlaps(b, Box{0, 0, targetW_, targetH_});
}

bool SdlCanvas::covers(const Quad& q) const {
    // A cut piece hides only what lies within its cut.
    if (clipped_ || targetW_ <= 0 || targetH_ <= 0) return false;
    // Every corner of the target (widened by the margin) inside the quad,
    // which is convex: on one side of each of its edges.
    const float m = coverMargin_;
    const Vec2 corners[4] = {{-m, -m}, {targetW_ + m, -m}, {targetW_ + m, targetH_ + m}, {-m, targetH_ + m}};
    int sign = 0;
    for (int e = 0; e < 4; ++e) {
        Vec2 a = q.p[e], b = q.p[(e + 1) % 4];
        for (const Vec2& c : corners) {
            float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
            if (s == 0 || (sign != 0 && s != sign)) return false;
            sign = s;
        }
    }
    return true;
}

void SdlCanvas::resetBatches() {
    for (size_t i = 0; i < batchCount_; ++i) {
        Batch& b = batches_[i];
        b.boxes.clear();
        b.vertices.clear();
        b.indices.clear();
    }
    batchCount_ = 0;
}

SdlCanvas::Batch& SdlCanvas::batchFor(SDL_Texture* tex, BlendMode blend, const Box& box, bool copy) {
    // Back from the newest call to the nearest of this texture and blend,
    // through calls whose pieces all lie apart from this one: it may be
    // drawn before them. The look back is bounded, so that a frame of many
    // pieces costs no more than a few tests for each.
    constexpr size_t kMostCallsBack = 24;
    constexpr size_t kMostTests = 512;
    size_t tests = 0;
    for (size_t i = batchCount_, back = 0; i-- > 0 && back < kMostCallsBack; ++back) {
        Batch& b = batches_[i];
        if (!copy && !b.copy && b.tex == tex && b.blend == blend && sameClip(b)) {
            b.bounds = {std::min(b.bounds.x0, box.x0), std::min(b.bounds.y0, box.y0), std::max(b.bounds.x1, box.x1),
                        std::max(b.bounds.y1, box.y1)};
            return b;
        }
        if (!overlaps(b.bounds, box)) continue;
        if (tests + b.boxes.size() > kMostTests) break;
        tests += b.boxes.size();
        bool hit = false;
        for (const Box& o : b.boxes)
            if (overlaps(o, box)) {
                hit = true;
                break;
            }
        if (hit) break;
    }
    if (batchCount_ == batches_.size()) batches_.emplace_back();
    Batch& b = batches_[batchCount_++];
    b.tex = tex;
    b.blend = blend;
    b.copy = copy;
    b.clipped = clipped_;
    b.clip = clip_;
    b.bounds = box;
    return b;
}

void SdlCanvas::queueQuad(SDL_Texture* tex, const Quad& q, Color tint, BlendMode blend, bool opaque,
                          const Loaded* outline) {
    Vec2 u{q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y};
    Vec2 v{q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y};
    float lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
    if (lu < 1e-4f || lv < 1e-4f) return;
    // The software renderer copies upright pictures whether they come as
    // triangles or as a copy, but turns pictures its own way in a copy and
    // its own other way in triangles: a turned or mirrored one keeps to the
    // copy it has always had.
    bool upright = u.y == 0 && v.x == 0 && u.x > 0 && v.y > 0;
    bool rectangle = std::fabs((u.x * v.x + u.y * v.y) / (lu * lv)) < 1e-3f;
    bool copy = software_ && rectangle && !upright;
    Box box = boxOf(q.p, 4, copy ? copyReach_ : reach_);
    if (outside(box)) return;
    SDL_Color col = sdlColor(tint);
    // An opaque picture over the whole target hides everything before it.
    if (opaque && col.a == 255 && blend == BlendMode::Normal && covers(q)) resetBatches();
    Batch& b = batchFor(tex, blend, box, copy);
    b.boxes.push_back(box);
    if (copy) {
        b.quad = q;
        b.tint = tint;
        return;
    }
    SDL_Vertex vs[4] = {{{q.p[0].x, q.p[0].y}, col, {0, 0}},
                        {{q.p[1].x, q.p[1].y}, col, {1, 0}},
                        {{q.p[2].x, q.p[2].y}, col, {1, 1}},
                        {{q.p[3].x, q.p[3].y}, col, {0, 1}}};
    // On the accelerated renderers a rectangle goes where its copy would,
    // cut along the same diagonal; the software renderer copies an upright
    // picture cut the other way, and sheared ones were always cut so.
    bool asCopy = rectangle && !software_;
    if (asCopy) copyCorners(copyPlaceOf(q), col, vs);
    if (software_ && b.indices.size() >= 3) {
        // Keep the software renderer from pairing this picture's first
        // triangle with the last one before it (see fill).
        size_t n = b.indices.size();
        const SDL_FPoint* prev[3] = {&b.vertices[static_cast<size_t>(b.indices[n - 3])].position,
                                     &b.vertices[static_cast<size_t>(b.indices[n - 2])].position,
                                     &b.vertices[static_cast<size_t>(b.indices[n - 1])].position};
        const SDL_FPoint* next[3] = {&vs[0].position, &vs[1].position, &vs[2].position};
        if (shareTwoCorners(prev, next)) {
            int base = static_cast<int>(b.vertices.size());
            b.vertices.insert(b.vertices.end(), {kOffTarget, kOffTarget, kOffTarget});
            b.indices.insert(b.indices.end(), {base, base + 1, base + 2});
        }
    }
    int base = static_cast<int>(b.vertices.size());
    if (outline && !outline->outline.empty()) {
        // Only where the picture shows: each corner of its outline where
        // that place of the texture falls on the rectangle.
        const SDL_FPoint o = vs[0].position;
        const SDL_FPoint du{vs[1].position.x - o.x, vs[1].position.y - o.y};
        const SDL_FPoint dv{vs[3].position.x - o.x, vs[3].position.y - o.y};
        for (const SDL_FPoint& t : outline->outline) {
            // The rectangle's own corners where the outline has them, so
            // that a side taken whole is the rectangle's very edge.
            if ((t.x == 0 || t.x == 1) && (t.y == 0 || t.y == 1)) {
                const SDL_Vertex& corner = vs[t.y == 0 ? (t.x == 0 ? 0 : 1) : (t.x == 0 ? 3 : 2)];
                b.vertices.push_back({corner.position, col, t});
                continue;
            }
            b.vertices.push_back({{o.x + t.x * du.x + t.y * dv.x, o.y + t.x * du.y + t.y * dv.y}, col, t});
        }
        for (int k : outline->cut) b.indices.push_back(base + k);
        ++outlined_;
        return;
    }
    b.vertices.insert(b.vertices.end(), vs, vs + 4);
    if (asCopy)
        b.indices.insert(b.indices.end(), {base, base + 1, base + 3, base + 1, base + 3, base + 2});
    else
        b.indices.insert(b.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void SdlCanvas::applyClip(bool clipped, const SDL_Rect& r) {
    if (clipped == rendererClipped_ &&
        (!clipped || (r.x == rendererClip_.x && r.y == rendererClip_.y && r.w == rendererClip_.w && r.h == rendererClip_.h)))
        return;
    rendererClipped_ = clipped;
    rendererClip_ = r;
    // SDL takes an empty cut for none: one off the target stands for it.
    const SDL_Rect nowhere{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, !clipped ? nullptr : r.w > 0 && r.h > 0 ? &r : &nowhere);
}

void SdlCanvas::clip(const PixelBox* box) {
    bool clipped = box != nullptr;
    SDL_Rect r{};
    if (box) {
        r = {box->x0, box->y0, std::max(0, box->x1 - box->x0), std::max(0, box->y1 - box->y0)};
        // A cut around the whole target cuts nothing.
        if (targetW_ > 0 && targetH_ > 0 && r.x <= 0 && r.y <= 0 && r.x + r.w >= targetW_ && r.y + r.h >= targetH_)
            clipped = false;
    }
    if (!clipped) r = {};
    clipped_ = clipped;
    clip_ = r;
    if (!batching_) {
        // One piece at a time: what is pending goes out under the cut it was given in.
        flushFills();
        applyClip(clipped_, clip_);
    }
}

void SdlCanvas::drawBatches() {
    for (size_t i = 0; i < batchCount_; ++i) {
        Batch& b = batches_[i];
        applyClip(b.clipped, b.clip);
        if (b.copy) {
            SDL_SetTextureBlendMode(b.tex, sdlBlend(b.blend));
            copyTexture(b.tex, b.quad, b.tint);
            continue;
        }
        if (b.tex) {
            SDL_SetTextureBlendMode(b.tex, sdlBlend(b.blend));
            SDL_SetTextureColorMod(b.tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(b.tex, 255);
            SDL_RenderGeometry(renderer_, b.tex, b.vertices.data(), static_cast<int>(b.vertices.size()),
                               b.indices.data(), static_cast<int>(b.indices.size()));
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(b.blend));
            SDL_RenderGeometry(renderer_, nullptr, b.vertices.data(), static_cast<int>(b.vertices.size()), nullptr,
                               0);
        }
        ++calls_;
    }
}

// ---- what the scene walk asks for ----

void SdlCanvas::fill(const std::vector<Vertex>& tris, BlendMode blend) {
    if (tris.size() < 3) return;
    std::vector<SDL_Vertex>* out = &pending_;
    if (batching_) {
        Box box{tris[0].pos.x, tris[0].pos.y, tris[0].pos.x, tris[0].pos.y};
        for (const Vertex& v : tris) {
            box.x0 = std::min(box.x0, v.pos.x);
            box.y0 = std::min(box.y0, v.pos.y);
            box.x1 = std::max(box.x1, v.pos.x);
            box.y1 = std::max(box.y1, v.pos.y);
        }
        box = {box.x0 - reach_, box.y0 - reach_, box.x1 + reach_, box.y1 + reach_};
        if (outside(box)) return;
        Batch& b = batchFor(nullptr, blend, box);
        b.boxes.push_back(box);
        out = &b.vertices;
    } else {
        if (blend != pendingBlend_) flushFills();
        pendingBlend_ = blend;
    }
    std::vector<SDL_Vertex>& verts = *out;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        // SDL's software renderer takes two triangles in a row that share two
        // corners for a rectangle, and fills their bounding box when they are
        // not one (a fan around a centre, say). A zero-sized triangle far off
        // screen between them keeps it from pairing them.
        if (software_ && verts.size() >= 3 && misreadAsRectangle(&verts[verts.size() - 3], &tris[i]))
            verts.insert(verts.end(), {kOffTarget, kOffTarget, kOffTarget});
        for (size_t k = 0; k < 3; ++k)
            verts.push_back(SDL_Vertex{{tris[i + k].pos.x, tris[i + k].pos.y}, sdlColor(tris[i + k].color), {0, 0}});
    }
}

void SdlCanvas::image(Folder folder, const std::string& file, const Quad& q, Color tint, BlendMode blend) {
    const Loaded* l = imageTexture(folder, file);
    if (!l) return;
    if (!batching_) {
        drawTexture(l->tex, q, tint, blend);
    } else if (!outlines_) {
        queueQuad(l->tex, q, tint, blend, l->opaque);
    } else if (!l->blank) {  // a picture with nothing to show is left out
        queueQuad(l->tex, q, tint, blend, l->opaque, l);
    }
}

Vec2 SdlCanvas::textPixels(const std::string& text, const TextStyle& style) {
    return fonts_.layoutPixels(text, style, scale_);
}

void SdlCanvas::text(const std::string& text, const TextStyle& st, const Quad& q, Color color, BlendMode blend) {
    if (batching_) {
        // A text off the target is neither drawn nor made.
        if (outside(boxOf(q.p, 4, copyReach_))) return;
    }
    TextKeyView key = FontLibrary::keyOf(text, st, scale_);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextTexture t;
        if (SDL_Surface* s = fonts_.render(text, st, scale_)) {
            t.tex = SDL_CreateTextureFromSurface(renderer_, s);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
        }
        it = texts_.emplace(TextKey(key), t).first;
    }
    it->second.lastUsed = frame_;
    if (!it->second.tex) return;
    if (batching_)
        queueQuad(it->second.tex, q, color, blend, false);
    else
        drawTexture(it->second.tex, q, color, blend);
}

void SdlCanvas::finish() {
    if (batching_) {
        drawBatches();
        resetBatches();
    } else {
        flushFills();
    }
    clipped_ = false;
    applyClip(false, {});
    for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
    retired_.clear();
    lastCalls_ = calls_;
    calls_ = 0;
    lastOutlined_ = outlined_;
    outlined_ = 0;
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
