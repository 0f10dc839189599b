#include "engine/backends/sdl/picture_worker.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/alpha_outline.h"
#include "engine/picture_header.h"

namespace eng::sdl {

namespace {

std::atomic<DecodeHookForTests> gDecodeHook{nullptr};

// SDL keeps a thread's error text in storage of that thread which it frees
// only for threads it started itself. A thread of ours that decodes (the
// canvas's worker, the HTTP client's) frees it as it ends.
struct SdlThreadStorage {
    ~SdlThreadStorage() { SDL_TLSCleanup(); }
};
thread_local SdlThreadStorage tThreadStorage;

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

size_t pixelBytes(const SDL_Surface* s) { return static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h); }

// Whether a texture of this surface needs an alpha channel, as
// SDL_CreateTextureFromSurface reckons it: an alpha channel, a see-through
// colour, or a palette whose colours are neither all opaque nor all clear.
bool needsAlpha(SDL_Surface* s) {
    if (s->format->Amask || SDL_HasColorKey(s)) return true;
    const SDL_Palette* p = s->format->palette;
    if (!p || p->ncolors == 0) return false;
    bool allOpaque = true, allClear = true;
    for (int i = 0; i < p->ncolors; ++i) {
        allOpaque = allOpaque && p->colors[i].a == SDL_ALPHA_OPAQUE;
        allClear = allClear && p->colors[i].a == SDL_ALPHA_TRANSPARENT;
    }
    return !allOpaque && !allClear;
}

// The renderer's texture format a surface becomes: its own when the
// renderer takes it, else the first of four bytes a pixel with an alpha
// channel as it needs one; 0 when there is none such (the surface then
// goes as it is, and SDL changes it when the texture is made).
Uint32 textureFormatFor(SDL_Surface* s, const std::vector<Uint32>& formats) {
    Uint32 own = s->format->format;
    bool key = SDL_HasColorKey(s) == SDL_TRUE;
    if (!key && std::find(formats.begin(), formats.end(), own) != formats.end()) return own;
    bool alpha = needsAlpha(s);
    for (Uint32 f : formats)
        if (!SDL_ISPIXELFORMAT_FOURCC(f) && SDL_BYTESPERPIXEL(f) == 4 && SDL_ISPIXELFORMAT_ALPHA(f) == alpha) return f;
    return 0;
}

}  // namespace

SDL_Surface* halved(SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    if (f->BytesPerPixel != 4 || SDL_ISPIXELFORMAT_INDEXED(f->format)) return nullptr;
    int w = (s->w + 1) / 2, h = (s->h + 1) / 2;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, f->format);
    if (!out) return nullptr;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    // Which of the four bytes of a pixel is its alpha (none: -1).
    int alphaByte = -1;
    if (f->Amask) {
        alphaByte = f->Ashift / 8;
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) alphaByte = 3 - alphaByte;
    }
    const auto* from = static_cast<const Uint8*>(s->pixels);
    auto* to = static_cast<Uint8*>(out->pixels);
    for (int y = 0; y < h; ++y) {
        const int y0 = 2 * y, y1 = std::min(2 * y + 1, s->h - 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, s->w - 1);
            const Uint8* texels[4] = {from + y0 * s->pitch + x0 * 4, from + y0 * s->pitch + x1 * 4,
                                      from + y1 * s->pitch + x0 * 4, from + y1 * s->pitch + x1 * 4};
            Uint8* px = to + y * out->pitch + x * 4;
            // Colours weighed by their alpha, so that the colour of a clear
            // texel never tints its neighbours; a clear mean keeps the plain one.
            unsigned alpha = 0;
            if (alphaByte >= 0)
                for (const Uint8* t : texels) alpha += t[alphaByte];
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                if (c == alphaByte) {
                    sum = alpha;
                } else if (alphaByte >= 0 && alpha > 0) {
                    for (const Uint8* t : texels) sum += t[c] * t[alphaByte];
                    px[c] = static_cast<Uint8>((sum + alpha / 2) / alpha);
                    continue;
                } else {
                    for (const Uint8* t : texels) sum += t[c];
                }
                px[c] = static_cast<Uint8>((sum + 2) / 4);
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return out;
}

bool stampOfFile(const std::string& path, FileStamp& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    out.size = static_cast<int64_t>(st.st_size);
    out.mtimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
    out.mtimeNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return true;
}

void setDecodeHookForTests(DecodeHookForTests hook) { gDecodeHook.store(hook, std::memory_order_release); }

