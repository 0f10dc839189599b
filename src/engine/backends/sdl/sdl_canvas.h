// A Canvas on an SDL renderer: the window's accelerated one, or the software
// renderer that headless screenshots use.
//
// Images: a name resolves to its texture once for each folder and kind of
// scale (the "@2x" file or not), and a name that cannot be shown resolves
// once to nothing, reported once; no frame looks at the file system.
// Resource images never change while the game runs. Images of the documents
// and downloads folders (downloaded pictures) can be replaced by a new
// download of the same name: their file is looked at again only once the
// documents folder's change count (Files::documentsGeneration) has moved,
// and read again when it has changed. Every picture is measured by its
// header before it is decoded, and one larger than kMostPicturePixels
// either way is never decoded (engine/picture_header.h). Text textures are
// cached and dropped when unused.
//
// Where pictures of the documents and downloads folders are decoded
// (setPictureDecoding): in place, where they are first drawn (the headless
// screenshots, whose frames are not real-time ones), or on the canvas's
// worker (the window). There a picture not yet decoded for its file as it
// is now draws nothing (a picture still loading) while the worker decodes
// it (picture_worker.h), halving one larger than kMostTextureSide; a later
// frame makes its texture, and fills it a few rows at a time,
// kFillBytesPerFrame a frame, before it is drawn. A replaced file is
// decoded afresh, and what the worker made of the old one is dropped.
// While setWaitForPictures is on (a screenshot of the window), drawing
// waits for the pictures under way instead.
//
// Drawing: what a frame asks for is queued and handed to the renderer when
// the frame is finished, in as few calls as the picture allows. Fills and
// pictures go out as textured or plain triangles, and consecutive ones of one
// texture and blend share a call; a piece may join an earlier call of its
// texture only when nothing queued between the two overlaps it (their boxes
// are apart), so what is on top stays on top. Pieces wholly outside the
// target, and whatever an opaque picture covering the whole target hides,
// are never sent. On the accelerated renderers a picture with a clear margin
// goes out as the convex polygon around what shows of it (found from its
// alpha when it is loaded, see engine/alpha_outline.h), with the texture
// places of the same points of the rectangle: the pixels left out would
// only have taken transparent texels, so the picture is the same and the
// rasteriser covers less. A cut (clip) goes with each call, and pieces of
// different cuts never share one. setBatching(false) draws every piece at once with
// its own call, as the renderer's plain copy where it can, and
// setOutlines(false) sends batched pictures as whole rectangles: the pixel
// tests compare them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/backends/sdl/fonts.h"
#include "engine/backends/sdl/picture_worker.h"
#include "engine/canvas.h"

namespace eng::sdl {

// Where the images of the folders are found: the resources, the documents
// folder and the downloads folder inside it. An empty documents folder
// means there is none: images of the documents and downloads folders are
// then never loaded. Every look at the file system made here is counted
// (fileLooks), so that tests can tell that frames make none.
class ImageFiles : public AssetChecker {
public:
    ImageFiles(std::string resourceDir, std::string documentsDir);
    // Where a plain name lies in a folder, whether or not the file is there;
    // empty for any other name (or documents without a documents folder).
    std::string fileIn(Folder folder, const std::string& name) const;
    // The file to load for an image at a pixel scale: for a resource image
    // the "@2x" file at scale 2 and more when there is one; a documents image
    // has only its own. Empty when there is no such file.
    std::string pathFor(Folder folder, const std::string& name, float scale) const;
    std::string pathFor(const std::string& name, float scale) const {
        return pathFor(Folder::Resources, name, scale);
    }
    // What a file looked like when it was read (engine/backends/sdl/picture_worker.h).
    using FileStamp = sdl::FileStamp;
    // False when there is no regular file at path.
    bool stampOf(const std::string& path, FileStamp& out) const;
    // The picture at path, decoded (caller frees it), or null with the
    // reason in `why`: a picture its header says is too large, or of a kind
    // that cannot be measured, is never decoded.
    SDL_Surface* decode(const std::string& path, std::string& why) const;
    // The same, for any thread: it looks at nothing but the file.
    static SDL_Surface* decodeFile(const std::string& path, std::string& why);
    // A picture made ready on the calling thread (preparePicture), through
    // the hand-off for a job that names its file's stamp; a look.
    PreparedPicture prepare(const PictureJob& job) const;
    // Where a download's check leaves the surfaces it decoded, for the
    // canvases to take (shared with the checks handed out).
    const std::shared_ptr<PictureHandOff>& handOff() const { return handOff_; }

