// The scene walk: every visible object, back to front, turned into triangles,
// image quads and text quads for a Canvas. Shapes are tessellated here so that
// all backends draw the same outlines. Letterboxed, the walk cuts everything
// at the content's edge (what shows in the strip below the content at the
// strip's edge) and carries backdrops on into the bars and beneath the strip.
#include <algorithm>
#include <cmath>

#include "engine/canvas.h"

namespace eng {

namespace {

Color withAlpha(Color c, float alpha) {
    c.a = std::clamp(c.a * alpha, 0.0f, 1.0f);
    return c;
}

// The paint's colour at local point p of a box.
Color paintAt(const Paint& paint, const Bounds& box, Vec2 p, float alpha) {
    if (!paint.gradient) return withAlpha(paint.color, alpha);
    float t = 0;
    // The floor keeps a box of no width or height from dividing by zero below.
    float w = std::max(box.width(), 1e-6f), h = std::max(box.height(), 1e-6f);
    switch (paint.direction) {
        case GradientDirection::Down: t = (p.y - box.yMin) / h; break;
        case GradientDirection::Up: t = (box.yMax - p.y) / h; break;
        case GradientDirection::Right: t = (p.x - box.xMin) / w; break;
        case GradientDirection::Left: t = (box.xMax - p.x) / w; break;
    }
    // Points beyond the box take the nearest end colour. A circle can have such points, as its
    // outline comes from the radius but its box from width and height.
    t = std::clamp(t, 0.0f, 1.0f);
    const Color &a = paint.color, &b = paint.color2;
    // The alphas of the two colours are blended too, so a gradient may fade out; the object's
    // opacity is applied after that.
    return withAlpha({a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t},
                     alpha);
}

// One segment for every two pixels of radius: 20 pixels give 10 segments per quarter turn. Tiny
// corners still get 3, and from 48 pixels on the count stays at 24.
int arcSegments(float radiusPixels) { return std::clamp(static_cast<int>(radiusPixels / 2), 3, 24); }

// Outline of a rounded box, clockwise from the top left corner's arc. With
// radius 0 the corners collapse to points (each still `seg + 1` long so that an
// inner and an outer outline pair up point for point).
void roundedOutline(const Bounds& b, float radius, int seg, std::vector<Vec2>& out) {
    out.clear();
    // At most half the shorter side, so that neighbouring arcs meet but never cross: a 100 by 40
    // box asked for radius 30 gets 20.
    float r = std::clamp(radius, 0.0f, std::min(b.width(), b.height()) / 2);
    struct Corner {
        // The arc's centre and its starting angle in degrees. With y pointing down, growing angles
        // run clockwise: the top left arc goes from 180 (left) to 270 (up).
        float cx, cy, a0;
    } corners[4] = {{b.xMin + r, b.yMin + r, 180}, {b.xMax - r, b.yMin + r, 270},
                    {b.xMax - r, b.yMax - r, 0}, {b.xMin + r, b.yMax - r, 90}};
    for (const auto& c : corners) {
        // Both ends of the arc are included, as the straight sides are simply the gaps between one
        // corner's last point and the next one's first. The result always has 4 * (seg + 1)
        // points.
        for (int i = 0; i <= seg; ++i) {
            double a = (c.a0 + 90.0 * i / seg) * M_PI / 180.0;
            out.push_back({c.cx + r * static_cast<float>(std::cos(a)), c.cy + r * static_cast<float>(std::sin(a))});
        }
    }
}

// Gives exactly seg points without repeating the first; the fan needs no closing point and the
// ring wraps round by itself.
void circleOutline(Vec2 c, float r, int seg, std::vector<Vec2>& out) {
    out.clear();
    for (int i = 0; i < seg; ++i) {
        double a = 2 * M_PI * i / seg;
        out.push_back({c.x + r * static_cast<float>(std::cos(a)), c.y + r * static_cast<float>(std::sin(a))});
    }
}

// The walk's working space, kept from one frame to the next so that a frame
// allocates nothing once the buffers have grown to the busiest scene's size.
struct Scratch {
    // Refilled for each shape, so a canvas can't count on the vertices after its fill call
    // returns.
    std::vector<Vertex> tris;
    std::vector<Vec2> outline, outer, inner;
};

// One for each thread that draws (a window and a test may each draw).
Scratch& scratchOfThisThread() {
    thread_local Scratch scratch;
    return scratch;
}

class Walker {
public:
    // With `frame`, the walk is letterboxed: see drawLetterboxed.
    Walker(Canvas& canvas, Scratch& scratch, const LetterboxPixels* frame = nullptr)
        : canvas_(canvas),
          scale_(canvas.pixelScale()),
          frame_(frame),
          tris_(scratch.tris),
          outline_(scratch.outline),
          outer_(scratch.outer),
          inner_(scratch.inner) {}

