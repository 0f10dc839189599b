// A Canvas on an SDL renderer: the window's accelerated one, or the software
// renderer that headless screenshots use. Images are loaded on first use and
// kept; a missing or undecodable image is reported once by name and then
// simply not drawn. Text textures are cached and dropped when unused.
#pragma once

#include <SDL.h>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backends/sdl/fonts.h"
#include "engine/canvas.h"

namespace eng::sdl {

class ImageFiles : public AssetChecker {
public:
    explicit ImageFiles(std::string resourceDir) : dir_(std::move(resourceDir)) {}
    // The file to load for an image name at a pixel scale: the "@2x" file at
    // scale 2 and more when there is one. Empty when neither exists.
    std::string pathFor(const std::string& name, float scale) const;
    void checkImage(const std::string& name) override;
    // Reports a problem with an image once; later reports of it are dropped.
    void reportOnce(const std::string& name, const std::string& what);

private:
    std::string dir_;
    std::set<std::string> reported_;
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
    void image(const std::string& file, const Quad& q, Color tint, BlendMode blend) override;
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
    void flushFills();
    void drawTexture(SDL_Texture* tex, int tw, int th, const Quad& q, Color tint, BlendMode blend);
    SDL_Texture* imageTexture(const std::string& file, int& w, int& h);

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    ImageFiles& images_;
    float scale_ = 1;
    bool software_ = false;
    uint64_t frame_ = 0;
    std::vector<SDL_Vertex> pending_;
    BlendMode pendingBlend_ = BlendMode::Normal;
    struct Loaded {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
    };
    std::unordered_map<std::string, Loaded> imagesLoaded_;  // by path
    std::unordered_map<std::string, TextTexture> texts_;
};

}  // namespace eng::sdl
