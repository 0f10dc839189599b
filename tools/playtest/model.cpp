/*
 * Reads a board from text tokens and judges swaps on copies of it: whether a swap counts, what its
 * first wave clears, and which one is worth most. choose runs the whole path: legalSwaps tries
 * each cell and direction through legal, estimate makes the swap on a copy and marks cells through
 * findRuns and Wave, and value turns the Effect into one number. Refills and later waves are not
 * modelled. No state is kept between calls apart from the caller's rng, and a Board has to be
 * parsed before swaps are judged on it.
 */
#include "model.h"

#include <algorithm>
#include <sstream>

namespace playtest {

namespace {

// The colour a run scan reads in a cell: balloons of every kind (striped,
// wrapped, netted, mystery) by their colour; nothing else matches.
char runColour(const Cell& c) { return c.kind == 'c' ? c.colour : 0; }

// Does the piece a touch can drag sit here, free to move?
bool draggable(const Cell& c) { return (c.kind == 'c' || c.kind == 'Z' || c.kind == '*') && !c.net; }
// May a dragged piece be swapped into this cell?
bool enterable(const Cell& c) { return (c.kind == 'c' || c.kind == 'Z' || c.kind == '*') && !c.net; }

bool blocker(const Cell& c) { return c.kind == 'T' || c.kind == 'I'; }

// The specials' codes as the combination rules read them.
char comboCode(const Cell& c) {
    if (c.kind == 'Z') return 'z';
    if (c.kind != 'c') return 0;
    if (c.special == 'V' || c.special == 'H') return '1';
    if (c.special == 'W') return '2';
    if (c.special == 'X') return '3';
    return 0;
}

void swapPieces(Cell& a, Cell& b) {
    // Pulp stays with its cell; the pieces trade places.
    std::swap(a.kind, b.kind);
    // Field by field, since swapping whole cells would take the pulp along; a new field that
    // travels with the piece needs a line here too.
    std::swap(a.colour, b.colour);
    std::swap(a.special, b.special);
    std::swap(a.net, b.net);
    std::swap(a.mystery, b.mystery);
}

// Takes the two cells as they are after the swap, in either order. A false only means no
// combination: the callers then ask findRuns for a run.
bool combines(const Cell& o, const Cell& d) {
    char so = comboCode(o), sd = comboCode(d);
    if (so == '1' && sd == '1') return true;
    if ((so == '1' && sd == '2') || (so == '2' && sd == '1')) return true;
    if (so == '2' && sd == '2') return true;
    if (so == 'z' || sd == 'z') {
        const Cell& other = so == 'z' ? d : o;
        if (so == 'z' && sd == 'z') return true;
        // A plain popcorn or mystery balloon is judged by the run scan.
        if (comboCode(other) == 0 && (other.kind == '*' || other.mystery)) return false;
        return true;
    }
    return false;
}

struct Runs {
    std::vector<char> inRow, inColumn;  // by cell number
    int striped = 0, bombs = 0, wrapped = 0;
    bool any = false;
};

// Every run of three or more of a colour in the rows and the columns, and
// the specials they leave: five or more a colour bomb, four a striped
// balloon, a cell on a row run and a column run a wrapped one.
Runs findRuns(const Board& b) {
    Runs r;
    size_t n = static_cast<size_t>(b.columns() * b.rows()) + 1;
    r.inRow.assign(n, 0);
    r.inColumn.assign(n, 0);
    auto scan = [&](bool columns) {
        int lines = columns ? b.columns() : b.rows();
        int length = columns ? b.rows() : b.columns();
        for (int l = 1; l <= lines; ++l) {
            int i = 1;
            while (i <= length) {
                int k = columns ? b.index(l, i) : b.index(i, l);
                char c = runColour(b.at(k));
                int j = i + 1;
                while (c && j <= length && runColour(b.at(columns ? b.index(l, j) : b.index(j, l))) == c) ++j;
                // A cell without a colour gets len 1 and never counts. For "a a a a b" the first
                // pass has i = 1, j = 5 and len 4, one striped, and the scan goes on at 5, so no
                // run is counted twice.
                int len = j - i;
                if (c && len >= 3) {
                    r.any = true;
                    for (int m = i; m < j; ++m) (columns ? r.inColumn : r.inRow)[static_cast<size_t>(columns ? b.index(l, m) : b.index(m, l))] = 1;
                    if (len >= 5) ++r.bombs;
                    else if (len == 4) ++r.striped;
                }
                i = j;
            }
        }
    };
    scan(true);
    scan(false);
    // Needs both scans done. In an L of three and three only the corner is set in both lists,
    // which gives one wrapped.
    for (size_t k = 1; k < n; ++k)
        if (r.inRow[k] && r.inColumn[k]) ++r.wrapped;
    return r;
}

// The wave's marks: which cells are hit, and the blasts of the specials
// caught in it.
struct Wave {
    const Board& b;
    // 0 is untouched, 1 is marked by the wave, 2 is a blocker that estimate breaks beside a burst.
    std::vector<char> hit;
    std::vector<int> fire;  // specials still to go off

