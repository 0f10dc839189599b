// A frame's draw list as the scene walk hands it to a canvas: the clear,
// every image and text quad and every fill, in order. RecordingCanvas takes
// it from eng::drawScene; the peer replays it with plain SDL calls, and the
// sums here say how much the frame asks of the rasteriser.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/backends/sdl/fonts.h"
#include "engine/canvas.h"

namespace peer {

struct DrawItem {
    enum class Kind { Image, Text, Fill };
    Kind kind = Kind::Image;
    eng::Folder folder = eng::Folder::Resources;
    std::string file;  // the image's name, or the text itself
    eng::TextStyle style;  // texts only
    eng::Quad quad{};      // images and texts
    eng::Color tint{1, 1, 1, 1};
    eng::BlendMode blend = eng::BlendMode::Normal;
    std::vector<eng::Vertex> triangles;  // fills only
};

struct DrawList {
    eng::Color clear{0, 0, 0, 1};
    float pixelScale = 1;
    std::vector<DrawItem> items;

    int images() const;
    int texts() const;
    int fillCalls() const;
    // Runs of fills of one blend with no quad between them: what a canvas
    // that queues fills until the next image sends as one geometry call.
    int fillBatches() const;
    // Images plus texts plus fill batches.
    int drawCalls() const { return images() + texts() + fillBatches(); }
};

// Records every call; measures texts with the game's own font library, so
// that the walk lays them out exactly as on the window's canvas.
class RecordingCanvas : public eng::Canvas {
public:
    RecordingCanvas(eng::sdl::FontLibrary& fonts, float scale) : fonts_(fonts), scale_(scale) {}
    DrawList take() { return std::move(list_); }
    const DrawList& list() const { return list_; }

    float pixelScale() const override { return scale_; }
    void clear(eng::Color c) override;
    void fill(const std::vector<eng::Vertex>& triangles, eng::BlendMode blend) override;
    void image(eng::Folder folder, const std::string& file, const eng::Quad& q, eng::Color tint,
               eng::BlendMode blend) override;
    eng::Vec2 textPixels(const std::string& text, const eng::TextStyle& style) override;
    void text(const std::string& text, const eng::TextStyle& style, const eng::Quad& q, eng::Color color,
              eng::BlendMode blend) override;

private:
    eng::sdl::FontLibrary& fonts_;
    float scale_;
    DrawList list_;
};

// Area in device pixels asked of the rasteriser: every quad and triangle as
// it is given (off-screen parts included), and the part inside the target.
struct PixelArea {
    double images = 0, texts = 0, fills = 0;
    double imagesOnScreen = 0, textsOnScreen = 0, fillsOnScreen = 0;
    // Quads (images and texts) that cover no pixel of the target, and those
    // whose opacity rounds to nothing: drawn, yet never seen.
    int quadsOutside = 0, quadsInvisible = 0;
    double total() const { return images + texts + fills; }
    double totalOnScreen() const { return imagesOnScreen + textsOnScreen + fillsOnScreen; }
};
PixelArea pixelArea(const DrawList& list, int targetW, int targetH);

// Area by file name (texts as "(texts)", fills as "(fills)"): the whole of
// each quad or triangle, and its part inside the target; largest whole first.
struct FileArea {
    std::string name;
    double whole = 0, onScreen = 0;
    int count = 0;  // quads, or fill calls
};
std::vector<FileArea> areaByFile(const DrawList& list, int targetW, int targetH);

}  // namespace peer
