/*
 * Draws a frame by collecting triangles in one vertex array and handing them to the page in
 * batches. A change of texture, blend mode or cut first flushes what was collected under the old
 * state, so drawing order is kept. Pictures and texts become page textures, made at their first
 * draw and kept in maps, and each is drawn as a tinted quad. The same pixel sizes and text keys
 * serve measuring and drawing, so the two agree. finish() must close each frame: it sends the last
 * batch, lifts the cut and ages out unused texts.
 */
#include "engine/backends/web/web_canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/files.h"
#include "engine/picture_header.h"

// The page's side (web_library.js).
extern "C" {
void fq_web_text_size(const char* text, const char* font, int px, int wrap, int align, float* size);
int fq_web_text_texture(const char* text, const char* font, int px, int wrap, int align);
int fq_web_image_texture(int fromFile, const char* name, int hires);
void fq_web_release(int texture);
int fq_web_drawable();
void fq_web_begin(int width, int height);
void fq_web_clear(float r, float g, float b, float a);
void fq_web_draw(int texture, int add, const float* vertices, int count);
void fq_web_clip(int on, int x, int y, int width, int height);
}

namespace eng::web {

int WebFonts::pixelSize(float size, float scale) {
    // Never below one pixel: size 12 at scale 1.5 gives 18, while 0.3 at scale 1 rounds to 0 and
    // becomes 1.
    return std::max(1, static_cast<int>(std::lround(size * scale)));
}

int WebFonts::wrapPixels(const TextStyle& st, float scale) {
    // 0 is kept for a style without a box width, so a very narrow box that rounds to 0 is passed
    // as 1 instead.
    return st.boxWidth > 0 ? std::max(1, static_cast<int>(std::lround(st.boxWidth * scale))) : 0;
}

// Built from the rounded pixel sizes, so size 12 at scale 1.5 and size 18 at scale 1 share an
// entry when the rest matches. Colour is left out because it is applied as a tint when drawing.
// The text goes last, after the numbers, so its own commas cannot be taken for separators.
std::string WebFonts::keyOf(const std::string& text, const TextStyle& st, float scale) {
    std::string key = st.font;
    key += '\x1f';
    key += std::to_string(pixelSize(st.size, scale));
    key += ',';
    key += std::to_string(wrapPixels(st, scale));
    key += ',';
    key += std::to_string(static_cast<int>(st.align));
    key += '\x1f';
    key += text;
    return key;
}

Vec2 WebFonts::layoutPixels(const std::string& text, const TextStyle& st, float scale) {
    if (text.empty()) return {0, 0};
    std::string key = keyOf(text, st, scale);
    auto it = sizes_.find(key);
    if (it != sizes_.end()) return it->second;
    float size[2] = {0, 0};
    fq_web_text_size(text.c_str(), st.font.c_str(), pixelSize(st.size, scale), wrapPixels(st, scale),
                     static_cast<int>(st.align), size);
    // Emptied whole once past 4096 entries, which bounds the memory that ever-changing texts take;
    // a dropped size is simply measured again.
    if (sizes_.size() > 4096) sizes_.clear();
    Vec2 v{size[0], size[1]};
    sizes_.emplace(std::move(key), v);
    return v;
}

Vec2 WebFonts::measure(const std::string& text, const TextStyle& style) { return layoutPixels(text, style, 1.0f); }

WebImages::WebImages(std::string documentsDir)
    : documents_(std::move(documentsDir)), downloads_(Files::downloadsDirOf(documents_)) {}

std::string WebImages::fileIn(Folder folder, const std::string& name) const {
    if (folder == Folder::Resources || !Files::isPlainName(name)) return {};
    return (folder == Folder::Downloads ? downloads_ : documents_) + "/" + name;
}

bool WebImages::imageDecodes(Folder folder, const std::string& name) {
    if (!Files::isPlainName(name)) return false;
    // A resource passes on its plain name alone; only pictures from the other folders have their
    // header read.
    return folder == Folder::Resources || readPictureHeaderOf(fileIn(folder, name)).fits();
}

AssetChecker::PictureCheck WebImages::pictureCheck() {
    return [](const std::string& path) { return readPictureHeaderOf(path).problem; };
}

WebCanvas::~WebCanvas() {
    for (auto& byScale : textures_)
        for (auto& known : byScale)
            for (auto& [name, id] : known)
                if (id > 0) fq_web_release(id);
    for (auto& [key, t] : texts_)
        if (t.id) fq_web_release(t.id);
}

bool WebCanvas::drawable() { return fq_web_drawable() != 0; }

void WebCanvas::begin(int width, int height) { fq_web_begin(width, height); }

void WebCanvas::clear(Color c) {
    // Triangles still waiting are dropped, not drawn, since the clear would cover them.
    vertices_.clear();
    // The page drops the cut before it clears.
    clipped_ = false;
    fq_web_clear(c.r, c.g, c.b, c.a);
}

void WebCanvas::clip(const PixelBox* box) {
    bool on = box != nullptr;
    // The boxes are compared only while a cut is on; repeating the current state costs no flush.
    if (on == clipped_ && (!on || *box == clip_)) return;
    flush();
    clipped_ = on;
    clip_ = on ? *box : PixelBox{};
    // The page takes a corner and a size; a box whose edges cross, such as x0 10 and x1 4, gets
    // width 0, not -6.
    fq_web_clip(on ? 1 : 0, clip_.x0, clip_.y0, std::max(0, clip_.x1 - clip_.x0), std::max(0, clip_.y1 - clip_.y0));
}

void WebCanvas::use(int texture, BlendMode blend) {
    if (texture == texture_ && blend == blend_) return;
    // Must come before the two assignments, because flush() draws with the stored texture and
    // blend.
    flush();
    texture_ = texture;
    blend_ = blend;
}

void WebCanvas::flush() {
    if (vertices_.empty()) return;
    // Eight floats make a vertex (position, texture coordinates, colour), so a lone quad's 48
    // floats are sent as 6 vertices.
    fq_web_draw(texture_, blend_ == BlendMode::Add ? 1 : 0, vertices_.data(), static_cast<int>(vertices_.size() / 8));
    vertices_.clear();
    ++calls_;
}

void WebCanvas::vertex(Vec2 p, float u, float v, Color c) {
    vertices_.insert(vertices_.end(), {p.x, p.y, u, v, c.r, c.g, c.b, c.a});
}

void WebCanvas::fill(const std::vector<Vertex>& triangles, BlendMode blend) {
    if (triangles.size() < 3) return;
    use(0, blend);
    // Only whole triangles are taken: of 7 vertices the last is ignored.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        for (size_t k = 0; k < 3; ++k) vertex(triangles[i + k].pos, 0, 0, triangles[i + k].color);
}

void WebCanvas::quad(int texture, const Quad& q, Color tint, BlendMode blend) {
    use(texture, blend);
    constexpr float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    // Two triangles share the diagonal from corner 0 to corner 2; the corners must run around the
    // quad in order, beginning where the texture coordinates are 0, 0.
    for (int k : {0, 1, 2, 0, 2, 3}) vertex(q.p[k], u[k], v[k], tint);
}

void WebCanvas::image(Folder folder, const std::string& file, const Quad& q, Color tint, BlendMode blend) {
    if (!Files::isPlainName(file)) return;
    bool fromFile = folder != Folder::Resources;
    int hires = scale_ >= 2 && !fromFile ? 1 : 0;
    // Files in these two folders can change while running. A new generation empties both folders'
    // maps, failed entries included, so each picture is looked up again at its next draw.
    if (fromFile && documentsSeen_ != Files::documentsGeneration()) {
        documentsSeen_ = Files::documentsGeneration();
        for (Folder f : {Folder::Documents, Folder::Downloads})
            for (auto& known : textures_[static_cast<int>(f)]) {
                for (auto& [name, id] : known)
                    if (id > 0) fq_web_release(id);
                known.clear();
            }
    }
    auto& known = textures_[static_cast<int>(folder)][hires];
    auto it = known.find(file);
    if (it == known.end()) {
        // Stays -1 when the header does not fit, and is stored like any other id, so a bad file is
        // not read again on every frame.
        int id = -1;
        if (!fromFile) {
            id = fq_web_image_texture(0, file.c_str(), hires);
        } else if (std::string path = images_.fileIn(folder, file); readPictureHeaderOf(path).fits()) {
            // The page reads the file from its file system and decodes it.
            id = fq_web_image_texture(1, path.c_str(), 0);
        }
        it = known.emplace(file, id).first;
    }
    // A picture still loading (or that failed) is drawn as nothing.
    if (it->second > 0) quad(it->second, q, tint, blend);
}

Vec2 WebCanvas::textPixels(const std::string& text, const TextStyle& style) {
    return fonts_.layoutPixels(text, style, scale_);
}

void WebCanvas::text(const std::string& text, const TextStyle& st, const Quad& q, Color color, BlendMode blend) {
    if (text.empty()) return;
    std::string key = WebFonts::keyOf(text, st, scale_);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextTexture t;
        t.id = fq_web_text_texture(text.c_str(), st.font.c_str(), WebFonts::pixelSize(st.size, scale_),
                                   WebFonts::wrapPixels(st, scale_), static_cast<int>(st.align));
        it = texts_.emplace(std::move(key), t).first;
    }
    // Marked on every draw, which keeps a text on screen from being dropped in finish().
    it->second.lastUsed = frame_;
    if (it->second.id > 0) quad(it->second.id, q, color, blend);
}

void WebCanvas::finish() {
    // Needed even though clip() can flush: with no cut set, clip(nullptr) returns early and the
    // last batch would stay behind. Both come before the count is taken, so that batch is
    // included.
    flush();
    clip(nullptr);
    lastCalls_ = calls_;
    calls_ = 0;
    ++frame_;
    // Texts not drawn for a few seconds (a score that has moved on) are dropped.
    if (frame_ % 60 == 0) {
        for (auto it = texts_.begin(); it != texts_.end();) {
            // Checked every 60 frames, so a text goes somewhat later than its limit: last drawn in
            // frame 100, it survives the check at 240 (140 frames) and is dropped at 300 (200
            // frames).
            if (frame_ - it->second.lastUsed > 180) {
                if (it->second.id) fq_web_release(it->second.id);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace eng::web
