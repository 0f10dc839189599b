// Pictures of the documents and downloads folders made ready off the event
// thread. A downloaded picture may be as large as kMostPicturePixels each
// way, and its decoding (with the outline of what shows of it and the
// change to a texture's pixel format) takes tens to hundreds of
// milliseconds: the window's canvas has it done here, by a worker of its
// own, and the event thread only makes the texture of the surface that
// comes back.
//
// The download's own check (ImageFiles::pictureCheck, run on the HTTP
// client's worker) decodes the file before it takes its place; it leaves the
// surface in the hand-off (PictureHandOff), keyed by the file's identity, so
// that the canvas's first look at the same file takes it instead of
// decoding it again.
//
// Nothing here touches the renderer or anything of the game: only files and
// surfaces, so any thread may run it.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace eng::sdl {

// What a file looked like when it was read: a file replaced since (renamed
// over it, or written again) differs in one of these. A rename keeps them
// all, so a download's temporary file has the stamp of the file it becomes.
struct FileStamp {
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && mtimeSec == o.mtimeSec &&
               mtimeNsec == o.mtimeNsec;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0;
};
// False when there is no regular file at path.
bool stampOfFile(const std::string& path, FileStamp& out);

// The picture at path, decoded (caller frees it), or null with the reason
// in `why`: a picture its header says is too large, or of a kind that
// cannot be measured, is never decoded. Any thread may call it.
SDL_Surface* decodePictureFile(const std::string& path, std::string& why);

// For tests only (the game never sets it): called on the decoding thread
// just before each picture file is decoded (every call of
// decodePictureFile), with the file's path. Tests count decodes by thread
// with it, or hold a decode up. Unset, it costs one atomic load a decode.
using DecodeHookForTests = void (*)(const char* path);
void setDecodeHookForTests(DecodeHookForTests hook);

// Surfaces decoded by a download's check, waiting for the canvas to take
// them: keyed by the folder the file lies in and its stamp (the temporary
// file's, which the rename keeps), so that only the very file that was
// checked is ever taken. At most kMostBytes of pixels are kept, the newest
// first; a surface taken leaves. Any thread may call it.
class PictureHandOff {
public:
    // One 4096 by 4096 picture of four bytes a pixel.
    static constexpr size_t kMostBytes = size_t{4096} * 4096 * 4;
    PictureHandOff() = default;
    ~PictureHandOff();
    PictureHandOff(const PictureHandOff&) = delete;
    PictureHandOff& operator=(const PictureHandOff&) = delete;

    // Keeps the surface (it is the hand-off's from now on) of the file at
    // path as it was when stamped; one that cannot be kept is freed.
    void keep(const std::string& path, const FileStamp& stamp, SDL_Surface* surface);
    // The surface of the file at path, if it is the one kept (the caller
    // frees it); null otherwise.
    SDL_Surface* take(const std::string& path, const FileStamp& stamp);
    size_t kept() const;

private:
    struct Entry {
        std::string folder;
        FileStamp stamp;
        SDL_Surface* surface = nullptr;
        size_t bytes = 0;
    };
    mutable std::mutex m_;
    std::deque<Entry> entries_;  // oldest first
    size_t bytes_ = 0;
};

// A picture as the canvas turns it into a texture.
struct PreparedPicture {
    PreparedPicture() = default;
    PreparedPicture(PreparedPicture&& o) noexcept { *this = std::move(o); }
    PreparedPicture& operator=(PreparedPicture&& o) noexcept;
    PreparedPicture(const PreparedPicture&) = delete;
    PreparedPicture& operator=(const PreparedPicture&) = delete;
    ~PreparedPicture();

    SDL_Surface* surface = nullptr;  // null: it does not decode (why says why)
    std::string why;
    // The file changed while it was read: what came is not the file as
    // it was asked for, and it is looked at again.
    bool changed = false;
    FileStamp stamp;  // the file as it was read
    // The surface's pixels are those of a texture of its format, one the
    // renderer takes (PictureJob::textureFormats): the texture is a copy.
    bool asTexture = false;
    int w = 0, h = 0;
    bool opaque = false;  // no pixel lets anything through
    bool blank = false;   // no pixel shows at all (only reckoned with the outline)
    // Where the picture shows, as texture places (0 to 1) of a convex
    // polygon's corners, and that polygon in triangles; empty: the whole
    // rectangle (or not reckoned).
    std::vector<SDL_FPoint> outline;
    std::vector<int> cut;
};

// What to make of a file.
struct PictureJob {
    std::string path;
    // The file must still be as the canvas found it (`stamp`) once it is
    // read; it may then come from the hand-off. Off for resources.
    bool sameFile = false;
    FileStamp stamp;
    bool outline = false;  // reckon where a picture with see-through pixels shows
    // The pixel formats the renderer's textures may have: the surface is
    // changed into the one SDL_CreateTextureFromSurface would pick, so that
    // making the texture is a copy. Empty: the surface stays as decoded.
    std::vector<Uint32> textureFormats;
    // A picture wider or taller than this many pixels, once in a texture's
    // format, is halved (halved()) until it is not; 0: kept as it is.
    int mostSide = 0;
};

// The surface at half its size each way (an odd last row or column
// halved alone), each pixel the mean of the four it stands for, their
// colours weighed by their alpha; null for a surface that is not of four
// bytes a pixel. The caller frees it.
SDL_Surface* halved(SDL_Surface* s);

// The alpha outline of a surface, into `into` (outline, cut, blank).
void findPictureOutline(SDL_Surface* s, PreparedPicture& into);

// The whole of a job, on the calling thread: the surface from the hand-off
// when it holds this very file, else decoded; then its outline and pixel
// format. `handOff` may be null.
PreparedPicture preparePicture(const PictureJob& job, PictureHandOff* handOff);

// The one thread that prepares pictures for a canvas, one job after
// another, started with the first. Jobs and their outcomes pass through a
// queue under a mutex; nothing of the game runs there. When it goes, jobs
// not begun are dropped, the one under way is let finish and dropped too,
// and every surface not taken is freed.
class PictureWorker {
public:
    explicit PictureWorker(std::shared_ptr<PictureHandOff> handOff) : handOff_(std::move(handOff)) {}
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    // Queues a job; its number (never 0) comes back with its outcome.
    uint64_t start(PictureJob job);
    // A job no longer wanted: taken off the queue, or its outcome dropped
    // when it comes.
    void drop(uint64_t id);
    // The outcomes finished since the last call, in the order finished.
    std::vector<std::pair<uint64_t, PreparedPicture>> takeFinished();
    // Waits for one job's outcome (which is then not among those taken by
    // takeFinished). A job never started, or dropped, gives an empty
    // outcome at once.
    PreparedPicture wait(uint64_t id);
    // Jobs queued or under way.
    int busy() const;

private:
    void run();

    std::shared_ptr<PictureHandOff> handOff_;
    mutable std::mutex m_;
    std::condition_variable wake_;      // the worker: a job, or stop
    std::condition_variable finished_;  // a waiter: an outcome
    std::deque<std::pair<uint64_t, PictureJob>> queue_;
    uint64_t current_ = 0;  // the job under way, 0 when none
    bool currentDropped_ = false;
    std::vector<std::pair<uint64_t, PreparedPicture>> done_;
    uint64_t next_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace eng::sdl
