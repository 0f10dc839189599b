// The drawing kit that every how-to-play page is built from: the sky behind
// the page, the title band, board excerpts made of the board's own tiles and
// pieces, arrows, highlight rings and the light text panels. All sizes are in
// content units of the 300 by 400 page; the same scene is drawn at scale 1
// and at scale 2.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/display.h"

namespace eng::sdl {
class FontLibrary;
}

namespace fq::pages {

using eng::Color;
using eng::Group;
using eng::Vec2;

constexpr float kPageW = 300, kPageH = 400;
// The board's own spacing: cells 35 apart, tiles 34 wide, balloons 32.
constexpr float kCell = 35, kTile = 34, kPiece = 32;

constexpr const char* kTitleFont = "Rockwell";
constexpr const char* kTextFont = "Architects Daughter";
constexpr const char* kSmallFont = "Gill Sans MT Condensed";

// Ink for text on the light panels, and the colours of the page furniture.
constexpr Color kInk{0.13f, 0.09f, 0.27f, 1};
constexpr Color kPlum{0.42f, 0.17f, 0.62f, 1};
constexpr Color kArrow{1.0f, 0.84f, 0.12f, 1};
constexpr Color kGlow{1.0f, 0.95f, 0.35f, 1};
constexpr Color kBlast{1.0f, 0.45f, 0.2f, 1};

// Texts are measured with the fonts at both scales and broken into lines
// here rather than by the renderer, so a page wraps the same way at 1x and
// at 2x and its panels grow to hold their text.
void setMeasurer(eng::sdl::FontLibrary* fonts);
// The lines of `text` that each fit `width` at both scales.
std::vector<std::string> wrap(const std::string& text, float width, float size, const char* font = kTextFont);
float lineHeight(float size, const char* font = kTextFont);
float textHeight(const std::string& text, float width, float size, const char* font = kTextFont);
// Wrapped text with its top left at (x, y); `align` 0 left, 1 centred, 2
// right within `width`. Returns its height.
float paragraph(Group& g, const std::string& text, float x, float y, float width, float size, Color c,
                int align = 0, const char* font = kTextFont);

void background(Group& g);
void title(Group& g, const std::string& text);

// A light rounded panel from `top` holding wrapped text, one paragraph per
// line of `text`; returns its bottom.
float textPanel(Group& g, float top, const std::string& text, float size = 14, float left = 10,
                float width = kPageW - 20);
// One line of text: `align` 0 left, 1 centred, 2 right of x; y is the top.
eng::TextObject& label(Group& g, const std::string& text, float x, float y, float size, Color c,
                       int align = 1, const char* font = kTextFont);

// A piece as the board shows it, centred on (x, y). Tokens:
//   a..f    plain balloon of that colour     a1   striped, clears its column
//   ar      striped, turned: clears its row   a2   wrapped
//   a3      wrapped, after its first burst    am   mystery balloon
//   an      balloon in a net
//   z       colour bomb                       p    Popcorn
//   i1..i3  icing                             t1..t4 twirl
// A leading "~" draws the piece faded (a balloon about to drop in).
Group& piece(Group& g, const std::string& token, float x, float y);
// A pulp tile of strength 0 to 3 centred on (x, y), tinted as on the board.
void tile(Group& g, int strength, float x, float y);

// A board excerpt: rows of space-separated piece tokens, top row first, "."
// for a tile without a piece and "_" for no tile at all. `pulp` holds one
// digit per cell (strength 0..3) per row, or is empty.
struct Excerpt {
    Excerpt(std::vector<std::string> r, std::vector<std::string> p = {}) : rows(std::move(r)), pulp(std::move(p)) {}
    std::vector<std::string> rows;
    std::vector<std::string> pulp;
};

class Board {
public:
    // Draws the excerpt with its top-left tile edge at (left, top).
    Board(Group& g, const Excerpt& e, float left, float top);
    // Draws it centred on x.
    static Board centred(Group& g, const Excerpt& e, float cx, float top);

    // Centre of the cell in column c, row r, counted from the top left.
    Vec2 at(float c, float r) const { return {left_ + kTile / 2 + c * kCell, top_ + kTile / 2 + r * kCell}; }
    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return cols_ * kCell - 1; }
    float height() const { return rows_ * kCell - 1; }
    float bottom() const { return top_ + height(); }
    float right() const { return left_ + width(); }
    // A layer over the tiles and under the pieces, for marks on the board itself.
    Group& under() const { return *under_; }

    static float widthOf(const Excerpt& e);

private:
    float left_, top_;
    int cols_ = 0, rows_ = 0;
    eng::Ref<Group> under_;
};

// Two excerpts side by side, centred on x = 75 and x = 225 with their tops
// at `top`, and a fat arrow from the first to the second.
struct BeforeAfter {
    Board before, after;
};
BeforeAfter beforeAfter(Group& g, const Excerpt& before, const Excerpt& after, float top);

// A straight arrow with a filled head, outlined so it reads on any colour.
void arrow(Group& g, Vec2 from, Vec2 to, Color c = kArrow, float width = 4);
// A two-headed arrow across the seam of two cells: the balloons trade places.
void swapArrow(Group& g, Vec2 a, Vec2 b, Color c = kArrow, float half = 17, float width = 4);
// A red cross: this does not work.
void cross(Group& g, Vec2 at, float size = 12);
// A glowing ring around a cell: these balloons line up.
void ring(Group& g, Vec2 centre, float radius = 17, Color c = kGlow);
// A rounded outline around the cells from (c0, r0) to (c1, r1) of a board.
void frame(Group& g, const Board& b, int c0, int r0, int c1, int r1, Color c = kGlow);
// The path of a striped balloon's blast along a row or column of the board:
// a glow under the pieces and an arrow out of each end.
void beam(const Board& b, Group& g, Vec2 from, Vec2 to, Color c = kBlast);
// The spray of a bursting balloon of colour `colour` ("a".."f").
void burst(Group& g, const std::string& colour, Vec2 at);

}  // namespace fq::pages