    explicit Wave(const Board& board) : b(board), hit(static_cast<size_t>(board.columns() * board.rows()) + 1, 0) {}

    // What the row, column and square blasts can reach. Runs and colour bombs call mark directly
    // and so can hit cells that this turns away.
    bool canBlast(int k) const {
        const Cell& c = b.at(k);
        return c.kind != '-' && c.kind != '*' && c.kind != 'Z' && c.special != 'X';
    }
    void mark(int k) {
        // Each cell is taken once, so each special enters fire at most once and chain comes to an
        // end.
        if (hit[static_cast<size_t>(k)]) return;
        hit[static_cast<size_t>(k)] = 1;
        const Cell& c = b.at(k);
        if (c.kind == 'c' && c.special && !c.net) fire.push_back(k);
    }
    void line(const std::vector<int>& cells) {
        bool blockerHit = false;
        for (int k : cells) {
            if (!canBlast(k)) continue;
            if (blocker(b.at(k))) {
                if (blockerHit) continue;
                blockerHit = true;
            }
            mark(k);
        }
    }
    void row(int r) {
        std::vector<int> cells;
        for (int c = 1; c <= b.columns(); ++c) cells.push_back(b.index(c, r));
        line(cells);
    }
    void column(int c) {
        std::vector<int> cells;
        for (int r = b.rows(); r >= 1; --r) cells.push_back(b.index(c, r));
        line(cells);
    }
    // A reach of 1 covers 3 by 3 cells, a reach of 3 covers 7 by 7, cut off at the edges. Unlike
    // line, it marks every blocker inside.
    void square(int k, int reach) {
        int c0 = b.column(k), r0 = b.row(k);
        for (int c = c0 - reach; c <= c0 + reach; ++c)
            for (int r = r0 - reach; r <= r0 + reach; ++r)
                if (b.inside(c, r) && canBlast(b.index(c, r))) mark(b.index(c, r));
    }
    // Specials caught in the wave go off in it too.
    void chain() {
        while (!fire.empty()) {
            int k = fire.back();
            fire.pop_back();
            const Cell& c = b.at(k);
            if (c.special == 'V') column(b.column(k));
            else if (c.special == 'H') row(b.row(k));
            else if (c.special == 'W' || c.special == 'X') square(k, 1);
        }
    }
};

}  // namespace

const char* dirName(Dir d) {
    switch (d) {
        case Dir::Left: return "left";
        case Dir::Right: return "right";
        case Dir::Up: return "up";
        case Dir::Down: return "down";
    }
    return "";
}

// On false the board may be half filled and must not be used. An empty list gives true and a board
// without cells.
bool Board::parse(const std::vector<std::string>& rowsTopFirst, std::string& error) {
    rows_ = static_cast<int>(rowsTopFirst.size());
    columns_ = 0;
    cells_.clear();
    std::vector<std::vector<std::string>> grid;
    for (const auto& line : rowsTopFirst) {
        std::istringstream ss(line);
        std::vector<std::string> toks;
        for (std::string t; ss >> t;) toks.push_back(t);
        if (grid.empty()) columns_ = static_cast<int>(toks.size());
        if (static_cast<int>(toks.size()) != columns_ || columns_ == 0) {
            error = "rows of different lengths";
            return false;
        }
        grid.push_back(std::move(toks));
    }
    cells_.assign(static_cast<size_t>(columns_ * rows_), Cell{});
    for (int r = 0; r < rows_; ++r) {
        for (int col = 1; col <= columns_; ++col) {
            const std::string& tok = grid[static_cast<size_t>(r)][static_cast<size_t>(col - 1)];
            // The text starts at the top but row 1 is the bottom: of 9 rows, r = 0 becomes row 9.
            Cell& c = at(index(col, rows_ - r));
            // i moves past each part as it is read, in a fixed order: "aVn^2" gives colour a,
            // special V, a net and two layers of pulp, and ends at 5, the token's length.
            size_t i = 0;
            char first = tok.empty() ? '?' : tok[i++];
            if (first >= 'a' && first <= 'f') {
                c.kind = 'c';
                c.colour = first;
                if (i < tok.size() && (tok[i] == 'V' || tok[i] == 'H' || tok[i] == 'W' || tok[i] == 'X')) c.special = tok[i++];
            } else if (first == 'Z' || first == '*' || first == 'T' || first == 'I' || first == '-' || first == '.') {
                c.kind = first;
            } else {
                error = "unknown token \"" + tok + "\"";
                return false;
            }
            if (i < tok.size() && tok[i] == 'n') c.net = true, ++i;
            if (i < tok.size() && tok[i] == 'm') {
                c.mystery = true;
                // The item it hides is left unread: a player cannot see it.
                i = tok.find('^', i);
                if (i == std::string::npos) i = tok.size();
            }
            if (i + 1 < tok.size() && tok[i] == '^' && tok[i + 1] >= '1' && tok[i + 1] <= '9') {
                c.pulp = tok[i + 1] - '0';
                i += 2;
            }
            if (i != tok.size()) {
                error = "unknown token \"" + tok + "\"";
                return false;
            }
        }
    }
    return true;
}

int Board::neighbour(int k, Dir d) const {
    // Going by column and row keeps a step from wrapping: with 9 rows, up from cell 9 is row 10
    // and gives 0, not cell 10 at the foot of the next column.
    int c = column(k), r = row(k);
    switch (d) {
        case Dir::Left: --c; break;
        case Dir::Right: ++c; break;
        case Dir::Up: ++r; break;
        case Dir::Down: --r; break;
    }
    return inside(c, r) ? index(c, r) : 0;
}

int Board::pulpLayers() const {
    int n = 0;
    for (const auto& c : cells_) n += c.pulp;
    return n;
}
int Board::pulpCells() const {
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.pulp > 0; }));
}
int Board::twirls() const {
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.kind == 'T'; }));
}
int Board::popcorn() const {
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.kind == '*'; }));
}
int Board::nets() const {
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.net; }));
}

