// The page's canvas: the engine's Canvas drawn through WebGL by the page's
// script (web_library.js, web_page.js). Images are decoded by the browser and
// drawn from their first frame after they have loaded; texts are laid out and
// lettered by the browser in the game's fonts (loaded from their files before
// the game starts) and drawn as textures. What a frame draws is kept here as
// one list of vertices and sent in one call for each run of pieces of the
// same texture, blend and cut, in drawing order.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/canvas.h"
#include "engine/display.h"

namespace eng::web {

// Texts measured and lettered by the browser, at whole pixel sizes as the
// desktop's fonts are.
class WebFonts : public TextMeasurer {
public:
    // Size in pixels of `text` laid out in `style` at `scale` pixels per unit.
    Vec2 layoutPixels(const std::string& text, const TextStyle& style, float scale);
    Vec2 measure(const std::string& text, const TextStyle& style) override;
    static int pixelSize(float size, float scale);
    static int wrapPixels(const TextStyle& style, float scale);
    // What a laid-out text depends on, as one string.
    static std::string keyOf(const std::string& text, const TextStyle& style, float scale);

private:
    std::unordered_map<std::string, Vec2> sizes_;
};

// The browser loads the pictures. Those shipped with the game are taken as
// they are; a picture of the documents or downloads folder (a downloaded
// one) is one whose header gives its kind and a size of at most
// kMostPicturePixels each way (engine/picture_header.h): the browser
// decodes it later, on its own, so its header is what can be known at once.
class WebImages : public AssetChecker {
public:
    explicit WebImages(std::string documentsDir);
    void checkImage(Folder, const std::string&) override {}
    bool imageDecodes(Folder folder, const std::string& name) override;
    PictureCheck pictureCheck() override;
    // Where a plain name of the documents or downloads folder lies in the
    // page's file system; empty for any other name or folder.
    std::string fileIn(Folder folder, const std::string& name) const;

private:
    std::string documents_;
    std::string downloads_;
};

class WebCanvas : public Canvas {
public:
    WebCanvas(WebFonts& fonts, const WebImages& images) : fonts_(fonts), images_(images) {}
    ~WebCanvas() override;

    // Whether the page has a drawing context: the browser may take it away
    // and give it back later (the page then uploads every texture again).
    static bool drawable();
    // The drawing buffer's size in pixels, at the start of each frame.
    void begin(int width, int height);
    void setPixelScale(float s) { scale_ = s; }
    float pixelScale() const override { return scale_; }
    void clear(Color c) override;
    void fill(const std::vector<Vertex>& triangles, BlendMode blend) override;
    void image(Folder folder, const std::string& file, const Quad& q, Color tint, BlendMode blend) override;
    Vec2 textPixels(const std::string& text, const TextStyle& style) override;
    void text(const std::string& text, const TextStyle& style, const Quad& q, Color color, BlendMode blend) override;
    void clip(const PixelBox* box) override;
    void finish() override;

    // Calls sent in the last frame finished.
    int lastCalls() const { return lastCalls_; }

private:
    struct TextTexture {
        int id = 0;
        uint64_t lastUsed = 0;
    };
    void use(int texture, BlendMode blend);
    void flush();
    void quad(int texture, const Quad& q, Color tint, BlendMode blend);
    void vertex(Vec2 p, float u, float v, Color c);

    WebFonts& fonts_;
    const WebImages& images_;
    float scale_ = 1;
    // The page's texture ids: 0 is its white texel, for plain fills; -1 a
    // picture not asked for, whose header is not one to decode.
    std::unordered_map<std::string, int> textures_[3][2];  // [Folder][hires]
    // The documents folder's change count when the pictures of the documents
    // and downloads folders were last asked for: once it moves, they are
    // read again (a replaced picture shows).
    uint64_t documentsSeen_ = 0;
    std::unordered_map<std::string, TextTexture> texts_;
    std::vector<float> vertices_;
    int texture_ = 0;
    BlendMode blend_ = BlendMode::Normal;
    // The cut the page draws under (clip); none when not clipped_.
    bool clipped_ = false;
    PixelBox clip_;
    uint64_t frame_ = 0;
    int calls_ = 0, lastCalls_ = 0;
};

}  // namespace eng::web
