/*
 * Turns a recorded draw list into SDL operations that can be drawn repeatedly, and saves such
 * lists to disk or reads them back. The constructor does the costly work once: it loads textures,
 * merges neighbouring fills and classifies quads, and draw() then walks the prepared operations in
 * list order. Pixels come through a SpriteSource, a pair of functions in which key identifies an
 * image and load produces its surface. gameSources builds that pair from the game's files and
 * fonts, while loadList builds one that reads the image paths stored in a saved list.
 */
#include "peer/peer_replay.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/backends/sdl/sdl_canvas.h"

namespace peer {

namespace {

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
SDL_Color sdlColor(eng::Color c) { return SDL_Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }
SDL_BlendMode sdlBlend(eng::BlendMode b) { return b == eng::BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

// Two triangles sharing the diagonal from corner 0 to corner 2. The indices count from the quad's
// own first vertex, not from the start of vertices_.
const int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

PeerFrame::PeerFrame(SDL_Renderer* renderer, const DrawList& list, const SpriteSource& source) : renderer_(renderer) {
    clear_ = sdlColor(list.clear);
    for (const DrawItem& it : list.items) {
        if (it.kind == DrawItem::Kind::Fill) {
            // A fill right after a fill of the same blend joins its run.
            bool joins = !ops_.empty() && !ops_.back().texture && ops_.back().blend == sdlBlend(it.blend);
            // Only neighbours are merged, since joining fills across a sprite would change what
            // covers what.
            if (!joins) {
                Op op;
                op.kind = Op::Kind::Geometry;
                op.blend = sdlBlend(it.blend);
                // An index rather than a pointer, because vertices_ may reallocate as later items
                // are added.
                op.first = static_cast<int>(vertices_.size());
                ops_.push_back(op);
                ++fillRuns_;
            }
            for (const eng::Vertex& v : it.triangles)
                vertices_.push_back(SDL_Vertex{{v.pos.x, v.pos.y}, sdlColor(v.color), {0, 0}});
            // The open run is the last operation, so its vertices reach the end of the array. With
            // first at 6, fills of 3 and then 6 vertices give a count of 3 and then 9.
            ops_.back().count = static_cast<int>(vertices_.size()) - ops_.back().first;
            continue;
        }
        std::string key = source.key(it);
        SDL_Texture* tex = nullptr;
        if (!key.empty()) {
            auto found = textures_.find(key);
            if (found == textures_.end()) {
                if (SDL_Surface* s = source.load(it)) {
                    tex = SDL_CreateTextureFromSurface(renderer_, s);
                    // Images are smoothed on the accelerated renderer; texts keep
                    // the renderer's default, as on the game's canvas.
                    if (tex && it.kind == DrawItem::Kind::Image) SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
                    SDL_FreeSurface(s);
                }
                // A null texture is stored too, so an image that failed once is not loaded again,
                // though every item using it still counts as missing.
                found = textures_.emplace(key, tex).first;
            }
            tex = found->second;
        }
        if (!tex) {
            ++missing_;
            continue;
        }
        const eng::Quad& q = it.quad;
        // u runs along the sprite's top edge and v down its left edge, both from corner 0.
        eng::Vec2 u{q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y};
        eng::Vec2 v{q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y};
        float lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
        // A collapsed quad shows nothing and would divide by zero below. It is not counted as
        // missing.
        if (lu < 1e-4f || lv < 1e-4f) continue;
        Op op;
        op.texture = tex;
        op.blend = sdlBlend(it.blend);
        op.tint = sdlColor(it.tint);
        // This is the cosine of the angle between the edges, so it is near zero when they are
        // perpendicular.
        if (std::fabs((u.x * v.x + u.y * v.y) / (lu * lv)) < 1e-3f) {
            // A rectangle, turned or mirrored: the renderer's own copy.
            op.kind = Op::Kind::Copy;
            op.angle = std::atan2(u.y, u.x) * 180.0 / M_PI;
            // A negative cross product means the quad is mirrored. For u = (-10, 0) and v = (0,
            // 20) it is -200 and the angle is 180; a half turn plus a vertical flip gives the
            // left-right mirror.
            op.flip = u.x * v.y - u.y * v.x < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
            float cx = (q.p[0].x + q.p[2].x) / 2, cy = (q.p[0].y + q.p[2].y) / 2;
            // The rectangle is the unturned one around the quad's centre, because SDL rotates
            // about the centre of dst when given no pivot. Corners (0,0), (0,10), (-20,10),
            // (-20,0) give a 10 by 20 rectangle at (-15, -5), turned by 90 degrees.
            op.dst = SDL_FRect{cx - lu / 2, cy - lv / 2, lu, lv};
            ++copies_;
        } else {
            // Sheared: two textured triangles, the tint on the vertices.
            op.kind = Op::Kind::Geometry;
            op.first = static_cast<int>(vertices_.size());
            op.count = 4;
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k)
                vertices_.push_back(SDL_Vertex{{q.p[k].x, q.p[k].y}, op.tint, {uv[k][0], uv[k][1]}});
            ++sheared_;
        }
        ops_.push_back(op);
    }
}

// The textures belong to the map and operations only borrow them. Destroy the frame before its
// renderer, since SDL frees a renderer's textures along with it.
PeerFrame::~PeerFrame() {
    for (auto& [k, t] : textures_)
        if (t) SDL_DestroyTexture(t);
}

void PeerFrame::draw() {
    SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, clear_.a);
    SDL_RenderClear(renderer_);
    for (const Op& op : ops_) {
        if (!op.texture) {
            // Untextured geometry takes its blend mode from the renderer; textured drawing takes
            // it from the texture.
            SDL_SetRenderDrawBlendMode(renderer_, op.blend);
            SDL_RenderGeometry(renderer_, nullptr, &vertices_[static_cast<size_t>(op.first)], op.count, nullptr, 0);
        } else if (op.kind == Op::Kind::Copy) {
            SDL_SetTextureBlendMode(op.texture, op.blend);
            // Colour and alpha mods stay on the texture, and several operations may share one, so
            // they are set before every use.
            SDL_SetTextureColorMod(op.texture, op.tint.r, op.tint.g, op.tint.b);
            SDL_SetTextureAlphaMod(op.texture, op.tint.a);
            SDL_RenderCopyExF(renderer_, op.texture, nullptr, &op.dst, op.angle, nullptr, op.flip);
        } else {
            SDL_SetTextureBlendMode(op.texture, op.blend);
            // The vertices already carry the tint here; a mod left over from an earlier copy would
            // tint the sprite a second time.
            SDL_SetTextureColorMod(op.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(op.texture, 255);
            SDL_RenderGeometry(renderer_, op.texture, &vertices_[static_cast<size_t>(op.first)], op.count,
                               kQuadIndices, 6);
        }
    }
}

SpriteSource gameSources(const std::string& resourceDir, const std::string& documentsDir, eng::sdl::FontLibrary& fonts,
                         float scale) {
    // Both lambdas share this object, which lives as long as either does. fonts is held by
    // reference and must outlive the returned source.
    auto files = std::make_shared<eng::sdl::ImageFiles>(resourceDir, documentsDir);
    SpriteSource s;
    s.key = [files, scale](const DrawItem& it) -> std::string {
        if (it.kind == DrawItem::Kind::Image) return files->pathFor(it.folder, it.file, scale);
        const eng::TextStyle& st = it.style;
        // The separators keep adjacent fields from running together. Size and box width enter in
        // scaled pixels, so a width of 80 at scale 1.5 is keyed as 120, and no box as 0.
        return "text\x1f" + st.font + '\x1f' + std::to_string(eng::sdl::FontLibrary::pixelSize(st.size, scale)) +
               '\x1f' + std::to_string(st.boxWidth > 0 ? std::lround(st.boxWidth * scale) : 0) + '\x1f' +
               std::to_string(static_cast<int>(st.align)) + '\x1f' + it.file;
    };
    s.load = [files, &fonts, scale](const DrawItem& it) -> SDL_Surface* {
        if (it.kind == DrawItem::Kind::Text) return fonts.render(it.file, it.style, scale);
        std::string path = files->pathFor(it.folder, it.file, scale);
        return path.empty() ? nullptr : IMG_Load(path.c_str());
    };
    return s;
}

bool saveList(const DrawList& list, const SpriteSource& source, const std::string& dir, std::string& error) {
    std::ofstream out(dir + "/list.txt");
    if (!out) {
        error = "cannot write " + dir + "/list.txt";
        return false;
    }
    // Nine significant digits are enough for a float to be read back exactly.
    out.precision(9);
    out << "fq-peer-list 1\nscale " << list.pixelScale << "\nclear " << list.clear.r << ' ' << list.clear.g << ' '
        << list.clear.b << ' ' << list.clear.a << '\n';
    std::map<std::string, std::string> textFiles;
    for (const DrawItem& it : list.items) {
        int blend = it.blend == eng::BlendMode::Add ? 1 : 0;
        if (it.kind == DrawItem::Kind::Fill) {
            out << "fill " << blend << ' ' << it.triangles.size() << '\n';
            for (const eng::Vertex& v : it.triangles)
                out << v.pos.x << ' ' << v.pos.y << ' ' << v.color.r << ' ' << v.color.g << ' ' << v.color.b << ' '
                    << v.color.a << '\n';
            continue;
        }
        // An image entry records its resolved path without copying the file, so replay needs that
        // file to remain in place. Texts are written out as PNGs instead.
        std::string key = source.key(it), path = key;
        if (key.empty()) continue;  // not drawn by the game either
        if (it.kind == DrawItem::Kind::Text) {
            auto found = textFiles.find(key);
            if (found == textFiles.end()) {
                // Numbering follows the map's size, giving text0.png, text1.png and so on; items
                // with equal keys share one picture.
                path = dir + "/text" + std::to_string(textFiles.size()) + ".png";
                SDL_Surface* s = source.load(it);
                if (!s || IMG_SavePNG(s, path.c_str()) != 0) {
                    if (s) SDL_FreeSurface(s);
                    error = "cannot write " + path;
                    return false;
                }
                SDL_FreeSurface(s);
                found = textFiles.emplace(key, path).first;
            }
            path = found->second;
        }
        out << (it.kind == DrawItem::Kind::Text ? "text " : "image ") << blend << ' ' << it.tint.r << ' ' << it.tint.g
            << ' ' << it.tint.b << ' ' << it.tint.a;
        for (const eng::Vec2& p : it.quad.p) out << ' ' << p.x << ' ' << p.y;
        // The path comes last so that it may contain spaces.
        out << ' ' << path << '\n';
    }
    // Closing flushes the buffer, so the check below also catches late write errors.
    out.close();
    if (!out) {
        error = "cannot write " + dir + "/list.txt";
        return false;
    }
    return true;
}

bool loadList(const std::string& dir, DrawList& list, SpriteSource& source, std::string& error) {
    std::ifstream in(dir + "/list.txt");
    std::string word;
    int version = 0;
    if (!(in >> word >> version) || word != "fq-peer-list" || version != 1) {
        error = dir + "/list.txt is not a saved draw list";
        return false;
    }
    list = DrawList{};
    eng::Color& c = list.clear;
    // Each label is compared before the next read overwrites word. The list has already been
    // reset, so a failure here leaves it changed.
    if (!(in >> word >> list.pixelScale) || word != "scale" || !(in >> word >> c.r >> c.g >> c.b >> c.a) ||
        word != "clear") {
        error = dir + "/list.txt: bad heading";
        return false;
    }
    while (in >> word) {
        DrawItem it;
        int blend = 0;
        in >> blend;
        it.blend = blend ? eng::BlendMode::Add : eng::BlendMode::Normal;
        if (word == "fill") {
            size_t n = 0;
            in >> n;
            it.kind = DrawItem::Kind::Fill;
            it.triangles.resize(n);
            for (eng::Vertex& v : it.triangles) in >> v.pos.x >> v.pos.y >> v.color.r >> v.color.g >> v.color.b >> v.color.a;
        } else if (word == "image" || word == "text") {
            it.kind = word == "text" ? DrawItem::Kind::Text : DrawItem::Kind::Image;
            in >> it.tint.r >> it.tint.g >> it.tint.b >> it.tint.a;
            for (eng::Vec2& p : it.quad.p) in >> p.x >> p.y;
            // Skips the separating space, then takes the rest of the line as the path.
            std::getline(in >> std::ws, it.file);
        } else {
            error = dir + "/list.txt: unknown entry \"" + word + "\"";
            return false;
        }
        // One check covers all the reads above, so an incomplete entry is never added; entries
        // before it stay in the list.
        if (!in) {
            error = dir + "/list.txt: cut short";
            return false;
        }
        list.items.push_back(std::move(it));
    }
    // Saved texts keep their kind but load as plain pictures, so PeerFrame still leaves their
    // scale mode at the default. source is replaced only on success.
    source.key = [](const DrawItem& it) { return it.file; };
    source.load = [](const DrawItem& it) { return IMG_Load(it.file.c_str()); };
    return true;
}

}  // namespace peer