bool legal(const Board& b, const Swap& s) {
    if (s.cell < 1 || s.cell > b.columns() * b.rows()) return false;
    int other = b.neighbour(s.cell, s.dir);
    // The order of these tests matters because at does not check its number: other has to be known
    // as nonzero before its cell is read.
    if (!other || !draggable(b.at(s.cell)) || !enterable(b.at(other))) return false;
    Board t = b;
    swapPieces(t.at(s.cell), t.at(other));
    if (combines(t.at(s.cell), t.at(other))) return true;
    return findRuns(t).any;
}

// Each pair of cells comes up from both sides, as 2 up and as 3 down. Both are kept, since
// estimate centres some combinations on the start cell and some on the target.
std::vector<Swap> legalSwaps(const Board& b) {
    std::vector<Swap> out;
    for (int k = 1; k <= b.columns() * b.rows(); ++k)
        for (Dir d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down})
            if (legal(b, {k, d})) out.push_back({k, d});
    return out;
}

// Needs a swap that passed legal: off the board neighbour gives 0, and at would then read outside
// the cells. The marks have to be complete, blockers beside bursts included, before the counts and
// the popcorn's fall are taken from them.
Effect estimate(const Board& b, const Swap& s) {
    Effect e;
    int o = s.cell, d = b.neighbour(s.cell, s.dir);
    Board t = b;
    swapPieces(t.at(o), t.at(d));
    e.lowestRow = std::min(b.row(o), b.row(d));
    Wave w(t);
    const Cell &oc = t.at(o), &dc = t.at(d);
    if (combines(oc, dc)) {
        e.combination = true;
        char so = comboCode(oc), sd = comboCode(dc);
        if (so == 'z' && sd == 'z') {
            for (int k = 1; k <= t.columns() * t.rows(); ++k)
                if (t.at(k).kind != '-' && t.at(k).kind != '*') w.mark(k);
        } else if (so == 'z' || sd == 'z') {
            // The bomb takes the colour of the other piece, whose kind then adds to each mark: '1'
            // a line, '2' a 3 by 3 square, anything else nothing.
            const Cell& other = so == 'z' ? dc : oc;
            char kind = comboCode(other);
            for (int k = 1; k <= t.columns() * t.rows(); ++k) {
                const Cell& c = t.at(k);
                if (c.kind != 'c' || c.colour != other.colour) continue;
                w.mark(k);
                if (c.net || c.mystery) continue;
                if (kind == '1') {
                    // Each turns striped the way the swapped one lies, and fires.
                    if (other.special == 'V') w.column(t.column(k));
                    else w.row(t.row(k));
                } else if (kind == '2') {
                    w.square(k, 1);
                }
            }
        } else if (so == '1' && sd == '1') {
            w.column(t.column(d));
            w.row(t.row(d));
        } else if (so == '2' && sd == '2') {
            w.square(o, 3);
        } else {
            // Three columns around the target and three rows around the start cell; the checks
            // drop lines past an edge, so a target in column 1 gets columns 1 and 2.
            for (int dc2 = -1; dc2 <= 1; ++dc2) {
                if (t.inside(t.column(d) + dc2, 1)) w.column(t.column(d) + dc2);
                if (t.inside(1, t.row(o) + dc2)) w.row(t.row(o) + dc2);
            }
        }
        w.chain();
    } else {
        Runs r = findRuns(t);
        for (int k = 1; k <= t.columns() * t.rows(); ++k)
            if (r.inRow[static_cast<size_t>(k)] || r.inColumn[static_cast<size_t>(k)]) {
                w.mark(k);
            }
        e.stripedMade = r.striped;
        e.bombsMade = r.bombs;
        e.wrappedMade = r.wrapped;
        w.chain();
    }
    // Twirls and icings next to a burst balloon break.
    for (int k = 1; k <= t.columns() * t.rows(); ++k) {
        // Broken blockers are no source themselves, so the damage goes one step, corners included,
        // and does not spread through a block of them.
        if (!w.hit[static_cast<size_t>(k)] || blocker(t.at(k))) continue;
        int c0 = t.column(k), r0 = t.row(k);
        for (int dc2 = -1; dc2 <= 1; ++dc2) {
            for (int dr = -1; dr <= 1; ++dr) {
                if (!t.inside(c0 + dc2, r0 + dr)) continue;
                int n = t.index(c0 + dc2, r0 + dr);
                if (blocker(t.at(n)) && !w.hit[static_cast<size_t>(n)]) w.hit[static_cast<size_t>(n)] = 2;
            }
        }
    }
    for (int k = 1; k <= t.columns() * t.rows(); ++k) {
        if (!w.hit[static_cast<size_t>(k)]) continue;
        const Cell& c = t.at(k);
        ++e.cleared;
        if (c.pulp > 0) {
            // One layer goes per hit cell: a 3 adds one to pulpHits and nothing to pulpCleared.
            ++e.pulpHits;
            if (c.pulp == 1) ++e.pulpCleared;
        }
        if (c.kind == 'T') ++e.twirlHits;
        if (c.kind == 'I') ++e.icingHits;
        if (c.net) ++e.netsFreed;
    }
    // Popcorn falls by the cells cleared under it; at the bottom row it is collected.
    for (int col = 1; col <= t.columns(); ++col) {
        int below = 0;
        for (int r = 1; r <= t.rows(); ++r) {
            int k = t.index(col, r);
            if (t.at(k).kind == '*') {
                // from is the row before the swap: popcorn dragged from row 5 to 4 with two cells
                // cleared under it ends at 2 and counts a drop of 3.
                int from = k == o ? b.row(d) : k == d ? b.row(o) : r;
                int to = std::max(1, r - below);
                if (b.column(d) != b.column(o) && (k == o || k == d)) from = r;  // a sideways swap
                e.popcornDrop += std::max(0, from - to);
                if (to == 1 && t.at(t.index(col, 1)).kind != '-') ++e.popcornLanded;
            } else if (w.hit[static_cast<size_t>(k)]) {
                ++below;
            }
        }
    }
    // A plain run of four gives 4 * 50 + 1000 = 1200.
    e.points = 50LL * e.cleared + 1000LL * (e.stripedMade + e.wrappedMade + e.bombsMade) + 500LL * e.pulpHits +
               1000LL * e.popcornLanded;
    return e;
}