    void checkImage(Folder folder, const std::string& name) override;
    bool imageDecodes(Folder folder, const std::string& name) override;
    PictureCheck pictureCheck() override;
    // Reports a problem with an image once; later reports of it are dropped.
    void reportOnce(Folder folder, const std::string& name, const std::string& what);
    // How many times the file system has been asked about an image file or
    // read for one on the event thread (a canvas's worker's looks are not
    // the frames').
    uint64_t fileLooks() const { return looks_; }

private:
    std::string resources_;
    std::string documents_;
    std::string downloads_;
    std::set<std::pair<Folder, std::string>> reported_;
    mutable uint64_t looks_ = 0;
    std::shared_ptr<PictureHandOff> handOff_;
};

enum class PictureDecoding { InPlace, OnWorker };

class SdlCanvas : public Canvas {
public:
    // Pixels of pictures the worker made, put into their textures each frame.
    static constexpr size_t kFillBytesPerFrame = size_t{8} << 20;
    // The largest texture the worker makes of a picture, each way: the
    // card shows a downloaded picture at 164 by 79 units, 656 by 316 pixels
    // in the window of a 4K screen, and even the whole content is 1280 by
    // 1920 pixels there. A larger picture (up to kMostPicturePixels) is
    // halved on the worker until it fits: a quarter of the texture to make
    // and fill on the event thread, and smoother when drawn small.
    static constexpr int kMostTextureSide = 2048;

    SdlCanvas(SDL_Renderer* renderer, FontLibrary& fonts, ImageFiles& images);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    void setPixelScale(float s) { scale_ = s; }
    float pixelScale() const override { return scale_; }
    // On by default; off, every piece is drawn at once with a call of its own.
    void setBatching(bool on);
    // On by default; off, batched pictures go out as their whole rectangles.
    void setOutlines(bool on) { outlines_ = on; }
    // In place by default.
    void setPictureDecoding(PictureDecoding d) { decoding_ = d; }
    PictureDecoding pictureDecoding() const { return decoding_; }
    // While on, a documents or downloads picture on its way is waited for
    // where it is drawn, and drawn.
    void setWaitForPictures(bool on) { waitForPictures_ = on; }
    // Documents and downloads pictures on their way: being decoded, or
    // their textures being filled.
    int picturesUnderWay() const { return static_cast<int>(jobs_.size() + filling_.size()); }
    void clear(Color c) override;
    void fill(const std::vector<Vertex>& triangles, BlendMode blend) override;
    void image(Folder folder, const std::string& file, const Quad& q, Color tint, BlendMode blend) override;
    Vec2 textPixels(const std::string& text, const TextStyle& style) override;
    void text(const std::string& text, const TextStyle& style, const Quad& q, Color color, BlendMode blend) override;
    void clip(const PixelBox* box) override;
    void finish() override;

    SDL_Renderer* renderer() const { return renderer_; }
    size_t cachedTexts() const { return texts_.size(); }
    // Calls that drew in the last finished frame.
    int drawCalls() const { return lastCalls_; }
    // Pictures of the last finished frame queued as their outlines.
    int outlinedPictures() const { return lastOutlined_; }

private:
    struct TextTexture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };
    struct Loaded {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        bool opaque = false;  // no pixel lets anything through
        bool blank = false;   // no pixel shows at all
        // Where the picture shows, as texture places (0 to 1) of a convex
        // polygon's corners; empty: the whole rectangle.
        std::vector<SDL_FPoint> outline;
        std::vector<int> cut;  // the outline in triangles, three corners each
    };
    // An image of the documents or downloads folder: what was read, and the
    // file as it was then.
    struct DocumentImage {
        Loaded loaded;
        bool read = false;           // loaded holds what the file gave (maybe nothing)
        bool plainName = true;       // false: never looked for
        bool looked = false;         // the file has been looked at (at `generation`)
        bool lookAgain = false;      // what was read was not the file as found
        ImageFiles::FileStamp stamp;
        uint64_t generation = 0;     // the folder's change count when last looked at
        uint64_t job = 0;            // the worker's, on its way (0: none)
        ImageFiles::FileStamp jobStamp;
        SDL_Surface* filling = nullptr;  // going into loaded.tex, a few rows a frame
        int filledRows = 0;
    };
    struct Box {
        float x0, y0, x1, y1;
    };
    // One call to the renderer in the making: a texture (or none, for
    // fills), a blend, and the pieces given to it, in order. Or a single
    // picture for the renderer's copy (a turned one on the software
    // renderer, whose copy turns pictures its own way).
    struct Batch {
        SDL_Texture* tex = nullptr;
        BlendMode blend = BlendMode::Normal;
        bool copy = false;
        bool clipped = false;
        SDL_Rect clip{};  // when clipped
        Quad quad{};  // copy only
        Color tint{};  // copy only
        Box bounds{};
        std::vector<Box> boxes;  // each piece's, widened by how far its pixels may reach
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;  // textured batches only
    };

