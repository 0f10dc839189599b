// The shared drawing kit of the how-to-play pages (see kit.h).
#include "kit.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/backends/sdl/fonts.h"

namespace fq::pages {

namespace {

// Borrowed, not owned: the library passed to setMeasurer must outlive every measuring call. While
// this is null, widthAt and lineHeight throw, and so does whatever wraps text through them.
eng::sdl::FontLibrary* gFonts = nullptr;

// Colour of the wider first pass under arrows and crosses, which shows as their border.
constexpr Color kOutline{0.12f, 0.06f, 0.22f, 1};

Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 mul(Vec2 a, float k) { return {a.x * k, a.y * k}; }
// A vector of zero length gives (1, 0) instead of dividing by zero, so an arrow between equal
// points still has a direction.
Vec2 unit(Vec2 a) {
    float l = std::sqrt(a.x * a.x + a.y * a.y);
    return l > 0 ? mul(a, 1 / l) : Vec2{1, 0};
}

// The engine draws no polygons, so a filled triangle is laid as one polyline
// sweeping to and fro across it, each pass shorter than the last; the links
// between passes run along the triangle's own edges.
void triangle(Group& g, Vec2 apex, Vec2 base, float halfWidth, Color c) {
    Vec2 axis = sub(apex, base);
    float len = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    // n is d turned by a quarter, so mid plus and minus n * w are the two ends of a pass across
    // the triangle.
    Vec2 d = unit(axis), n{-d.y, d.x};
    auto line = g.add<eng::LineObject>();
    line->x = base.x;
    line->y = base.y;
    line->strokeColor = c;
    line->strokeWidth = 0.9f;
    // Passes lie about 0.4 apart under a 0.9 wide stroke, so they overlap and leave no gaps: a
    // length of 9 gives 22 passes, 0.41 apart. The minimum of 2 keeps a very short triangle from
    // losing its middle.
    int passes = std::max(2, static_cast<int>(len / 0.4f));
    for (int i = 0; i <= passes; ++i) {
        float t = static_cast<float>(i) / passes;
        Vec2 mid = add(base, mul(d, t * len));
        float w = halfWidth * (1 - t);
        Vec2 p = add(mid, mul(n, w)), q = sub(mid, mul(n, w));
        // Turns every second pass round, so that the link from the last point starts on the same
        // side. Without it each link would cut across the triangle.
        if (i % 2) std::swap(p, q);
        line->append(p.x, p.y);
        line->append(q.x, q.y);
    }
}

// Adds the line and its end dots straight to the group, so a translucent colour would show darker
// where they overlap.
void segment(Group& g, Vec2 a, Vec2 b, float width, Color c) {
    auto l = g.newLine(a.x, a.y, b.x, b.y, width);
    l->strokeColor = c;
    // Round ends, so shaft and head join without a notch.
    for (Vec2 p : {a, b}) {
        auto dot = g.newCircle(p.x, p.y, width / 2);
        dot->fill = eng::Paint::solid(c);
    }
}

// A head whose tip sits at `tip`, pointing along d; returns where the shaft ends.
Vec2 head(Group& g, Vec2 tip, Vec2 d, float width, Color c, float grow) {
    // For a width of 6 the head is 14.4 long and 10.2 to each side. `grow` enlarges it for the
    // border pass; the tip moves out further than the base, because an even border round a sharp
    // point reaches furthest along its axis.
    float len = width * 2.4f, half = width * 1.7f;
    Vec2 base = sub(tip, mul(d, len));
    triangle(g, add(tip, mul(d, grow * 1.6f)), sub(base, mul(d, grow)), half + grow * 1.8f, c);
    // One unit inside the head, so the shaft overlaps it and no seam shows. The point does not
    // depend on `grow`, so both passes of an arrow use the same shaft ends.
    return add(base, mul(d, 1));
}

}  // namespace

void setMeasurer(eng::sdl::FontLibrary* fonts) { gFonts = fonts; }

namespace {
// Takes the wider of the two resolutions, in units, since the same text need not measure exactly
// twice as much at 2x. With 101 pixels at 1x and 204 at 2x the answer is 102, so a line that fits
// here fits at both.
float widthAt(const std::string& text, float size, const char* font) {
    if (!gFonts) throw std::runtime_error("no fonts to measure text with");
    eng::TextStyle st;
    st.font = font;
    st.size = size;
    return std::max(gFonts->layoutPixels(text, st, 1).x, gFonts->layoutPixels(text, st, 2).x / 2);
}
}  // namespace

// Fills each line with as many words as fit. Runs of blanks and newlines count as one space, and
// text without words gives no lines.
std::vector<std::string> wrap(const std::string& text, float width, float size, const char* font) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string line;
    for (std::string w; words >> w;) {
        std::string longer = line.empty() ? w : line + " " + w;
        // The empty check lets a word wider than the column stand on a line of its own; words are
        // never split, so such a line overruns the width.
        if (!line.empty() && widthAt(longer, size, font) > width) {
            lines.push_back(line);
            line = w;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Uses the larger line skip of the two resolutions, so lines do not crowd at either. A scale whose
// font cannot be had is passed over; if neither can, the height is 0.
float lineHeight(float size, const char* font) {
    if (!gFonts) throw std::runtime_error("no fonts to measure text with");
    float h = 0;
    for (float scale : {1.f, 2.f})
        if (TTF_Font* f = gFonts->font(font, eng::sdl::FontLibrary::pixelSize(size, scale)))
            h = std::max(h, TTF_FontLineSkip(f) / scale);
    return h;
}

// Wraps with the same rules as paragraph, so it gives the height that paragraph will return for
// the same text, width, size and font.
float textHeight(const std::string& text, float width, float size, const char* font) {
    return wrap(text, width, size, font).size() * lineHeight(size, font);
}

// `x` is the left edge of the column for every alignment: 0 sets lines from that edge, 1 centres
// them in the width, and other values set them against the right edge. Returns the height used, so
// the caller can stack the next block below.
float paragraph(Group& g, const std::string& text, float x, float y, float width, float size, Color c, int align,
                const char* font) {
    float lh = lineHeight(size, font);
    auto lines = wrap(text, width, size, font);
    for (size_t i = 0; i < lines.size(); ++i) {
        float lx = align == 0 ? x : align == 1 ? x + width / 2 : x + width;
        label(g, lines[i], lx, y + i * lh, size, c, align, font);
    }
    return lines.size() * lh;
}

void background(Group& g) {
    // The sky of the menus, its upper left part, lightened towards the foot
    // of the page where the text panels sit.
    g.newImage("bg2.jpg", 500, 710, 230, 330)->props.set("backdrop", true);
    // Added after the sky so that it lies over it, clear at the top and a third white at the foot.
    auto veil = g.newRect(kPageW / 2, kPageH / 2, kPageW, kPageH);
    veil->fill = eng::Paint::linear({1, 1, 1, 0}, {1, 1, 1, 0.35f}, eng::GradientDirection::Down);
}

void title(Group& g, const std::string& text) {
    // Rectangles are placed by their centre, so the band spans y 9 to 45 and leaves 10 units free
    // on each side.
    auto band = g.newRect(kPageW / 2, 27, kPageW - 20, 36, 10);
    band->fill = eng::Paint::linear({0.55f, 0.27f, 0.78f, 1}, {0.33f, 0.12f, 0.52f, 1}, eng::GradientDirection::Down);
    band->strokeWidth = 2;
    band->setStrokeColor(1, 1, 1, 0.9f);
    // Added before the title itself and set one unit right and down, so the title covers most of
    // it.
    auto shadow = g.newText(text, kPageW / 2 + 1, 28, kTitleFont, 20);
    shadow->fill = eng::Paint::solid({0.1f, 0.02f, 0.2f, 0.55f});
    g.newText(text, kPageW / 2, 27, kTitleFont, 20);
}

// Returns the y of the panel's lower edge, so panels can be stacked one below another.
float textPanel(Group& g, float top, const std::string& text, float size, float left, float width) {
    constexpr float kPad = 7, kGap = 3;
    auto panel = g.newRect(0, 0, width, 1, 10);
    float y = top + kPad;
    std::istringstream in(text);
    bool first = true;
    // Each newline starts a new paragraph. Two paragraphs of one line each, at a line height of
    // 15, make a panel 7 + 15 + 3 + 15 + 7 = 47 high. An empty paragraph adds only the gap.
    for (std::string para; std::getline(in, para); first = false) {
        if (!first) y += kGap;
        y += paragraph(g, para, left + kPad, y, width - 2 * kPad, size, kInk);
    }
    // The panel is sized once its text is laid out.
    float h = y + kPad - top;
    panel->height = h;
    panel->x = left + width / 2;
    panel->y = top + h / 2;
    panel->fill = eng::Paint::solid({1, 1, 1, 0.9f});
    panel->strokeWidth = 1.5f;
    panel->strokeColor = withAlpha(kPlum, 0.8f);
    return top + h;
}

// `x` is the left edge, middle or right edge of the text by `align`, and `y` is its top. The group
// keeps the object; the reference lets the caller adjust it further.
eng::TextObject& label(Group& g, const std::string& text, float x, float y, float size, Color c, int align,
                       const char* font) {
    auto t = g.newText(text, x, y, font, size);
    t->anchorX = align == 0 ? 0.f : align == 1 ? 0.5f : 1.f;
    t->anchorY = 0;
    t->fill = eng::Paint::solid(c);
    return *t;
}

void tile(Group& g, int strength, float x, float y) {
    // The tints of dark pulp by the layers left; every tile lets a little of
    // the board's backdrop through.
    auto t = g.newImage("jelly.png", kTile, kTile, x, y);
    t->alpha = 0.9f;
    // Only 1 to 3 tint the tile; 0 and other values leave the picture's own colours.
    switch (strength) {
        case 3: t->setFillColor(0.1f, 0.1f, 0.1f); break;
        case 2: t->setFillColor(0.3f, 0.3f, 0.3f); break;
        case 1: t->setFillColor(0.55f, 0.55f, 0.55f); break;
        default: break;
    }
    auto edge = g.newRect(x, y, kTile, kTile);
    // A clear fill, so that only the edge is drawn and the tile shows through.
    edge->fill = eng::Paint::solid({0, 0, 0, 0});
    edge->strokeWidth = 1;
    edge->setStrokeColor(0, 0, 0);
}

// Builds one piece as a group centred on (x, y) from a short token. The first character picks the
// kind and the rest its form, so "b2" draws candyb2.png; a leading "~" fades the result. Unknown
// or empty tokens throw, so a typing mistake in a page stops the run instead of leaving a hole.
Group& piece(Group& g, const std::string& token, float x, float y) {
    std::string tok = token;
    bool faded = !tok.empty() && tok[0] == '~';
    if (faded) tok = tok.substr(1);
    if (tok.empty()) throw std::runtime_error("empty piece token");
    auto p = g.newGroup();
    p->x = x;
    p->y = y;
    // Set on the group, so the fade covers all the parts of a piece, such as the net.
    if (faded) p->alpha = 0.45f;
    char k = tok[0];
    std::string rest = tok.substr(1);
    if (k == 'z' && rest.empty()) {
        p->newImage("candyz.png", kPiece, kPiece);
        // The bomb's twinkling dots, caught at full brightness.
        struct Dot {
            float x, y;
            Color c;
        };
        // Offsets from the centre of the piece, in units.
        constexpr Dot kDots[] = {{6, 2, {1, 1, 0, 1}},  {-5, -5, {1, 0, 0, 1}}, {-8, 5, {0, 0, 0.78f, 1}},
                                 {1, -2, {0, 0, 1, 1}}, {1, 6, {1, 1, 1, 1}},   {3, -7, {1, 1, 0, 1}}};
        for (const auto& d : kDots) p->newCircle(d.x, d.y, 2)->fill = eng::Paint::solid(d.c);
    } else if (k == 'p' && rest.empty()) {
        p->newImage("ing1.png", kPiece, kPiece);
    } else if (k == 'i' && rest.size() == 1 && rest[0] >= '1' && rest[0] <= '3') {
        p->newImage("icing" + rest + ".png", kTile, kTile);
    } else if (k == 't' && rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
        p->newImage("twirl" + rest + ".png", kTile, kTile);
    } else if (k >= 'a' && k <= 'f') {
        std::string base = std::string("candy") + k;
        if (rest.empty()) {
            p->newImage(base + ".png", kPiece, kPiece);
        } else if (rest == "1" || rest == "r") {
            // Both forms share one picture at full tile size; "r" is that picture turned a
            // quarter.
            auto s = p->newImage(base + "1.png", kTile, kTile);
            if (rest == "r") s->rotation = 90;
        } else if (rest == "2") {
            p->newImage(base + "2.png", kPiece, kPiece);
        } else if (rest == "3") {
            // The same picture as form "2", but upside down and half as large again.
            auto w = p->newImage(base + "2.png", kPiece, kPiece);
            w->rotation = 180;
            w->xScale = w->yScale = 1.5f;
        } else if (rest == "m") {
            p->newImage(base + "m.png", kPiece, kPiece);
        } else if (rest == "n") {
            p->newImage(base + ".png", kPiece, kPiece);
            // Added after the balloon so that the net lies over it, one unit lower.
            p->newImage("net.png", kTile, kTile, 0, 1);
        } else {
            throw std::runtime_error("unknown piece token " + token);
        }
    } else {
        throw std::runtime_error("unknown piece token " + token);
    }
    return *p;
}

namespace {
// Cells are parted by blanks, and extra blanks between them make no empty cells, so rows can be
// lined up freely.
std::vector<std::string> tokens(const std::string& row) {
    std::vector<std::string> out;
    std::istringstream in(row);
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}
}  // namespace

// Counts the longest row. The last column has no gap after it, hence the 1 taken off.
float Board::widthOf(const Excerpt& e) {
    size_t cols = 0;
    for (const auto& r : e.rows) cols = std::max(cols, tokens(r).size());
    return cols * kCell - 1;
}

Board Board::centred(Group& g, const Excerpt& e, float cx, float top) {
    // Rounding puts the left edge on a whole unit, so the board starts on a pixel boundary at 1x
    // and 2x alike.
    return Board(g, e, std::round(cx - widthOf(e) / 2), top);
}

// Rows may differ in length; the longest sets cols_. The row and column counts are filled in
// before the bed asks for the board's width and height.
Board::Board(Group& g, const Excerpt& e, float left, float top) : left_(left), top_(top) {
    std::vector<std::vector<std::string>> cells;
    for (const auto& r : e.rows) cells.push_back(tokens(r));
    rows_ = static_cast<int>(cells.size());
    for (const auto& r : cells) cols_ = std::max(cols_, static_cast<int>(r.size()));
    if (!e.pulp.empty() && e.pulp.size() != cells.size()) throw std::runtime_error("pulp rows do not match");

    // A dark, see-through bed under the tiles, like the board's frame.
    auto bed = g.newRect(left_ + width() / 2, top_ + height() / 2, width() + 10, height() + 10, 7);
    bed->fill = eng::Paint::solid({0.08f, 0.05f, 0.2f, 0.6f});
    bed->strokeWidth = 1.5f;
    bed->setStrokeColor(1, 1, 1, 0.75f);

    // The order of these three groups is the drawing order: tiles, then what beam() adds to under_
    // later, then pieces. Moving under_ would put beams behind the tiles or over the pieces.
    auto tiles = g.newGroup();
    under_ = g.newGroup();
    auto pieces = g.newGroup();
    // The board sets its pieces 2 units right of their tiles and 1 lower.
    pieces->x = 2;
    pieces->y = 1;
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < static_cast<int>(cells[r].size()); ++c) {
            const std::string& t = cells[r][c];
            // "_" is a hole with neither tile nor piece, while "." below is a tile with no piece
            // on it.
            if (t == "_") continue;
            int strength = 0;
            if (!e.pulp.empty()) {
                // Pulp rows hold one digit per cell with no blanks, holes included: a row "a _ b"
                // needs three characters, such as "102".
                if (e.pulp[r].size() != cells[r].size()) throw std::runtime_error("pulp row length differs");
                strength = e.pulp[r][c] - '0';
            }
            Vec2 p = at(static_cast<float>(c), static_cast<float>(r));
            tile(*tiles, strength, p.x, p.y);
            // Uses the tile's own position, because the pieces group already carries the shift.
            if (t != ".") piece(*pieces, t, p.x, p.y);
        }
    }
}

// Draws the whole arrow in the border colour first, then again in its own. Doing shaft and head
// one at a time would leave a border line across the place where they join.
void arrow(Group& g, Vec2 from, Vec2 to, Color c, float width) {
    Vec2 d = unit(sub(to, from));
    for (int pass = 0; pass < 2; ++pass) {
        bool outline = pass == 0;
        Color col = outline ? kOutline : c;
        float grow = outline ? 1.4f : 0;
        Vec2 end = head(g, to, d, width, col, grow);
        // The border shows 1.4 units on each side, so a shaft of width 6 gets 8.8 in the first
        // pass.
        segment(g, from, end, width + 2 * grow, col);
    }
}

// The arrow is 2 * half long from tip to tip, centred between a and b. Their distance does not
// change its length, only their direction matters.
void swapArrow(Group& g, Vec2 a, Vec2 b, Color c, float half, float width) {
    Vec2 mid = mul(add(a, b), 0.5f), d = unit(sub(b, a));
    Vec2 p = sub(mid, mul(d, half)), q = add(mid, mul(d, half));
    for (int pass = 0; pass < 2; ++pass) {
        bool outline = pass == 0;
        Color col = outline ? kOutline : c;
        float grow = outline ? 1.4f : 0;
        Vec2 e1 = head(g, q, d, width, col, grow);
        // The second head points the opposite way, and the shaft then runs between the two inner
        // ends.
        Vec2 e0 = head(g, p, mul(d, -1), width, col, grow);
        segment(g, e0, e1, width + 2 * grow, col);
    }
}

// Both border strokes go down before either red one; otherwise the second stroke's border would
// cut through the first. Widths 7 and 4 leave a border of 1.5 on each side.
void cross(Group& g, Vec2 at, float size) {
    for (int pass = 0; pass < 2; ++pass) {
        Color col = pass == 0 ? kOutline : Color{0.92f, 0.12f, 0.12f, 1};
        float w = pass == 0 ? 7.f : 4.f;
        segment(g, {at.x - size / 2, at.y - size / 2}, {at.x + size / 2, at.y + size / 2}, w, col);
        segment(g, {at.x + size / 2, at.y - size / 2}, {at.x - size / 2, at.y + size / 2}, w, col);
    }
}

BeforeAfter beforeAfter(Group& g, const Excerpt& before, const Excerpt& after, float top) {
    Board a = Board::centred(g, before, 75, top), b = Board::centred(g, after, 225, top);
    // The arrow is level with the middle of the taller board.
    float mid = top + std::max(a.height(), b.height()) / 2;
    // Keeps 9 units clear of each board: if the first ends at x = 125 and the second starts at
    // 175, it runs from 134 to 166. Boards that leave 18 units or less between them have no room
    // for it.
    arrow(g, {a.right() + 9, mid}, {b.left() - 9, mid}, {1, 1, 1, 1}, 6);
    return {a, b};
}

// A wide, faint circle under a thin, strong one gives the line a glow; both have a clear fill, so
// what they surround stays visible.
void ring(Group& g, Vec2 centre, float radius, Color c) {
    auto glow = g.newCircle(centre.x, centre.y, radius);
    glow->fill = eng::Paint::solid({0, 0, 0, 0});
    glow->strokeWidth = 6;
    glow->strokeColor = withAlpha(c, 0.35f);
    auto line = g.newCircle(centre.x, centre.y, radius);
    line->fill = eng::Paint::solid({0, 0, 0, 0});
    line->strokeWidth = 2.5f;
    line->strokeColor = c;
}

// (c0, r0) is the upper left cell and (c1, r1) the lower right one, both included. Equal corners
// frame a single cell.
void frame(Group& g, const Board& b, int c0, int r0, int c1, int r1, Color c) {
    Vec2 p = b.at(static_cast<float>(c0), static_cast<float>(r0));
    Vec2 q = b.at(static_cast<float>(c1), static_cast<float>(r1));
    // at() gives tile centres, so one tile is added to reach the outer edges, and 2 more for a
    // margin of one unit on each side.
    float w = q.x - p.x + kTile + 2, h = q.y - p.y + kTile + 2;
    for (int pass = 0; pass < 2; ++pass) {
        auto r = g.newRect((p.x + q.x) / 2, (p.y + q.y) / 2, w, h, 8);
        r->fill = eng::Paint::solid({0, 0, 0, 0});
        r->strokeWidth = pass == 0 ? 6.f : 2.5f;
        r->strokeColor = withAlpha(c, pass == 0 ? 0.35f : 1.f);
    }
}

// The beam goes into the board's under layer, so the pieces stay visible on top, while the arrows
// go into `g`.
void beam(const Board& b, Group& g, Vec2 from, Vec2 to, Color c) {
    auto wide = b.under().newLine(from.x, from.y, to.x, to.y, 26);
    wide->strokeColor = withAlpha(c, 0.75f);
    auto core = b.under().newLine(from.x, from.y, to.x, to.y, 6);
    core->strokeColor = {1, 1, 0.8f, 1};
    Vec2 d = unit(sub(to, from));
    // The arrows point outwards past both ends of the beam, from 1 to 13 units beyond them, so
    // each is 12 long.
    arrow(g, sub(from, mul(d, 1)), sub(from, mul(d, 13)), c, 4);
    arrow(g, add(to, mul(d, 1)), add(to, mul(d, 13)), c, 4);
}

// `colour` becomes part of the file name, so it must be one for which a "pop" picture exists.
void burst(Group& g, const std::string& colour, Vec2 at) {
    g.newImage("pop" + colour + ".png", 50, 50, at.x + 3, at.y - 3);
}

}  // namespace fq::pages