SDL_Surface* decodePictureFile(const std::string& path, std::string& why) {
    (void)&tThreadStorage;  // made, so that it is undone as the thread ends
    // The kind the header was measured as is the kind decoded: the loader's
    // own guess (by the name's extension, among others) never gets a say.
    PictureHeader header = readPictureHeaderOf(path);
    if (!header.fits()) {
        why = header.problem;
        return nullptr;
    }
    if (DecodeHookForTests hook = gDecodeHook.load(std::memory_order_acquire)) hook(path.c_str());
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        why = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* s = nullptr;
    switch (header.kind) {
        case PictureKind::Png: s = IMG_LoadPNG_RW(rw); break;
        case PictureKind::Jpeg: s = IMG_LoadJPG_RW(rw); break;
        case PictureKind::Gif: s = IMG_LoadGIF_RW(rw); break;
        case PictureKind::Bmp: s = IMG_LoadBMP_RW(rw); break;
        case PictureKind::WebP: s = IMG_LoadWEBP_RW(rw); break;
        case PictureKind::Unknown: break;
    }
    SDL_RWclose(rw);
    if (!s) why = IMG_GetError();
    return s;
}

// ---- PictureHandOff ----

PictureHandOff::~PictureHandOff() {
    for (Entry& e : entries_) SDL_FreeSurface(e.surface);
}

void PictureHandOff::keep(const std::string& path, const FileStamp& stamp, SDL_Surface* surface) {
    if (!surface) return;
    size_t bytes = pixelBytes(surface);
    if (bytes > kMostBytes) {
        SDL_FreeSurface(surface);
        return;
    }
    std::vector<SDL_Surface*> dropped;
    {
        std::lock_guard<std::mutex> lock(m_);
        std::string folder = folderOf(path);
        // A new surface of the same file (checked twice) takes the old one's place.
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->folder == folder && it->stamp == stamp) {
                bytes_ -= it->bytes;
                dropped.push_back(it->surface);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        entries_.push_back({std::move(folder), stamp, surface, bytes});
        bytes_ += bytes;
        while (bytes_ > kMostBytes) {
            bytes_ -= entries_.front().bytes;
            dropped.push_back(entries_.front().surface);
            entries_.pop_front();
        }
    }
    for (SDL_Surface* s : dropped) SDL_FreeSurface(s);
}

SDL_Surface* PictureHandOff::take(const std::string& path, const FileStamp& stamp) {
    std::lock_guard<std::mutex> lock(m_);
    std::string folder = folderOf(path);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->folder != folder || it->stamp != stamp) continue;
        SDL_Surface* s = it->surface;
        bytes_ -= it->bytes;
        entries_.erase(it);
        return s;
    }
    return nullptr;
}

size_t PictureHandOff::kept() const {
    std::lock_guard<std::mutex> lock(m_);
    return entries_.size();
}

// ---- preparing a picture ----

PreparedPicture& PreparedPicture::operator=(PreparedPicture&& o) noexcept {
    if (this == &o) return *this;
    if (surface) SDL_FreeSurface(surface);
    surface = std::exchange(o.surface, nullptr);
    why = std::move(o.why);
    changed = o.changed;
    stamp = o.stamp;
    asTexture = o.asTexture;
    w = o.w;
    h = o.h;
    opaque = o.opaque;
    blank = o.blank;
    outline = std::move(o.outline);
    cut = std::move(o.cut);
    return *this;
}

PreparedPicture::~PreparedPicture() {
    if (surface) SDL_FreeSurface(surface);
}

void findPictureOutline(SDL_Surface* s, PreparedPicture& into) {
    // The alpha of each texel: straight from a surface of four bytes a
    // texel, from a copy of any other.
    SDL_Surface* owned = nullptr;
    const SDL_PixelFormat* f = s->format;
    if (f->BytesPerPixel != 4 || f->Amask == 0 || f->Ashift % 8 != 0 || SDL_ISPIXELFORMAT_INDEXED(f->format)) {
        owned = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        if (!owned) return;
        s = owned;
        f = s->format;
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
        SDL_FreeSurface(owned);
        return;
    }
    AlphaView alpha;
    int byte = f->Ashift / 8;
    if (SDL_BYTEORDER == SDL_BIG_ENDIAN) byte = 3 - byte;
    alpha.first = static_cast<const uint8_t*>(s->pixels) + byte;
    alpha.width = s->w;
    alpha.height = s->h;
    alpha.texelStep = 4;
    alpha.rowStep = static_cast<size_t>(s->pitch);
    AlphaOutline o = alphaOutline(alpha);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    int w = s->w, h = s->h;
    SDL_FreeSurface(owned);
    into.blank = o.nothing;
    into.cut = o.triangles;
    into.outline.clear();
    into.outline.reserve(o.corners.size());
    for (const Vec2& c : o.corners) into.outline.push_back({c.x / static_cast<float>(w), c.y / static_cast<float>(h)});
}

