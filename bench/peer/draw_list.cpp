/*
 * Records the drawing calls of a frame as a list and measures that list. RecordingCanvas starts a
 * new list at clear() and appends an item for each fill, image and text in the order they come,
 * which fillBatches() relies on. The measuring functions only read the list: they take each
 * shape's area whole and again after clipping it to a target of the given size, summed by kind in
 * pixelArea and by name in areaByFile.
 */
#include "peer/draw_list.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace peer {

namespace {

int countKind(const DrawList& l, DrawItem::Kind k) {
    return static_cast<int>(std::count_if(l.items.begin(), l.items.end(), [k](const DrawItem& i) { return i.kind == k; }));
}

double polygonArea(const std::vector<eng::Vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const eng::Vec2 &u = p[i], &v = p[(i + 1) % p.size()];
        // The coordinates are widened before they are multiplied, so that large products keep
        // their precision when nearly equal ones are subtracted.
        a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
    }
    return std::fabs(a) / 2;
}

// Sutherland-Hodgman against the target rectangle, one edge at a time.
std::vector<eng::Vec2> clipToRect(std::vector<eng::Vec2> poly, float w, float h) {
    // Replaces poly with its part on the inner side of one edge. The four passes work on each
    // other's result, so each must finish before the next begins.
    auto clipEdge = [&](auto inside, auto cross) {
        std::vector<eng::Vec2> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            eng::Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cross(a, b));
        }
        poly = std::move(out);
    };
    // Used only for points on opposite sides of the line, so the division is by a nonzero number.
    // x is set, not computed, so the point lies exactly on the edge: (90, 10) and (110, 20) cut at
    // 100 give (100, 15).
    auto atX = [](eng::Vec2 a, eng::Vec2 b, float x) {
        float t = (x - a.x) / (b.x - a.x);
        return eng::Vec2{x, a.y + t * (b.y - a.y)};
    };
    auto atY = [](eng::Vec2 a, eng::Vec2 b, float y) {
        float t = (y - a.y) / (b.y - a.y);
        return eng::Vec2{a.x + t * (b.x - a.x), y};
    };
    clipEdge([](eng::Vec2 p) { return p.x >= 0; }, [&](eng::Vec2 a, eng::Vec2 b) { return atX(a, b, 0); });
    // Nothing is left inside, and the area of an empty polygon is 0.
    if (poly.empty()) return poly;
    clipEdge([w](eng::Vec2 p) { return p.x <= w; }, [&](eng::Vec2 a, eng::Vec2 b) { return atX(a, b, w); });
    if (poly.empty()) return poly;
    clipEdge([](eng::Vec2 p) { return p.y >= 0; }, [&](eng::Vec2 a, eng::Vec2 b) { return atY(a, b, 0); });
    if (poly.empty()) return poly;
    clipEdge([h](eng::Vec2 p) { return p.y <= h; }, [&](eng::Vec2 a, eng::Vec2 b) { return atY(a, b, h); });
    return poly;
}

}  // namespace

int DrawList::images() const { return countKind(*this, DrawItem::Kind::Image); }
int DrawList::texts() const { return countKind(*this, DrawItem::Kind::Text); }
int DrawList::fillCalls() const { return countKind(*this, DrawItem::Kind::Fill); }

// Counts runs of neighbouring fills with the same blend. Two such fills, an image and a third fill
// make two batches, because prev follows items of each kind and the image ends the run.
int DrawList::fillBatches() const {
    int n = 0;
    const DrawItem* prev = nullptr;
    for (const auto& i : items) {
        if (i.kind == DrawItem::Kind::Fill && !(prev && prev->kind == DrawItem::Kind::Fill && prev->blend == i.blend))
            ++n;
        prev = &i;
    }
    return n;
}

// Drops what was recorded before, so a list holds one frame and must be read before the next
// clear.
void RecordingCanvas::clear(eng::Color c) {
    list_ = DrawList{};
    list_.clear = c;
    list_.pixelScale = scale_;
}

void RecordingCanvas::fill(const std::vector<eng::Vertex>& triangles, eng::BlendMode blend) {
    if (triangles.size() < 3) return;
    DrawItem it;
    it.kind = DrawItem::Kind::Fill;
    it.blend = blend;
    // Keeps whole triangles only: of 8 vertices the first 6 are stored.
    it.triangles.assign(triangles.begin(), triangles.begin() + static_cast<long>(triangles.size() / 3 * 3));
    list_.items.push_back(std::move(it));
}

