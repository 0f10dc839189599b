// The board model's blasts: which cells a striped balloon's line, a wrapped
// balloon's burst and a combination of two swapped specials hit, and what
// they leave on them. The marks they write are burst by the resolve.
#include <algorithm>
#include <optional>

#include "board/model/board_model.h"

namespace game {

// Blasts write Mark::Clear into marks_, may empty the colour of the cells they hit, and tell
// pieces how to leave. Striped lines, wrapped bursts and the imploding square pass their cells
// through canblast, which refuses holes, ingredients, spent wrapped balloons and colour bombs.
// chain then fires marked pieces that still carry a special, so a method that has used a special
// up must take it off the piece before chain runs. The colour methods choose by the cell's own
// colour, so their result depends on which blasts have already emptied it.
bool BoardModel::canblast(int k) const {
    if (!hasCell(k)) return false;
    const BoardCell& c = cell(k);
    if (c.isBlackhole || c.blockers.ingredient || c.special == Special::WrappedSpent) return false;
    return !c.candy || c.candy->ctypeid != Colour::Bomb;
}

// The order of `line` matters: only the first blocked cell in it takes the hit. Later blocked
// cells are passed over, while open cells beyond them are still marked, so a blocker does not stop
// the line.
void BoardModel::blastLine(const std::vector<int>& line, Exit outtype) {
    bool blockerHit = false;
    for (int k : line) {
        if (!canblast(k)) continue;
        BoardCell& c = cell(k);
        if (c.blockers.block()) {
            if (blockerHit) continue;
            blockerHit = true;
        }
        marks_[k] = Mark::Clear;
        // A netted cell is marked but keeps its colour and its piece's way out, since the hit is
        // meant for the net.
        if (!c.blockers.net) {
            c.ctypeid = Colour::None;
            if (c.candy) c.candy->outtype = outtype;
        }
    }
}

void BoardModel::blastrow(int k) {
    int r = row(k);
    std::vector<int> line;
    for (int col = 1; col <= columns_; ++col) line.push_back(indexOf(col, r));
    blastLine(line, Exit::RowBlast);
}

// Listed from the top down, so with blockers in rows 3 and 8 the one in row 8 is hit and the one
// in row 3 is spared. blastrow favours the leftmost in the same way.
void BoardModel::blastcolumn(int k) {
    int col = column(k);
    std::vector<int> line;
    for (int r = rows_; r >= 1; --r) line.push_back(indexOf(col, r));
    blastLine(line, Exit::ColumnBlast);
}

// Takes one layer of pulp and reports the strength left. False means there was none, and no event
// is sent.
bool BoardModel::hitPulp(int k, BoardEvents& events) {
    BoardCell& c = cell(k);
    if (c.set <= 0) return false;
    c.set -= 1;
    events.pulpHit(k, c.set);
    return true;
}

void BoardModel::wrappedNeighbours(int k) {
    int col = column(k), r = row(k);
    struct Step {
        int dc, dr;
        Exit outtype;
    } steps[] = {{-1, 0, Exit::West}, {-1, 1, Exit::NorthWest}, {-1, -1, Exit::SouthWest}, {1, 0, Exit::East},
                 {1, 1, Exit::NorthEast}, {1, -1, Exit::SouthEast}, {0, 1, Exit::North}, {0, -1, Exit::South}};
    for (const auto& s : steps) {
        int nc = col + s.dc, nr = r + s.dr;
        // Columns and rows are checked before the number is formed, because one past the top row
        // would give the bottom cell of the next column.
        if (nc < 1 || nc > columns_ || nr < 1 || nr > rows_) continue;
        int n = indexOf(nc, nr);
        if (!canblast(n)) continue;
        marks_[n] = Mark::Clear;
        BoardCell& o = cell(n);
        if (!o.blockers.net && o.candy) o.candy->outtype = s.outtype;
    }
}

// A wrapped balloon bursts twice. The first call turns it into WrappedSpent and keeps it on the
// board, and a later call on the same cell clears it. Both calls hit the eight neighbours, and the
// flag in the event says whether a second burst is still to come.
void BoardModel::wrappedBurst(int k, BoardEvents& events) {
    BoardCell& c = cell(k);
    BoardPieceRef p = c.candy;
    if (c.special == Special::WrappedSpent || (p && p->special == Special::WrappedSpent)) {
        if (p) {
            p->special = Special::None;
            p->wasspecial = SpentAs::Wrapped;
        }
        c.special = Special::None;
        marks_[k] = Mark::Clear;
        events.wrappedBurst(k, false);
    } else {
        c.special = Special::WrappedSpent;
        if (p) {
            p->special = Special::WrappedSpent;
            // A line that reached this cell may have emptied its colour. Taking it back from the
            // piece keeps refill from treating the cell as empty.
            c.ctypeid = p->ctypeid;
        }
        // The mark is withdrawn so that the balloon outlives its first burst. From here canblast
        // refuses the cell until the second one.
        marks_[k] = Mark::None;
        events.wrappedBurst(k, true);
    }
    wrappedNeighbours(k);
}

// Runs the second burst of each waiting balloon. The piece's special is already WrappedSpent, so
// wrappedBurst takes its final branch and resets it, and no balloon is burst a third time.
void BoardModel::burstSpentWrapped(BoardEvents& events) {
    for (int k = 1; k <= size(); ++k) {
        const BoardCell& c = cell(k);
        if (c.candy && c.candy->special == Special::WrappedSpent) {
            marks_[k] = Mark::Clear;
            wrappedBurst(k, events);
        }
    }
}

// Repeats until a whole pass fires nothing, because a blast can mark a special in a cell the pass
// has already left behind: a vertical stripe fired in row 4 may mark a wrapped balloon in row 2.
// It ends because each firing uses up a Striped or Wrapped piece and makes no new one.
void BoardModel::chain(BoardEvents& events) {
    for (bool again = true; again;) {
        again = false;
        for (int r = 1; r <= rows_; ++r) {
            for (int col = 1; col <= columns_; ++col) {
                int k = indexOf(col, r);
                if (!marked(k, Mark::Clear)) continue;
                BoardPieceRef p = cell(k).candy;
                if (!p) continue;
                if (p->special == Special::Striped) {
                    cascaders_ += 1;
                    events.specialFired(k);
                    // Reset before the blast, whose line includes this very cell. The next pass
                    // would otherwise fire the piece again.
                    p->special = Special::None;
                    p->wasspecial = SpentAs::Striped;
                    if (p->direction == Direction::Horizontal)
                        blastrow(k);
                    else
                        blastcolumn(k);
                    again = true;
                } else if (p->special == Special::Wrapped) {
                    cascaders_ += 1;
                    events.specialFired(k);
                    wrappedBurst(k, events);
                    again = true;
                }
            }
        }
    }
}

// ---- combinations ----

// The first rule naming the pair (in either order, an empty kind for any
// kind) decides.
Combo BoardModel::comboFor(Special a, Special b) {
    struct Rule {
        std::optional<Special> first, second;
        Combo combo;
    };
    const std::optional<Special> any;
    // Order decides here: Bomb with `any` must stay last, or it would also catch the three bomb
    // pairs above it. A plain balloon and a bomb, in either order, fail the first six rules and
    // give BombColour, while a plain one and a striped one match nothing.
    static const Rule rules[] = {
        {Special::Striped, Special::Striped, Combo::Stripes},
        {Special::Striped, Special::Wrapped, Combo::StripedWrapped},
        {Special::Wrapped, Special::Wrapped, Combo::Wrappers},
        {Special::Bomb, Special::Bomb, Combo::Bombs},
        {Special::Bomb, Special::Striped, Combo::BombStriped},
        {Special::Bomb, Special::Wrapped, Combo::BombWrapped},
        {Special::Bomb, any, Combo::BombColour},
    };
    auto fits = [](const std::optional<Special>& rule, Special kind) { return !rule || *rule == kind; };
    for (const Rule& r : rules)
        if ((fits(r.first, a) && fits(r.second, b)) || (fits(r.first, b) && fits(r.second, a))) return r.combo;
    return Combo::None;
}

// Both cells must hold a piece. Earlier marks are dropped and both specials removed, so the cross
// through d is all these two fire, whatever their own directions were.
void BoardModel::crossStripes(int o, int d) {
    BoardCell &oc = cell(o), &dc = cell(d);
    BoardPieceRef op = oc.candy, dp = dc.candy;
    marks_.clear();
    oc.special = dc.special = op->special = dp->special = Special::None;
    op->wasspecial = dp->wasspecial = SpentAs::Striped;
    blastcolumn(d);
    blastrow(d);
}

// Hits up to three rows centred on o and three columns centred on d. With o in row 1 only rows 1
// and 2 are hit.
void BoardModel::stripesAndWrapped(int o, int d) {
    BoardPieceRef op = cell(o).candy, dp = cell(d).candy;
    marks_.clear();
    op->special = dp->special = Special::None;
    op->wasspecial = dp->wasspecial = SpentAs::StripedWrapped;
    blastcolumn(d);
    blastrow(o);
    if (row(o) > 1) blastrow(o - 1);
    if (row(o) < rows_) blastrow(o + 1);
    // Adding rows_ moves one column to the right in the same row. The edge tests keep the number
    // on the board.
    if (column(d) < columns_) blastcolumn(d + rows_);
    if (column(d) > 1) blastcolumn(d - rows_);
}

// The square reaches three cells each way from o and is cut at the edges: on 9 by 11 cells with o
// at column 2, row 6, it covers columns 1 to 5 and rows 3 to 9. Other specials inside keep their
// kind, so chain can still fire them.
void BoardModel::implodeSquare(int o, int d, BoardEvents& events) {
    BoardCell &oc = cell(o), &dc = cell(d);
    BoardPieceRef op = oc.candy, dp = dc.candy;
    marks_.clear();
    int c0 = column(o), r0 = row(o);
    for (int col = std::max(1, c0 - 3); col <= std::min(columns_, c0 + 3); ++col) {
        for (int r = std::max(1, r0 - 3); r <= std::min(rows_, r0 + 3); ++r) {
            int k = indexOf(col, r);
            if (!canblast(k)) continue;
            marks_[k] = Mark::Clear;
            BoardCell& c = cell(k);
            if (!c.blockers.net && c.candy) {
                c.ctypeid = Colour::None;
                c.candy->outtype = Exit::Implode;
                events.pieceImploding(k);
            }
        }
    }
    op->special = dp->special = Special::None;
    oc.special = dc.special = Special::None;
    op->wasspecial = SpentAs::TwoWrapped;
}

// Only lists cells and changes nothing. The cell o is left out, as are cells whose piece cannot
// leave.
std::vector<int> BoardModel::drawnToBomb(int o) const {
    std::vector<int> cells;
    for (int k = 1; k <= size(); ++k) {
        const BoardCell& c = cell(k);
        if (k == o || c.isBlackhole || c.blockers.ingredient || c.blockers.net || !c.candy) continue;
        cells.push_back(k);
    }
    return cells;
}

void BoardModel::clearBoard(int o, int d) {
    BoardPieceRef op = cell(o).candy, dp = cell(d).candy;
    cell(o).special = Special::None;
    for (int k = 1; k <= size(); ++k) {
        BoardCell& c = cell(k);
        if (c.isBlackhole || c.blockers.ingredient) continue;
        marks_[k] = Mark::Clear;
        if (!c.blockers.net) {
            c.ctypeid = Colour::None;
            // Specials are removed from cell and piece alike, so chain finds nothing to fire among
            // them. Netted cells are only marked and keep theirs.
            c.special = Special::None;
            if (c.candy) {
                c.candy->ctypeid = Colour::None;
                c.candy->special = Special::None;
                c.candy->outtype = Exit::Simple;
            }
        }
    }
    op->wasspecial = dp->wasspecial = SpentAs::TwoBombs;
}

bool BoardModel::ofColour(const BoardCell& c, Colour colour) {
    return c.ctypeid == colour && !c.isBlackhole && !c.blockers.ingredient;
}

// Falls back on d without looking at it, so the caller must know that one of the two is a bomb.
int BoardModel::bombOf(int o, int d) const { return cell(o).special == Special::Bomb ? o : d; }

std::vector<int> BoardModel::paintable(Colour colour) const {
    std::vector<int> cells;
    for (int k = 1; k <= size(); ++k) {
        const BoardCell& c = cell(k);
        if (ofColour(c, colour) && !c.blockers.net && !c.blockers.mystery) cells.push_back(k);
    }
    return cells;
}

// Supplies a plain new piece. paintColour dereferences the result at once, so it must not be null.
BoardPieceRef BoardEvents::paintedPiece(int, Special) { return std::make_shared<BoardPiece>(); }

void BoardModel::paintColour(Colour colour, Special kind, Direction direction, BoardEvents& events) {
    for (int k : paintable(colour)) {
        BoardCell& c = cell(k);
        BoardPieceRef p = events.paintedPiece(k, kind);
        // initPiece resets the special, so it has to come before the stripe is set. For other
        // kinds the new piece stays plain here.
        initPiece(*p, c);
        c.candy = p;
        p->index = k;
        if (kind == Special::Striped) {
            p->special = c.special = Special::Striped;
            p->direction = direction;
        }
        events.piecePainted(k);
    }
}

// Fires in cell order and returns the cells that fired. A line empties the colour of cells it
// reaches, so with 11 rows, a horizontal stripe at cell 1 empties cell 12, which then no longer
// counts as this colour and is skipped.
std::vector<int> BoardModel::fireColourStripes(Colour colour) {
    std::vector<int> fired;
    for (int k = 1; k <= size(); ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = Mark::Clear;
        if (c.blockers.net || c.blockers.mystery || !c.candy) continue;
        if (c.candy->direction == Direction::Vertical)
            blastcolumn(k);
        else
            blastrow(k);
        // Already fired, so chain must not find a stripe here.
        c.candy->special = Special::None;
        c.candy->wasspecial = SpentAs::Striped;
        c.ctypeid = Colour::None;
        fired.push_back(k);
    }
    return fired;
}

// Marks the colour and makes its free pieces Wrapped, which leaves the bursts themselves to chain.
void BoardModel::wrapColour(Colour colour) {
    for (int k = 1; k <= size(); ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = Mark::Clear;
        if (c.blockers.net || c.blockers.mystery || !c.candy) continue;
        c.special = c.candy->special = Special::Wrapped;
    }
}

// Refuses only a cell without a special that holds an ingredient or a mystery.
bool BoardModel::bombTakes(const BoardCell& other) {
    return !(other.special == Special::None && (other.blockers.ingredient || other.blockers.mystery));
}

// Must be asked before takeColour, which empties the colour of these same cells. Specials of the
// colour are left out.
std::vector<int> BoardModel::takenByBomb(Colour colour) const {
    std::vector<int> cells;
    for (int k = 1; k <= size(); ++k) {
        const BoardCell& c = cell(k);
        if (!ofColour(c, colour) || c.special != Special::None || c.blockers.net || c.blockers.mystery || !c.candy)
            continue;
        cells.push_back(k);
    }
    return cells;
}

void BoardModel::takeColour(Colour colour) {
    for (int k = 1; k <= size(); ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = Mark::Clear;
        // The piece keeps its special, so a striped or wrapped one of this colour can still be
        // fired by chain.
        if (!c.blockers.net && !c.blockers.mystery) c.ctypeid = Colour::None;
    }
}

void BoardModel::spendBomb(int b) {
    BoardCell& bc = cell(b);
    bc.special = Special::None;
    bc.ctypeid = Colour::None;
    if (bc.candy) {
        bc.candy->special = Special::None;
        bc.candy->wasspecial = SpentAs::Bomb;
    }
    // Set directly, because canblast refuses a piece whose colour is Bomb.
    marks_[b] = Mark::Clear;
}

}  // namespace game