    const Loaded* imageTexture(Folder folder, const std::string& file);
    const Loaded* resolveResource(const std::string& file, bool hires);
    const Loaded* documentsTexture(Folder folder, const std::string& file);
    const Loaded* lookAtDocument(Folder folder, const std::string& file, DocumentImage& d);
    const Loaded* shown(DocumentImage& d, Folder folder, const std::string& file);
    Loaded load(const std::string& path, Folder folder, const std::string& file);
    // The texture of a picture, made at once (SDL_CreateTextureFromSurface).
    Loaded upload(PreparedPicture& p, Folder folder, const std::string& file);
    // What the worker made of a picture takes its place; its texture is
    // filled over the next frames, or at once.
    void install(DocumentImage& d, PreparedPicture p, Folder folder, const std::string& file, bool atOnce);
    void forget(DocumentImage& d);
    void dropJob(DocumentImage& d);
    void receivePictures();
    // Fills textures with at most `budget` bytes of their pixels.
    void fillTextures(size_t budget);
    PictureWorker& worker();

    // Unbatched: the way every piece went out one by one.
    void flushFills();
    void drawTexture(SDL_Texture* tex, const Quad& q, Color tint, BlendMode blend);
    void copyTexture(SDL_Texture* tex, const Quad& q, Color tint);

    // Batched.
    static bool overlaps(const Box& a, const Box& b);
    Box boxOf(const Vec2* points, size_t n, float reach) const;
    bool outside(const Box& b) const;
    bool covers(const Quad& q) const;
    Batch& batchFor(SDL_Texture* tex, BlendMode blend, const Box& box, bool copy = false);
    void queueQuad(SDL_Texture* tex, const Quad& q, Color tint, BlendMode blend, bool opaque,
                   const Loaded* outline = nullptr);
    void drawBatches();
    void resetBatches();
    // Sets the renderer's cut, when it is not that already.
    void applyClip(bool clipped, const SDL_Rect& r);
    bool sameClip(const Batch& b) const {
        return b.clipped == clipped_ &&
               (!clipped_ || (b.clip.x == clip_.x && b.clip.y == clip_.y && b.clip.w == clip_.w && b.clip.h == clip_.h));
    }

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    ImageFiles& images_;
    float scale_ = 1;
    bool software_ = false;
    bool batching_ = true;
    bool outlines_ = true;
    PictureDecoding decoding_ = PictureDecoding::InPlace;
    bool waitForPictures_ = false;
    uint64_t frame_ = 0;
    int calls_ = 0, lastCalls_ = 0;
    int outlined_ = 0, lastOutlined_ = 0;
    // The target's size, taken when the frame is cleared (0: not known).
    float targetW_ = 0, targetH_ = 0;
    // The cut given last (clip), and the one the renderer has.
    bool clipped_ = false;
    SDL_Rect clip_{};
    bool rendererClipped_ = false;
    SDL_Rect rendererClip_{};
    // How far beyond its box a piece's pixels may lie (see the constructor).
    float reach_ = 0, copyReach_ = 0, coverMargin_ = 0;

    std::vector<SDL_Vertex> pending_;  // unbatched fills
    BlendMode pendingBlend_ = BlendMode::Normal;
    std::vector<Batch> batches_;  // kept from frame to frame; the first batchCount_ are in use
    size_t batchCount_ = 0;
    std::vector<SDL_Texture*> retired_;  // replaced this frame, destroyed once it is drawn

    std::unordered_map<std::string, Loaded> loaded_;  // resource images by path
    // Resource images by name, at scales below 2 and at 2 and more; null
    // for a name with nothing to show.
    std::unordered_map<std::string, const Loaded*> resources_[2];
    // Images of the documents folder [0] and of the downloads folder [1], by name.
    std::unordered_map<std::string, DocumentImage> documents_[2];
    std::unordered_map<TextKey, TextTexture, TextKeyHash, TextKeyEqual> texts_;
    // The renderer's texture formats, which the worker's surfaces are made in.
    std::vector<Uint32> textureFormats_;
    std::unique_ptr<PictureWorker> worker_;  // started with its first job
    // The worker's jobs on their way, and whose they are: the folder
    // (0 documents, 1 downloads) and the name.
    std::unordered_map<uint64_t, std::pair<int, std::string>> jobs_;
    // Images whose textures are being filled, first come first (entries of
    // documents_, which are never removed).
    std::vector<DocumentImage*> filling_;
};

}  // namespace eng::sdl
