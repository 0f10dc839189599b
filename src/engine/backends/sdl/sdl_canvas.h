// A Canvas on an SDL renderer: the window's accelerated one, or the software
// renderer that headless screenshots use. Images are loaded on first use and
// kept; a missing or undecodable image is reported once by name and then
// simply not drawn. Resource images never change while the game runs;
// documents images (downloaded pictures) can be replaced by a new download
// of the same name, so their file is looked at each time they are drawn and
// read again once it has changed. Text textures are cached and dropped when
// unused.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/backends/sdl/fonts.h"
#include "engine/canvas.h"

namespace eng::sdl {

// Where the images of the two folders are found. An empty documents folder
// means there is none: documents images are then never loaded.
class ImageFiles : public AssetChecker {
public:
    ImageFiles(std::string resourceDir, std::string documentsDir)
        : resources_(std::move(resourceDir)), documents_(std::move(documentsDir)) {}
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
    void checkImage(Folder folder, const std::string& name) override;
    bool imageDecodes(Folder folder, const std::string& name) override;
    // Reports a problem with an image once; later reports of it are dropped.
    void reportOnce(Folder folder, const std::string& name, const std::string& what);

private:
    std::string resources_;
    std::string documents_;
    std::set<std::pair<Folder, std::string>> reported_;
};

class SdlCanvas : public Canvas {
public:
    SdlCanvas(SDL_Renderer* renderer, FontLibrary& fonts, ImageFiles& images);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    void setPixelScale(float s) { scale_ = s; }
    float pixelScale() const override { return scale_; }
    void clear(Color c) override;
    void fill(const std::vector<Vertex>& triangles, BlendMode blend) override;
    void image(Folder folder, const std::string& file, const Quad& q, Color tint, BlendMode blend) override;
    Vec2 textPixels(const std::string& text, const TextStyle& style) override;
    void text(const std::string& text, const TextStyle& style, const Quad& q, Color color, BlendMode blend) override;
    void finish() override;

    SDL_Renderer* renderer() const { return renderer_; }
    size_t cachedTexts() const { return texts_.size(); }

private:
    struct TextTexture {
        SDL_Texture* tex = nullptr;
        uint64_t lastUsed = 0;
    };
    // What a documents file looked like when it was read: a file replaced
    // since (renamed over it, or written again) differs in one of these.
    struct FileStamp {
        bool operator==(const FileStamp& o) const {
            return inode == o.inode && size == o.size && mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
        }
        bool operator!=(const FileStamp& o) const { return !(*this == o); }
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t mtimeSec = 0, mtimeNsec = 0;
    };
    struct Loaded {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        FileStamp stamp;  // documents images only
    };
    void flushFills();
    void drawTexture(SDL_Texture* tex, int tw, int th, const Quad& q, Color tint, BlendMode blend);
    const Loaded* imageTexture(Folder folder, const std::string& file);
    const Loaded* documentsTexture(const std::string& file);
    // False when there is no regular file at path.
    static bool stampOf(const std::string& path, FileStamp& out);
    Loaded load(const std::string& path, Folder folder, const std::string& file);

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    ImageFiles& images_;
    float scale_ = 1;
    bool software_ = false;
    uint64_t frame_ = 0;
    std::vector<SDL_Vertex> pending_;
    BlendMode pendingBlend_ = BlendMode::Normal;
    std::unordered_map<std::string, Loaded> imagesLoaded_;     // resource images, by path
    std::unordered_map<std::string, Loaded> documentsLoaded_;  // documents images, by path
    std::unordered_map<std::string, TextTexture> texts_;
};

}  // namespace eng::sdl