    void draw(const DisplayObject& obj, const Affine& parent, float parentAlpha, bool inStrip = false) {
        if (!obj.isVisible) return;
        float alpha = parentAlpha * std::clamp(obj.alpha, 0.0f, 1.0f);
        if (alpha <= 0) return;
        Affine m = parent * obj.localTransform();
        inStrip = inStrip || obj.inStrip;
        if (frame_ && !obj.isGroup()) {
            if (inStrip) {
                clipTo(kStrip);
            } else {
                if (obj.isBackdrop) beyond(obj, m, alpha);
                clipTo(kContent);
            }
        }
        switch (obj.kind()) {
            case Kind::Group:
                for (const auto& c : static_cast<const Group&>(obj).children()) draw(*c, m, alpha, inStrip);
                break;
            case Kind::Image: drawImage(static_cast<const ImageObject&>(obj), m, alpha); break;
            case Kind::Rect: drawRect(static_cast<const RectObject&>(obj), m, alpha); break;
            case Kind::Circle: drawCircle(static_cast<const CircleObject&>(obj), m, alpha); break;
            case Kind::Line: drawLine(static_cast<const LineObject&>(obj), m, alpha); break;
            case Kind::Text: drawText(static_cast<const TextObject&>(obj), m, alpha); break;
        }
    }

    // Lets whatever comes next show anywhere again.
    void unclip() { clipTo(kNowhere); }

private:
    // What the canvas is cut to: nothing, the content, the strip, or bar i
    // (0 to 3).
    static constexpr int kNowhere = -3, kContent = -2, kStrip = -1;
    void clipTo(int where) {
        if (!frame_ || where == clip_) return;
        clip_ = where;
        canvas_.clip(where == kNowhere   ? nullptr
                     : where == kContent ? &frame_->content
                     : where == kStrip   ? &frame_->strip
                                         : &frame_->bars[where]);
    }

    // A backdrop carried on into each bar and beneath the strip, cut to it.
    void beyond(const DisplayObject& obj, const Affine& m, float alpha) {
        if (obj.kind() != Kind::Image && obj.kind() != Kind::Rect) return;
        if (!m.invertible()) return;
        const auto& shape = static_cast<const ShapeObject&>(obj);
        Bounds box = anchored(shape.width, shape.height, shape.anchorX, shape.anchorY);
        if (box.width() <= 0 || box.height() <= 0) return;
        Affine back = m.inverse();
        // The strip first, if there is one, then each bar.
        const int first = frame_->strip.empty() ? 0 : -1;
        for (int i = first; i < frame_->barCount; ++i) {
            const int where = i < 0 ? kStrip : i;
            const PixelBox& bar = i < 0 ? frame_->strip : frame_->bars[i];
            // The bar in the object's own units.
            Bounds there;
            for (Vec2 p : {Vec2{float(bar.x0), float(bar.y0)}, Vec2{float(bar.x1), float(bar.y0)},
                           Vec2{float(bar.x1), float(bar.y1)}, Vec2{float(bar.x0), float(bar.y1)}})
                there.add(back.apply(p));
            clipTo(where);
            if (obj.kind() == Kind::Image)
                repeatImage(static_cast<const ImageObject&>(obj), box, there, m, alpha);
            else
                continueFill(static_cast<const RectObject&>(obj), box, there, m, alpha);
        }
    }