void RecordingCanvas::image(eng::Folder folder, const std::string& file, const eng::Quad& q, eng::Color tint,
                            eng::BlendMode blend) {
    DrawItem it;
    it.kind = DrawItem::Kind::Image;
    it.folder = folder;
    it.file = file;
    it.quad = q;
    it.tint = tint;
    it.blend = blend;
    list_.items.push_back(std::move(it));
}

// Measures with the same scale that clear() stores in the list, so text sizes and the recorded
// frame agree.
eng::Vec2 RecordingCanvas::textPixels(const std::string& text, const eng::TextStyle& style) {
    return fonts_.layoutPixels(text, style, scale_);
}

void RecordingCanvas::text(const std::string& text, const eng::TextStyle& style, const eng::Quad& q, eng::Color color,
                           eng::BlendMode blend) {
    DrawItem it;
    it.kind = DrawItem::Kind::Text;
    // The words go into the field that holds an image's file name, so a reader must check kind
    // before treating it as a file.
    it.file = text;
    it.style = style;
    it.quad = q;
    it.tint = color;
    it.blend = blend;
    list_.items.push_back(std::move(it));
}

PixelArea pixelArea(const DrawList& list, int targetW, int targetH) {
    PixelArea a;
    auto w = static_cast<float>(targetW), h = static_cast<float>(targetH);
    for (const auto& i : list.items) {
        if (i.kind == DrawItem::Kind::Fill) {
            for (size_t t = 0; t + 2 < i.triangles.size(); t += 3) {
                std::vector<eng::Vec2> tri{i.triangles[t].pos, i.triangles[t + 1].pos, i.triangles[t + 2].pos};
                a.fills += polygonArea(tri);
                a.fillsOnScreen += polygonArea(clipToRect(tri, w, h));
            }
        } else {
            std::vector<eng::Vec2> quad(std::begin(i.quad.p), std::end(i.quad.p));
            double all = polygonArea(quad), shown = polygonArea(clipToRect(quad, w, h));
            (i.kind == DrawItem::Kind::Text ? a.texts : a.images) += all;
            // A quad with no area of its own is counted here too, wherever it lies.
            if (shown <= 0) ++a.quadsOutside;
            // Invisible means that the alpha rounds to 0 of 255: 0.001 gives 0.255 and counts,
            // 0.002 gives 0.51 and does not. Such a quad still adds to the areas, and may be
            // counted as outside as well.
            if (std::lround(std::clamp(i.tint.a, 0.0f, 1.0f) * 255) == 0) ++a.quadsInvisible;
            (i.kind == DrawItem::Kind::Text ? a.textsOnScreen : a.imagesOnScreen) += shown;
        }
    }
    return a;
}

std::vector<FileArea> areaByFile(const DrawList& list, int targetW, int targetH) {
    std::map<std::string, FileArea> by;
    auto w = static_cast<float>(targetW), h = static_cast<float>(targetH);
    for (const auto& i : list.items) {
        std::string name = i.kind == DrawItem::Kind::Fill   ? std::string("(fills)")
                           : i.kind == DrawItem::Kind::Text ? std::string("(texts)")
                                                            : i.file;
        // The first item of a name creates its entry with zero sums. The folder is not part of the
        // key, so equal file names in two folders are added together.
        FileArea& a = by[name];
        a.name = name;
        ++a.count;
        if (i.kind == DrawItem::Kind::Fill) {
            for (size_t t = 0; t + 2 < i.triangles.size(); t += 3) {
                std::vector<eng::Vec2> tri{i.triangles[t].pos, i.triangles[t + 1].pos, i.triangles[t + 2].pos};
                a.whole += polygonArea(tri);
                a.onScreen += polygonArea(clipToRect(tri, w, h));
            }
        } else {
            std::vector<eng::Vec2> quad(std::begin(i.quad.p), std::end(i.quad.p));
            a.whole += polygonArea(quad);
            a.onScreen += polygonArea(clipToRect(quad, w, h));
        }
    }
    std::vector<FileArea> v;
    for (auto& [name, a] : by) v.push_back(a);
    // Sorted by the area before clipping, so a large picture that is mostly off the target still
    // comes near the top.
    std::sort(v.begin(), v.end(), [](const FileArea& x, const FileArea& y) { return x.whole > y.whole; });
    return v;
}

}  // namespace peer