double value(const Effect& e, const Needs& needs, int rows) {
    double v = 0;
    // 1200 points add 2.4 while the score is still needed and 0.36 once it is not.
    v += (needs.score ? 1.0 : 0.15) * static_cast<double>(e.points) / 500.0;
    if (needs.pulp) v += 3.0 * e.pulpHits + 2.0 * e.pulpCleared;
    v += (needs.twirls ? 4.0 : 0.3) * e.twirlHits;
    v += (needs.popcorn ? 1.0 : 0.3) * e.icingHits;
    if (needs.nets) v += 3.5 * e.netsFreed;
    if (needs.popcorn) v += 2.5 * e.popcornDrop + 12.0 * e.popcornLanded;
    v += 2.0 * e.stripedMade + 2.5 * e.wrappedMade + 5.0 * e.bombsMade;
    // A swap low on the board moves more of it: more falls, more runs.
    if (rows > 1) v += 0.8 * static_cast<double>(rows - e.lowestRow) / (rows - 1);
    return v;
}

bool choose(const Board& b, const Needs& needs, std::mt19937& rng, const std::vector<Swap>& refused, Swap& out) {
    std::uniform_real_distribution<double> jitter(0, 0.05);
    // Lower than any result of value, which adds up no negative terms, so the first swap not
    // refused is taken.
    double best = -1;
    bool found = false;
    for (const Swap& s : legalSwaps(b)) {
        bool skip = std::any_of(refused.begin(), refused.end(), [&](const Swap& r) { return r.cell == s.cell && r.dir == s.dir; });
        // The jitter is drawn for refused swaps as well, so refusing one does not shift the draws
        // of the others.
        double v = value(estimate(b, s), needs, b.rows()) + jitter(rng);
        if (skip) continue;
        if (v > best) {
            best = v;
            out = s;
            found = true;
        }
    }
    return found;
}

}  // namespace playtest