    // The picture over `area` (local units) as copies of itself side by
    // side, those an odd number of places across mirrored across, those an
    // odd number up or down mirrored up and down: every edge meets its own
    // mirror image. A picture so small that its copies would run into the
    // thousands is not carried on.
    void repeatImage(const ImageObject& img, const Bounds& box, const Bounds& area, const Affine& m, float alpha) {
        constexpr double kMostCopies = 256;
        const double w = box.width(), h = box.height();
        const double i0 = std::floor((area.xMin - box.xMin) / w), i1 = std::floor((area.xMax - box.xMin) / w);
        const double j0 = std::floor((area.yMin - box.yMin) / h), j1 = std::floor((area.yMax - box.yMin) / h);
        if ((i1 - i0 + 1) * (j1 - j0 + 1) > kMostCopies) return;
        const Color tint = withAlpha(img.fill.color, alpha);
        // Each edge reckoned once, so that neighbours share it to the bit.
        auto xAt = [&](double i) { return static_cast<float>(box.xMin + i * w); };
        auto yAt = [&](double j) { return static_cast<float>(box.yMin + j * h); };
        for (double j = j0; j <= j1; ++j) {
            bool flipY = static_cast<long long>(j) % 2 != 0;
            float top = yAt(flipY ? j + 1 : j), bottom = yAt(flipY ? j : j + 1);
            for (double i = i0; i <= i1; ++i) {
                bool flipX = static_cast<long long>(i) % 2 != 0;
                float left = xAt(flipX ? i + 1 : i), right = xAt(flipX ? i : i + 1);
                // Corners as the picture sees them: its top left first.
                Quad q{{m.apply({left, top}), m.apply({right, top}), m.apply({right, bottom}), m.apply({left, bottom})}};
                canvas_.image(img.folder, img.file, q, tint, img.blend);
            }
        }
    }

