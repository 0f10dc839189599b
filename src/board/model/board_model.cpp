// The board model: cells, numbering and neighbours, swaps, the refill's
// choices, the hint search and the reshuffle's choice.
#include "board/model/board_model.h"

#include <algorithm>

namespace game {

// Keeps the board as numbered cells, where a step of 1 moves along a column and a step of rows_
// moves across columns. Colour, special and blockers are held both by a cell and by its piece, and
// initPiece and copyFromPiece carry them from one to the other. reset must build the cells before
// anything reads them, and setSwipes must run again after pieces or blockers change, because
// canSwipe and findMove trust the flags it stored. Methods that need a new piece ask BoardEvents
// for it, then fill it in and set its index.
BoardModel::BoardModel() {
    for (int n = 1; n <= kBalloonColours; ++n) colours_.push_back({balloonColour(n), {}});
}

// The dimensions are set first because the cell numbers below are worked out from them. Each cell
// starts from defaults, so nothing of an earlier board remains.
void BoardModel::reset(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    clear();
    cells_.assign(static_cast<size_t>(columns_ * rows_), BoardCell{});
    for (int col = 1; col <= columns_; ++col) {
        for (int r = 1; r <= rows_; ++r) {
            BoardCell& c = cell(indexOf(col, r));
            c.index = indexOf(col, r);
            // Looking two cells down needs row 3 or higher, and looking two to the left needs
            // column 3 or higher.
            c.canlookdown = r >= 3;
            c.canlookleft = col >= 3;
            // The neighbour flags the colour pick reads while the board fills.
            c.has_left = col > 1;
            c.has_right = col < columns_;
            c.has_down = r > 1;
            c.has_up = r < rows_;
        }
    }
}

// The dimensions keep their old values, which is why bottom tests for missing cells rather than
// for zero columns.
void BoardModel::clear() {
    cells_.clear();
    swapDirection_ = Direction::None;
    cascadeScan_ = true;
    cascaders_ = wave_ = 0;
    points_ = 0;
    marks_.clear();
    columnMarks_.clear();
    rowMarks_.clear();
}

// Each colour gets its code repeated five, four and three times, longest first, since a run of
// five contains the two shorter strings as well.
void BoardModel::resetRuns() {
    for (auto& c : colours_) {
        char code = colourCode(c.id);
        c.patterns = {std::string(5, code), std::string(4, code), std::string(3, code)};
    }
}

// Does no edge check: with 11 rows, Up from cell 11 gives 12, the bottom of the next column. Check
// canSwipe or the has_ flags first.
int BoardModel::neighbourIndex(int index, Side side) const {
    switch (side) {
        case Side::Left: return index - rows_;
        case Side::Right: return index + rows_;
        case Side::Down: return index - 1;
        case Side::Up: break;
    }
    return index + 1;
}

std::vector<int> BoardModel::bottom() const {
    std::vector<int> cells;
    if (cells_.empty()) return cells;
    for (int col = 1; col <= columns_; ++col) cells.push_back(indexOf(col, 1));
    return cells;
}

// Looks the cell up without adding an entry. A cell with no entry gives false for every mark,
// Mark::None included.
bool BoardModel::marked(int index, Mark m) const {
    auto it = marks_.find(index);
    return it != marks_.end() && it->second == m;
}

// Takes only the colour from the cell and resets the rest, so a caller that wants a special must
// set it afterwards.
void BoardModel::initPiece(BoardPiece& piece, const BoardCell& c) {
    piece.ctypeid = piece.wastypeid = c.ctypeid;
    piece.special = Special::None;
    piece.wasspecial = SpentAs::None;
    piece.blockers = {};
}

// Blockers travel with the piece. The cell's candy and the piece's index are left for the caller
// to set.
void BoardModel::copyFromPiece(BoardCell& c, const BoardPiece& p) {
    c.ctypeid = p.ctypeid;
    c.special = p.special;
    c.blockers = p.blockers;
}

// ---- swaps ----

void BoardModel::setSwipes() {
    for (int k = 1; k <= size(); ++k) {
        BoardCell& c = cell(k);
        int col = column(k), r = row(k);
        c.has_left = col > 1;
        c.has_right = col < columns_;
        c.has_down = r > 1;
        c.has_up = r < rows_;
        // `exists` is tested first, so a number past the edge is never read. A net on the cell
        // itself closes all four sides, while the neighbour is also tested for a hole, a twirl and
        // icing.
        auto open = [&](bool exists, int other) {
            if (!exists || c.blockers.net) return false;
            const BoardCell& o = cell(other);
            return !o.isBlackhole && !o.blockers.twirl && !o.blockers.icing && !o.blockers.net;
        };
        c.canswipe_left = open(c.has_left, k - rows_);
        c.canswipe_right = open(c.has_right, k + rows_);
        c.canswipe_down = open(c.has_down, k - 1);
        c.canswipe_up = open(c.has_up, k + 1);
    }
}

bool BoardModel::canSwipe(int index, Side side) const {
    const BoardCell& c = cell(index);
    switch (side) {
        case Side::Left: return c.canswipe_left;
        case Side::Right: return c.canswipe_right;
        case Side::Down: return c.canswipe_down;
        case Side::Up: break;
    }
    return c.canswipe_up;
}

// Both pieces must exist and still carry the numbers of the cells they leave, because their
// indexes are simply exchanged. Pass separate references, not the cells' own candy fields: writing
// o.candy would then change toDestination before it is read.
void BoardModel::swapPieces(int origin, const BoardPieceRef& toOrigin, int destination,
                            const BoardPieceRef& toDestination) {
    BoardCell& o = cell(origin);
    BoardCell& d = cell(destination);
    o.candy = toOrigin;
    d.candy = toDestination;
    copyFromPiece(o, *toOrigin);
    copyFromPiece(d, *toDestination);
    std::swap(toOrigin->index, toDestination->index);
    o.currentmove = d.currentmove = true;
    cascadeScan_ = false;
}

// ---- refill ----

int BoardModel::fallSource(int k) const {
    // The number of the column's top cell: for k = 13 with 11 rows, column 2 ends at 22 and cells
    // 14 to 22 are searched.
    int top = column(k) * rows_;
    for (int s = k + 1; s <= top; ++s) {
        const BoardCell& c = cell(s);
        if (c.ctypeid != Colour::None && !c.isBlackhole) return s;
    }
    return 0;
}

// Unless anycolour is set, leaves out each colour that would complete a line of three through this
// cell, whether the cell is at an end or in the middle.
Colour BoardModel::drawColour(int index, bool anycolour, eng::Random& rnd) const {
    const BoardCell& c = cell(index);
    // Gives the colour two cells share, or None if they differ, are empty or lie off the board.
    // None in the excluded list rules out no balloon colour.
    auto same = [&](int a, int b) {
        if (!hasCell(a) || !hasCell(b)) return Colour::None;
        Colour ia = cell(a).ctypeid;
        return ia != Colour::None && ia == cell(b).ctypeid ? ia : Colour::None;
    };
    std::vector<Colour> excluded;
    if (!anycolour) {
        int up = index + 1, down = index - 1, left = index - rows_, right = index + rows_;
        if (c.canlookdown) excluded.push_back(same(index - 1, index - 2));
        // The neighbour's own flag guards the second step: from cell 10 of 11 rows, cell 12 exists
        // but belongs to the next column.
        if (c.has_up && hasCell(up) && cell(up).has_up) excluded.push_back(same(index + 1, index + 2));
        if (c.has_up && c.has_down) excluded.push_back(same(up, down));
        if (c.canlookleft) excluded.push_back(same(left, left - rows_));
        if (c.has_right && hasCell(right) && cell(right).has_right) excluded.push_back(same(right, right + rows_));
        if (c.has_left && c.has_right) excluded.push_back(same(left, right));
    }
    // Draws again until a colour is allowed. At most four different colours can be excluded, two
    // along the column and two along the row, so a palette of more than four always leaves a
    // choice.
    for (;;) {
        Colour pick = colours_[static_cast<size_t>(rnd.random(kBalloonColours) - 1)].id;
        if (std::find(excluded.begin(), excluded.end(), pick) == excluded.end()) return pick;
    }
}

BoardPieceRef BoardEvents::refillPiece(int) { return std::make_shared<BoardPiece>(); }

// Going up in cell order lets each column settle in one pass, keeping its pieces in order. With
// cells 3 and 4 empty in a column of 11, cell 3 takes the piece from 5, 4 from 6 and so on up to 9
// from 11, then 10 and 11 get new pieces.
void BoardModel::refill(BoardEvents& events, eng::Random& rnd) {
    for (int k = 1; k <= size(); ++k) {
        BoardCell& e = cell(k);
        if (e.ctypeid != Colour::None || e.isBlackhole || e.blockers.ingredient) continue;
        if (int source = fallSource(k)) {
            BoardCell& s = cell(source);
            // fallSource looks at colour alone, so each coloured cell must hold a piece.
            BoardPieceRef p = s.candy;
            copyFromPiece(e, *p);
            // The source has to become empty, or the next cell up would take the same piece again.
            s.ctypeid = Colour::None;
            s.special = Special::None;
            s.blockers = {};
            s.candy = nullptr;
            e.candy = p;
            p->index = k;
            events.pieceFell(source, k);
        } else {
            // Any colour is allowed here, so new pieces may complete runs by themselves.
            e.ctypeid = drawColour(k, true, rnd);
            BoardPieceRef p = events.refillPiece(k);
            initPiece(*p, e);
            e.special = Special::None;
            e.ctypeid = p->ctypeid;
            e.candy = p;
            p->index = k;
            events.pieceEntered(k);
        }
    }
}

// ---- hint ----

// One pattern around the destination t: two cells that would line up with
// the moved colour c. On success the hint holds exactly those two.
bool BoardModel::patternAt(int t, LinePattern pattern, Colour c, std::vector<int>& hint) const {
    const BoardCell& tc = cell(t);
    int p1 = 0, p2 = 0;
    bool has1 = false;
    auto has = [&](int k, Side side) {
        if (!hasCell(k)) return false;
        const BoardCell& x = cell(k);
        return side == Side::Right ? x.has_right : side == Side::Left ? x.has_left : side == Side::Up ? x.has_up : x.has_down;
    };
    switch (pattern) {
        case LinePattern::RightTwo: has1 = tc.has_right, p1 = t + rows_, p2 = t + 2 * rows_; break;
        case LinePattern::LeftTwo: has1 = tc.has_left, p1 = t - rows_, p2 = t - 2 * rows_; break;
        case LinePattern::HorizontalMiddle: has1 = tc.has_left, p1 = t - rows_, p2 = t + rows_; break;
        case LinePattern::DownTwo: has1 = tc.has_down, p1 = t - 1, p2 = t - 2; break;
        case LinePattern::UpTwo: has1 = tc.has_up, p1 = t + 1, p2 = t + 2; break;
        case LinePattern::VerticalMiddle: has1 = tc.has_up, p1 = t + 1, p2 = t - 1; break;
    }
    // Stops before p1 is read, since past an edge it could be off the board or in another column.
    if (!has1) return false;
    hint.push_back(p1);
    if (cell(p1).ctypeid != c) return false;
    bool has2 = false;
    switch (pattern) {
        case LinePattern::RightTwo: has2 = has(p1, Side::Right); break;
        case LinePattern::LeftTwo: has2 = has(p1, Side::Left); break;
        case LinePattern::DownTwo: has2 = has(p1, Side::Down); break;
        case LinePattern::UpTwo: has2 = has(p1, Side::Up); break;
        case LinePattern::HorizontalMiddle: has2 = tc.has_right; break;
        case LinePattern::VerticalMiddle: has2 = tc.has_down; break;
    }
    if (!has2) return false;
    hint.push_back(p2);
    return cell(p2).ctypeid == c;
}

// Pairs of specials, and a bomb with a balloon or another bomb, count as moves without any line.
// The hint is then t alone, and other cases go on to patternAt.
bool BoardModel::checkMove(int t, LinePattern pattern, Colour c, Special s, std::vector<int>& hint) const {
    hint.clear();
    const BoardCell& tc = cell(t);
    if ((s == Special::Striped || s == Special::Wrapped) && tc.special != Special::None) {
        hint.push_back(t);
        return true;
    }
    if (s == Special::Bomb && (isBalloon(tc.ctypeid) || tc.ctypeid == Colour::Bomb || tc.special == Special::Bomb) &&
        !tc.blockers.mystery) {
        hint.push_back(t);
        return true;
    }
    return patternAt(t, pattern, c, hint);
}

// Returns the first move in cell order, with the moving cell last. With 11 rows and matching
// colours at 1, 13 and 14, moving 1 right to 12 fits UpTwo and gives 13, 14, 1. An empty result
// means no move was found.
HintMove BoardModel::findMove() const {
    using P = LinePattern;
    struct Move {
        Side side;
        // Each side leaves out the two patterns that would look back at the starting cell. After a
        // move to the right, LeftTwo and HorizontalMiddle would count the moved balloon itself.
        LinePattern checks[4];
    } moves[] = {
        {Side::Right, {P::RightTwo, P::UpTwo, P::DownTwo, P::VerticalMiddle}},
        {Side::Down, {P::DownTwo, P::LeftTwo, P::RightTwo, P::HorizontalMiddle}},
        {Side::Left, {P::LeftTwo, P::UpTwo, P::DownTwo, P::VerticalMiddle}},
        {Side::Up, {P::UpTwo, P::LeftTwo, P::RightTwo, P::HorizontalMiddle}},
    };
    std::vector<int> hint;
    for (int k = 1; k <= size(); ++k) {
        const BoardCell& c = cell(k);
        if (!isBalloon(c.ctypeid) && c.ctypeid != Colour::Bomb) continue;
        for (const auto& m : moves) {
            if (!canSwipe(k, m.side)) continue;
            int t = neighbourIndex(k, m.side);
            for (LinePattern check : m.checks) {
                if (checkMove(t, check, c.ctypeid, c.special, hint)) {
                    hint.push_back(k);
                    return {hint};
                }
            }
        }
    }
    return {};
}

BoardPieceRef BoardEvents::shuffledPiece(int) { return std::make_shared<BoardPiece>(); }

// Draws against the neighbours' present colours, so the new balloon completes no line of three at
// that moment. The old piece is replaced, not recoloured.
BoardPieceRef BoardModel::reshuffleCell(int k, BoardEvents& events, eng::Random& rnd) {
    BoardCell& c = cell(k);
    c.ctypeid = Colour::None;
    c.ctypeid = drawColour(k, false, rnd);
    BoardPieceRef p = events.shuffledPiece(k);
    initPiece(*p, c);
    c.candy = p;
    c.special = Special::None;
    p->index = k;
    return p;
}

// Only plain, free balloons are listed; specials, mysteries and netted balloons keep their place
// and colour.
std::vector<int> BoardModel::reshuffleCells() const {
    std::vector<int> cells;
    for (int k = 1; k <= size(); ++k) {
        const BoardCell& c = cell(k);
        if (!isBalloon(c.ctypeid) || c.special != Special::None || c.blockers.mystery || c.blockers.net || !c.candy)
            continue;
        cells.push_back(k);
    }
    return cells;
}

// The worth of each award on the board.
int64_t BoardModel::worth(BoardAward award) {
    switch (award) {
        case BoardAward::Clear: return 50;
        case BoardAward::SpecialMade: return 1000;
        case BoardAward::SpecialSpent: return 1000;
        case BoardAward::Ingredient: return 1000;
        case BoardAward::PulpHit: return 500;
        case BoardAward::NetFreed: return 150;
        case BoardAward::MysterySpecial: return 100;
    }
    return 0;
}

// The three items that are specials are worth 100 each, and other items nothing.
int64_t BoardModel::mysteryWorth(MysteryItem item) {
    return item == MysteryItem::Striped || item == MysteryItem::Wrapped || item == MysteryItem::Bomb
               ? worth(BoardAward::MysterySpecial)
               : 0;
}

}  // namespace game
