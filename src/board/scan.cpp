// level: the board scan. Every column and row is read as a text, each
// colour's runs are replaced by marks, the column and row marks are merged
// (a cell on both becomes a wrapped balloon), and the resolve bursts, clears
// or converts every marked cell.
#include <algorithm>

#include "board/level.h"

namespace game {

using namespace eng;

namespace {
// Flagged position meaning "any position" (cascade scans).
constexpr int kAny = -1;
}  // namespace

std::string Level::lineText(const std::vector<int>& cellsInLine) const {
    std::string t;
    for (int k : cellsInLine) {
        const BoardCell& c = cell(k);
        // The run scan reads what the pieces are.
        t += colourCode(c.candy ? c.candy->ctypeid : c.ctypeid);
    }
    return t;
}

std::string Level::scanline(std::string t, int flagged, int specialPos) {
    if (status_.nocurrentmove) {
        flagged = kAny;
        specialPos = 0;
    }
    bool placed = false;
    for (const auto& colour : colours_) {
        for (const std::string& pattern : colour.patterns) {
            for (size_t at = t.find(pattern); at != std::string::npos; at = t.find(pattern, at + pattern.size()))
                t.replace(at, pattern.size(), std::string(pattern.size(), 'x'));
            if (pattern.size() < 4 || placed) continue;
            if (t.find(std::string(pattern.size(), 'x')) == std::string::npos) continue;
            for (size_t i = 0; i < t.size(); ++i) {
                int p = static_cast<int>(i) + 1;
                if ((flagged == kAny || flagged == p) && t[i] == 'x' && p != specialPos) {
                    t[i] = pattern.size() == 4 ? '1' : 'w';
                    placed = true;
                    break;
                }
            }
        }
    }
    if (t.find('x') != std::string::npos) status_.cascaders += 1;
    return t;
}

void Level::mergemarks() {
    // Column and row marks were stored as "c:" and "r:" entries by the scan.
    std::map<int, Mark> merged;
    auto clearOrStripe = [](Mark m) { return m == Mark::Clear || m == Mark::Striped; };
    for (int k = 1; k <= columns_ * rows_; ++k) {
        auto ci = columnMarks_.find(k);
        auto ri = rowMarks_.find(k);
        Mark C = ci == columnMarks_.end() ? Mark::None : ci->second;
        Mark R = ri == rowMarks_.end() ? Mark::None : ri->second;
        Mark m = Mark::None;
        if (C == Mark::Bomb) {
            m = Mark::Bomb;
        } else if (clearOrStripe(C) && R == Mark::None) {
            m = C;
        } else if (clearOrStripe(C) && clearOrStripe(R)) {
            m = Mark::Wrapped;
        } else if (R == Mark::Bomb) {
            m = Mark::Bomb;
        } else if (C == Mark::None) {
            m = R;
        }
        if (m != Mark::None) merged[k] = m;
    }
    for (auto& c : cells_) c.currentmove = false;
    // A striped balloon picked for a stripe again, or a wrapped one for a
    // wrapper, bursts instead of being made again. Without the second, a
    // block of one colour three by three or larger (every cell on a column
    // run and a row run, none cleared) would make itself again on every
    // scan and the turn would never end.
    for (auto& [k, m] : merged) {
        Special special = cell(k).special;
        if ((m == Mark::Striped && special == Special::Striped) || (m == Mark::Wrapped && special == Special::Wrapped))
            m = Mark::Clear;
    }
    marks_ = std::move(merged);
}

bool Level::scanboard(bool resolveonly) {
    status_.cascading = false;
    if (resolveonly) pendingResolveOnly_ = false;
    if (!resolveonly) {
        marks_.clear();
        status_.cascadecount = 0;
        status_.cascadedone = 0;
        columnMarks_.clear();
        rowMarks_.clear();
        auto scanLines = [this](bool columnsFirst) {
            int lines = columnsFirst ? columns_ : rows_;
            int length = columnsFirst ? rows_ : columns_;
            for (int l = 1; l <= lines; ++l) {
                std::vector<int> members;
                for (int i = 1; i <= length; ++i) members.push_back(columnsFirst ? indexOf(l, i) : indexOf(i, l));
                int flagged = 0, specialPos = 0;
                for (int i = 0; i < length; ++i) {
                    const BoardCell& c = cell(members[static_cast<size_t>(i)]);
                    if (c.currentmove) flagged = i + 1;
                    if (c.special != Special::None) specialPos = i + 1;
                }
                std::string marked = scanline(lineText(members), flagged, specialPos);
                auto& store = columnsFirst ? columnMarks_ : rowMarks_;
                for (int i = 0; i < length; ++i) {
                    char ch = marked[static_cast<size_t>(i)];
                    Mark m = ch == 'x' ? Mark::Clear : ch == '1' ? Mark::Striped : ch == 'w' ? Mark::Bomb : Mark::None;
                    if (m != Mark::None) store[members[static_cast<size_t>(i)]] = m;
                }
            }
        };
        scanLines(true);
        scanLines(false);
        mergemarks();
    }

    // A wrapped balloon that burst once bursts again now.
    for (int k = 1; k <= columns_ * rows_; ++k) {
        const BoardCell& c = cell(k);
        if (c.candy && c.candy->special == Special::WrappedSpent) {
            marks_[k] = Mark::Clear;
            blowwrapped(k);
        }
    }
    chainit();

    // Twirls and icings next to a cleared ordinary cell break.
    for (int k = 1; k <= columns_ * rows_; ++k) {
        auto it = marks_.find(k);
        if (it == marks_.end() || it->second != Mark::Clear) continue;
        const BoardCell& c = cell(k);
        if (c.blockers.block()) continue;
        int col = column(k), r = row(k);
        const int steps[8][2] = {{-1, 0}, {-1, 1}, {-1, -1}, {1, 0}, {1, 1}, {1, -1}, {0, -1}, {0, 1}};
        for (const auto& s : steps) {
            int nc = col + s[0], nr = r + s[1];
            if (nc < 1 || nc > columns_ || nr < 1 || nr > rows_) continue;
            int n = indexOf(nc, nr);
            const BoardCell& o = cell(n);
            if (!o.blockers.block()) continue;
            marks_[n] = Mark::Clear;
            hittwirl(n);
        }
    }
    status_.nocurrentmove = true;

    bool marked = false;
    for (int k = 1; k <= columns_ * rows_; ++k) {
        auto it = marks_.find(k);
        if (it == marks_.end()) continue;
        Mark m = it->second;
        if (m != Mark::Clear && !makesSpecial(m)) continue;
        if (cell(k).isBlackhole) continue;
        resolveCell(k, marked);
    }

    collectIngredients(marked);
    if (marked) {
        status_.cascading = true;
        oneShots_.add(rt_.timers().after(popBase_ + 500, [this] { docascade(); }));
    } else {
        settleTurn(resolveonly);
    }
    status_.swapcount = 0;
    status_.swapping = false;
    return marked;
}

void Level::resolveCell(int k, bool& marked) {
    BoardCell& c = cell(k);
    Mark& mark = marks_[k];
    PieceRef piece = c.candy;
    marked = true;
    if (piece && piece->blockers.net && mark != Mark::Clear) mark = Mark::Clear;  // a netted balloon never turns special
    status_.cascadecount += 1;
    if (piece && piece->blockers.net) {
        piece->outtype = Exit::Net;
        piece->blockers.net = c.blockers.net = false;
        keysound_.netout();
        status_.cascadecount += 1;
    }

    if (piece && piece->blockers.mystery) {
        piece->blockers.mystery = c.blockers.mystery = false;
        const MysteryItem item = piece->theitem;
        spawnAt(piece, "pop" + colourId(c.ctypeid));
        if (item == MysteryItem::Striped || item == MysteryItem::Wrapped || item == MysteryItem::Bomb) {
            popout(k, mark);
            mark = item == MysteryItem::Striped ? Mark::Striped : item == MysteryItem::Wrapped ? Mark::Wrapped : Mark::Bomb;
            addScore(100);
        } else {
            keysound_.bubble();
            PieceRef fresh;
            if (item == MysteryItem::Net) {
                popout(k, Mark::WasMystery);
                fresh = newpiece(k, c.x, c.y, 0, Special::None, true, false, false, false);
                c.candy = fresh;
                fresh->index = k;
                addnet(k);
                goals_.addNetToFree();
            } else if (item == MysteryItem::Twirl) {
                maketwirl(k, true);
                fresh = c.candy;
            } else {
                makeicing(k, true);
                fresh = c.candy;
            }
            fresh->index = k;
            fresh->origy = c.y;
            fresh->origx = c.x + 2;
            c.special = Special::None;
            c.ctypeid = fresh->ctypeid;
            mark = Mark::WasMystery;
            growSpecial(fresh, 0);
        }
    } else if (piece) {
        popout(k, mark);
    }

    if (mark != Mark::WasMystery) c.blockers.twirl = c.blockers.icing = c.blockers.mystery = false;
    bool released = piece && piece->outtype == Exit::Net;
    if (released || mark == Mark::WasMystery) return;
    if (makesSpecial(mark)) {
        createSpecial(k, mark);
    } else if (mark == Mark::Clear) {
        addScore(50);
        c.ctypeid = Colour::None;
        c.special = Special::None;
        if (piece) piece->special = Special::None;
    }
}

void Level::createSpecial(int k, Mark mark) {
    BoardCell& c = cell(k);
    addScore(1000);
    keysound_.newpowerup();
    Special special = mark == Mark::Striped ? Special::Striped : mark == Mark::Wrapped ? Special::Wrapped : Special::Bomb;
    c.special = special;
    if (special == Special::Bomb) c.ctypeid = Colour::Bomb;
    PieceRef p = newpiece(k, c.x, c.y, 0, special, false, false, false, false);
    c.candy = p;
    p->index = k;
    p->ctypeid = c.ctypeid;
    p->special = c.special;
    p->direction = status_.lastdirection == "horizontal" ? Direction::Horizontal
                   : status_.lastdirection == "vertical" ? Direction::Vertical
                                                         : Direction::None;
    p->addrotation = special == Special::Striped && p->direction == Direction::Horizontal ? 90 : 0;
    p->origx = p->view->x;
    p->origy = p->view->y;
    sparkle(p, "star", 70);
    growSpecial(p, 720 + p->addrotation);
}

// A new special or a revealed item grows in, turns and settles; the wave
// counts it once it is back at its size.
void Level::growSpecial(const PieceRef& p, float turn) {
    p->view->toFront();
    std::weak_ptr<Piece> weak = p;
    boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 2.5f, .yScale = 2.5f, .rotation = p->view->rotation + turn},
                                    300, [this, weak] {
                                        auto q = weak.lock();
                                        if (!q) return;
                                        boardAnims_.add(rt_.tweens().to(q->view, TweenTo{.xScale = 1.0f, .yScale = 1.0f},
                                                                        300, [this] { cascadestep(); }));
                                    }));
}

}  // namespace game