    // The rectangle's fill over `area` (local units): the area cut along the
    // box's edges into up to nine, each filled with the paint at its
    // corners, which a gradient holds at its end colours beyond the box.
    void continueFill(const RectObject& r, const Bounds& box, const Bounds& area, const Affine& m, float alpha) {
        auto within = [](float v, float lo, float hi) { return std::clamp(v, lo, hi); };
        const float xs[4] = {area.xMin, within(box.xMin, area.xMin, area.xMax), within(box.xMax, area.xMin, area.xMax),
                             area.xMax};
        const float ys[4] = {area.yMin, within(box.yMin, area.yMin, area.yMax), within(box.yMax, area.yMin, area.yMax),
                             area.yMax};
        tris_.clear();
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                Vec2 c[4] = {{xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
                Vertex v[4];
                for (int k = 0; k < 4; ++k) v[k] = {m.apply(c[k]), paintAt(r.fill, box, c[k], alpha)};
                tris_.insert(tris_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
            }
        }
        canvas_.fill(tris_, r.blend);
    }

    // The box in local units with the anchor at the origin, which makes the anchor the point the
    // object turns and scales about. A 100 by 50 box anchored at 0.5, 0.5 spans -50..50 by
    // -25..25.
    static Bounds anchored(float w, float h, float ax, float ay) {
        Bounds b;
        b.add(Vec2{-ax * w, -ay * h});
        b.add(Vec2{(1 - ax) * w, (1 - ay) * h});
        return b;
    }
    static Quad quadOf(const Bounds& b, const Affine& m) {
        return Quad{{m.apply({b.xMin, b.yMin}), m.apply({b.xMax, b.yMin}), m.apply({b.xMax, b.yMax}),
                     m.apply({b.xMin, b.yMax})}};
    }
    // Pixels per local unit along the object's larger axis, for choosing how
    // finely to cut curves.
    static float linearScale(const Affine& m) {
        // The square root of the area factor, which for scales 2 and 8 is 4. The absolute value
        // admits mirrored objects, and the floor keeps the result above zero.
        return std::sqrt(std::max(std::fabs(m.determinant()), 1e-6f));
    }

    // A convex outline as a fan from its first point. Gradients are linear,
    // so any triangulation shades them exactly.
    void fan(const std::vector<Vec2>& outline, const Affine& m, const Paint& paint, const Bounds& box, float alpha,
             BlendMode blend) {
        if (outline.size() < 3) return;
        tris_.clear();
        // Positions are transformed but colours are taken at the local point, so a gradient turns
        // with its object.
        Vertex v0{m.apply(outline[0]), paintAt(paint, box, outline[0], alpha)};
        for (size_t i = 1; i + 1 < outline.size(); ++i) {
            Vec2 a = outline[i], b = outline[i + 1];
            tris_.push_back(v0);
            tris_.push_back({m.apply(a), paintAt(paint, box, a, alpha)});
            tris_.push_back({m.apply(b), paintAt(paint, box, b, alpha)});
        }
        canvas_.fill(tris_, blend);
    }

    void ring(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, const Affine& m, Color color,
              BlendMode blend) {
        // Points are joined by index, so both outlines must have been built with the same segment
        // count.
        if (outer.size() != inner.size() || outer.size() < 2) return;
        tris_.clear();
        for (size_t i = 0; i < outer.size(); ++i) {
            // Wraps from the last point to the first to close the band.
            size_t j = (i + 1) % outer.size();
            Vertex o0{m.apply(outer[i]), color}, o1{m.apply(outer[j]), color};
            Vertex i0{m.apply(inner[i]), color}, i1{m.apply(inner[j]), color};
            tris_.insert(tris_.end(), {o0, o1, i1, o0, i1, i0});
        }
        canvas_.fill(tris_, blend);
    }

    void drawImage(const ImageObject& img, const Affine& m, float alpha) {
        Bounds b = anchored(img.width, img.height, img.anchorX, img.anchorY);
        canvas_.image(img.folder, img.file, quadOf(b, m), withAlpha(img.fill.color, alpha), img.blend);
        if (img.strokeWidth > 0) outline(b, 0, 1, img.strokeWidth, m, withAlpha(img.strokeColor, alpha), img.blend);
    }

    // An outline straddling a box's edge, half inside and half outside.
    void outline(const Bounds& b, float radius, int seg, float width, const Affine& m, Color colour, BlendMode blend) {
        // A stroke of 4 on a box spanning 0..100 runs from -2..102 outside to 2..98 inside.
        float s = width / 2;
        Bounds ob = b, ib = b;
        ob.xMin -= s, ob.yMin -= s, ob.xMax += s, ob.yMax += s;
        ib.xMin += s, ib.yMin += s, ib.xMax -= s, ib.yMax -= s;
        // Radii shift by the same half width to keep the band even round the corners: radius 10
        // with stroke 4 gives 12 and 8. A square corner stays square outside.
        roundedOutline(ob, radius > 0 ? radius + s : 0, seg, outer_);
        roundedOutline(ib, std::max(0.0f, radius - s), seg, inner_);
        ring(outer_, inner_, m, colour, blend);
    }

    void drawRect(const RectObject& r, const Affine& m, float alpha) {
        Bounds b = anchored(r.width, r.height, r.anchorX, r.anchorY);
        int seg = r.cornerRadius > 0 ? arcSegments(r.cornerRadius * linearScale(m)) : 1;
        if (r.cornerRadius > 0) {
            roundedOutline(b, r.cornerRadius, seg, outline_);
        } else {
            // A plain box: two triangles.
            outline_ = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
        }
        // The fill goes first, as the inner half of the stroke lies over it.
        fan(outline_, m, r.fill, b, alpha, r.blend);
        if (r.strokeWidth > 0) outline(b, r.cornerRadius, seg, r.strokeWidth, m, withAlpha(r.strokeColor, alpha), r.blend);
    }

    void drawCircle(const CircleObject& c, const Affine& m, float alpha) {
        Bounds b = anchored(c.width, c.height, c.anchorX, c.anchorY);
        // Includes the stroke, so that its outer edge is cut finely enough as well.
        float rp = (c.radius + c.strokeWidth) * linearScale(m);
        int seg = std::clamp(static_cast<int>(rp * 1.5f), 12, 128);
        circleOutline(b.centre(), c.radius, seg, outline_);
        fan(outline_, m, c.fill, b, alpha, c.blend);
        if (c.strokeWidth > 0) {
            float s = c.strokeWidth / 2;
            circleOutline(b.centre(), c.radius + s, seg, outer_);
            // A stroke wider than the diameter shrinks the inner outline to the centre, and the
            // ring becomes a full disc.
            circleOutline(b.centre(), std::max(0.0f, c.radius - s), seg, inner_);
            ring(outer_, inner_, m, withAlpha(c.strokeColor, alpha), c.blend);
        }
    }

    void drawLine(const LineObject& l, const Affine& m, float alpha) {
        if (l.points.size() < 2 || l.strokeWidth <= 0) return;
        tris_.clear();
        Color col = withAlpha(l.strokeColor, alpha);
        float h = l.strokeWidth / 2;
        for (size_t i = 0; i + 1 < l.points.size(); ++i) {
            Vec2 a = l.points[i], b = l.points[i + 1];
            float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
            // Repeated points have no direction, and dividing by their length would fail.
            if (len <= 0) continue;
            // The segment's normal, scaled to half the stroke: from (0,0) to (10,0) at width 4 it
            // is (0,2), giving a rectangle from y -2 to 2.
            float nx = -dy / len * h, ny = dx / len * h;
            Vertex v0{m.apply({a.x + nx, a.y + ny}), col}, v1{m.apply({b.x + nx, b.y + ny}), col};
            Vertex v2{m.apply({b.x - nx, b.y - ny}), col}, v3{m.apply({a.x - nx, a.y - ny}), col};
            tris_.insert(tris_.end(), {v0, v1, v2, v0, v2, v3});
        }
        canvas_.fill(tris_, l.blend);
    }

    void drawText(const TextObject& t, const Affine& m, float alpha) {
        if (t.text().empty()) return;
        Vec2 px = canvas_.textPixels(t.text(), t.style);
        if (px.x <= 0 || px.y <= 0) return;
        Bounds block = t.letteringBox(Vec2{px.x / scale_, px.y / scale_});
        if (t.embossed) {
            Affine up = m * Affine::translateRotateScale(-1, -1, 0, 1, 1);
            Affine down = m * Affine::translateRotateScale(1, 1, 0, 1, 1);
            canvas_.text(t.text(), t.style, quadOf(block, up), Color{1, 1, 1, 0.5f * alpha}, t.blend);
            canvas_.text(t.text(), t.style, quadOf(block, down), Color{0, 0, 0, 0.5f * alpha}, t.blend);
        }
        canvas_.text(t.text(), t.style, quadOf(block, m), withAlpha(t.fill.color, alpha), t.blend);
    }

    Canvas& canvas_;
    float scale_;
    const LetterboxPixels* frame_;
    int clip_ = kNowhere;
    std::vector<Vertex>& tris_;
    std::vector<Vec2>& outline_;
    std::vector<Vec2>& outer_;
    std::vector<Vec2>& inner_;
};

}  // namespace

void drawScene(const Stage& stage, Canvas& canvas, const Affine& contentToPixels) {
    Walker w(canvas, scratchOfThisThread());
    w.draw(stage, contentToPixels, 1.0f);
    canvas.finish();
}

void drawLetterboxed(const Stage& stage, Canvas& canvas, const Letterbox& box, int w, int h) {
    const Affine contentToPixels = Affine::scaleOffset(box.scale, box.offsetX, box.offsetY);
    const LetterboxPixels frame = letterboxPixels(box, w, h);
    // The content fills the surface: its edge is the surface's, and nothing
    // lies beyond it.
    if (frame.barCount == 0 && frame.strip.empty()) {
        drawScene(stage, canvas, contentToPixels);
        return;
    }
    Walker walk(canvas, scratchOfThisThread(), &frame);
    walk.draw(stage, contentToPixels, 1.0f);
    walk.unclip();
    canvas.finish();
}

void drawAreaPicture(const Stage& stage, Canvas& canvas, float scale) {
    if (stage.stripHeight <= 0) {
        drawScene(stage, canvas, Affine::scaleOffset(scale, 0, 0));
        return;
    }
    const int w = static_cast<int>(std::lround(kContentWidth * scale));
    const int h = static_cast<int>(std::lround(kContentHeight * scale));
    drawLetterboxed(stage, canvas, fitContent(w, h, stage.stripHeight), w, h);
}

}  // namespace eng