PreparedPicture preparePicture(const PictureJob& job, PictureHandOff* handOff) {
    PreparedPicture p;
    p.stamp = job.stamp;
    SDL_Surface* s = handOff && job.sameFile ? handOff->take(job.path, job.stamp) : nullptr;
    if (!s) {
        s = decodePictureFile(job.path, p.why);
        // Another file in its place by now (a new download renamed over
        // it): what was read may be either, and the canvas looks again.
        FileStamp after;
        if (job.sameFile && (!stampOfFile(job.path, after) || after != job.stamp)) {
            p.changed = true;
            if (s) SDL_FreeSurface(s);
            return p;
        }
    }
    if (!s) return p;
    // A picture without an alpha channel or a see-through colour (a JPEG
    // backdrop) hides whatever it is drawn over.
    Uint32 format = s->format->format;
    p.opaque = !SDL_ISPIXELFORMAT_ALPHA(format) && !SDL_ISPIXELFORMAT_INDEXED(format) && !SDL_HasColorKey(s);
    if (!job.textureFormats.empty()) {
        // The change SDL_CreateTextureFromSurface would make on the event
        // thread, made here: the same call, to the format it would pick.
        Uint32 to = textureFormatFor(s, job.textureFormats);
        bool change = to != 0 && (to != format || (s->format->Amask && SDL_HasColorKey(s)));
        if (change) {
            if (SDL_Surface* changed = SDL_ConvertSurfaceFormat(s, to, 0)) {
                SDL_FreeSurface(s);
                s = changed;
                p.asTexture = true;
            }
        } else {
            p.asTexture = to != 0;
        }
    }
    if (job.mostSide > 0 && p.asTexture) {
        while (s->w > job.mostSide || s->h > job.mostSide) {
            SDL_Surface* half = halved(s);
            if (!half) break;
            SDL_FreeSurface(s);
            s = half;
        }
    }
    // Found on the pixels the texture gets: a change of format keeps every
    // alpha (a see-through colour becomes a clear alpha, as it does for the
    // outline's own copy), so a picture kept whole has the outline of its
    // file as decoded.
    if (job.outline && !p.opaque) findPictureOutline(s, p);
    p.w = s->w;
    p.h = s->h;
    p.surface = s;
    return p;
}

// ---- PictureWorker ----

PictureWorker::~PictureWorker() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    finished_.notify_all();
    if (thread_.joinable()) thread_.join();
    // done_ frees its surfaces as it goes.
}

uint64_t PictureWorker::start(PictureJob job) {
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        id = next_++;
        queue_.emplace_back(id, std::move(job));
    }
    if (!thread_.joinable()) {
        // The image library's decoders start here, on the event thread, so
        // that the worker finds them started and only reads that they are.
        IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_WEBP);
        thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
    return id;
}

void PictureWorker::drop(uint64_t id) {
    std::vector<std::pair<uint64_t, PreparedPicture>> gone;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (it->first == id) {
                queue_.erase(it);
                return;
            }
        if (current_ == id) {
            currentDropped_ = true;
            return;
        }
        for (auto it = done_.begin(); it != done_.end(); ++it)
            if (it->first == id) {
                gone.push_back(std::move(*it));
                done_.erase(it);
                break;
            }
    }
    // The surface is freed here, out of the lock.
}

std::vector<std::pair<uint64_t, PreparedPicture>> PictureWorker::takeFinished() {
    std::lock_guard<std::mutex> lock(m_);
    return std::exchange(done_, {});
}

PreparedPicture PictureWorker::wait(uint64_t id) {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        for (auto it = done_.begin(); it != done_.end(); ++it)
            if (it->first == id) {
                PreparedPicture p = std::move(it->second);
                done_.erase(it);
                return p;
            }
        bool coming = current_ == id && !currentDropped_;
        for (const auto& q : queue_) coming = coming || q.first == id;
        if (!coming || stopping_) return {};
        finished_.wait(lock);
    }
}

int PictureWorker::busy() const {
    std::lock_guard<std::mutex> lock(m_);
    return static_cast<int>(queue_.size()) + (current_ != 0 ? 1 : 0);
}

void PictureWorker::run() {
    for (;;) {
        PictureJob job;
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            current_ = queue_.front().first;
            currentDropped_ = false;
            job = std::move(queue_.front().second);
            queue_.pop_front();
        }
        PreparedPicture p = preparePicture(job, handOff_.get());
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!currentDropped_ && !stopping_) done_.emplace_back(current_, std::move(p));
            current_ = 0;
            currentDropped_ = false;
        }
        finished_.notify_all();
        // A dropped outcome's surface is freed here, out of the lock.
    }
}

}  // namespace eng::sdl
