// What drawing asks of a backend: untextured coloured triangles, images and
// texts placed on quads, all in device pixels. Keeping it this narrow lets a
// window, a headless screenshot and a later browser backend share one scene
// walk.
#pragma once

#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/letterbox.h"

namespace eng {

struct Vertex {
    Vec2 pos;
    Color color;
};

// Corners in order: top left, top right, bottom right, bottom left (as the
// unrotated image sees them).
struct Quad {
    Vec2 p[4];
};

class Canvas {
public:
    virtual ~Canvas() = default;
    // Device pixels per content unit; picks "@2x" images at 2 and more.
    virtual float pixelScale() const = 0;
    virtual void clear(Color c) = 0;
    // Triangles, three vertices each.
    virtual void fill(const std::vector<Vertex>& triangles, BlendMode blend) = 0;
    // The picture `file` from `folder`; one that cannot be loaded is not drawn.
    virtual void image(Folder folder, const std::string& file, const Quad& q, Color tint, BlendMode blend) = 0;
    // Size in device pixels that `text` takes when drawn at this canvas's scale.
    virtual Vec2 textPixels(const std::string& text, const TextStyle& style) = 0;
    virtual void text(const std::string& text, const TextStyle& style, const Quad& q, Color color,
                      BlendMode blend) = 0;
    // What is given from now on shows only within `box` (device pixels),
    // or anywhere when it is null; clear() and finish() drop the cut. A
    // canvas that cannot cut draws everything whole.
    virtual void clip(const PixelBox* box) { (void)box; }
    // Called once a frame has been drawn: a canvas may hold back what it was
    // given until then (to send it in fewer calls), and tidy its caches.
    virtual void finish() {}
};

// The colour under the letterbox bars and behind everything drawn.
constexpr Color kBackdropColour{0, 0, 0, 1};

// Draws the stage: contentToPixels maps content units onto the canvas, and
// whatever falls off the canvas is lost (a screenshot of the content area).
void drawScene(const Stage& stage, Canvas& canvas, const Affine& contentToPixels);

// Draws the stage letterboxed into a surface of w by h pixels (a window,
// a page). Everything is cut exactly at the content's edge, but backdrops
// (DisplayObject::isBackdrop): those go on into the bars out to the
// surface's edges, so that on any shape of surface the bars show the
// backdrop and nothing else stops at some edge of its own.
// With a strip below the content (Stage::stripHeight), the content and the
// strip are fitted together, the strip's own objects cut to it and the
// backdrops carried on beneath it too.
void drawLetterboxed(const Stage& stage, Canvas& canvas, const Letterbox& box, int w, int h);

// A picture of the 320 by 480 area at `scale` pixels a unit (a screenshot):
// the content filling it; with a strip, the content and the strip fitted
// into it as into a window of that shape (the content a little smaller,
// the strip under it, the backdrops in the bars beside them).
void drawAreaPicture(const Stage& stage, Canvas& canvas, float scale);

}  // namespace eng
