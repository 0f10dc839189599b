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
        const std::string& id = c.candy ? c.candy->ctypeid : c.ctypeid;
        t += id.empty() ? '.' : id[0];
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
    std::map<int, std::string> merged;
    for (int k = 1; k <= columns_ * rows_; ++k) {
        auto ci = columnMarks_.find(k);
        auto ri = rowMarks_.find(k);
        std::string C = ci == columnMarks_.end() ? "" : ci->second;
        std::string R = ri == rowMarks_.end() ? "" : ri->second;
        std::string m;
        if (C == "w") {
            m = "w";
        } else if ((C == "x" || C == "1") && R.empty()) {
            m = C;
        } else if ((C == "x" || C == "1") && (R == "x" || R == "1")) {
            m = "L";
        } else if (R == "w") {
            m = "w";
        } else if (C.empty()) {
            m = R;
        }
        if (!m.empty()) merged[k] = m;
    }
    for (auto& c : cells_) c.currentmove = false;
    // A striped balloon picked for a stripe again, or a wrapped one for a
    // wrapper, bursts instead of being made again. Without the second, a
    // block of one colour three by three or larger (every cell on a column
    // run and a row run, none cleared) would make itself again on every
    // scan and the turn would never end.
    for (auto& [k, m] : merged) {
        const std::string& special = cell(k).special;
        if ((m == "1" && special == "1") || (m == "L" && special == "2")) m = "x";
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
                    if (!c.special.empty()) specialPos = i + 1;
                }
                std::string marked = scanline(lineText(members), flagged, specialPos);
                auto& store = columnsFirst ? columnMarks_ : rowMarks_;
                for (int i = 0; i < length; ++i) {
                    char ch = marked[static_cast<size_t>(i)];
                    if (ch == 'x' || ch == '1' || ch == 'w') store[members[static_cast<size_t>(i)]] = std::string(1, ch);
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
        if (c.candy && c.candy->special == "3") {
            marks_[k] = "x";
            blowwrapped(k);
        }
    }
    chainit();

    // Twirls and icings next to a cleared ordinary cell break.
    for (int k = 1; k <= columns_ * rows_; ++k) {
        auto it = marks_.find(k);
        if (it == marks_.end() || it->second != "x") continue;
        const BoardCell& c = cell(k);
        if (!c.istwirl.empty() || !c.isicing.empty()) continue;
        int col = column(k), r = row(k);
        const int steps[8][2] = {{-1, 0}, {-1, 1}, {-1, -1}, {1, 0}, {1, 1}, {1, -1}, {0, -1}, {0, 1}};
        for (const auto& s : steps) {
            int nc = col + s[0], nr = r + s[1];
            if (nc < 1 || nc > columns_ || nr < 1 || nr > rows_) continue;
            int n = indexOf(nc, nr);
            const BoardCell& o = cell(n);
            if (o.istwirl.empty() && o.isicing.empty()) continue;
            marks_[n] = "x";
            hittwirl(n);
        }
    }
    status_.nocurrentmove = true;

    bool marked = false;
    for (int k = 1; k <= columns_ * rows_; ++k) {
        auto it = marks_.find(k);
        if (it == marks_.end()) continue;
        const std::string& m = it->second;
        if (m != "x" && m != "1" && m != "L" && m != "w") continue;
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
    std::string& mark = marks_[k];
    PieceRef piece = c.candy;
    marked = true;
    if (piece && piece->islock == "1" && mark != "x") mark = "x";  // a netted balloon never turns special
    status_.cascadecount += 1;
    if (piece && piece->islock == "1") {
        piece->outtype = "lock";
        piece->islock = c.islock = "";
        keysound_.netout();
        status_.cascadecount += 1;
    }

    if (piece && piece->ismystery == "m") {
        piece->ismystery = c.ismystery = "";
        const std::string item = piece->theitem;
        spawnAt(piece, "pop" + c.ctypeid);
        if (item == "1" || item == "L" || item == "w") {
            popout(k, mark);
            mark = item;
            addScore(100);
        } else {
            keysound_.bubble();
            PieceRef fresh;
            if (item == "LOCK") {
                popout(k, "wasmystery");
                fresh = newpiece(k, c.x, c.y, 0, "", true, "", "", "");
                c.candy = fresh;
                fresh->index = k;
                addnet(k);
                goals_.addNetToFree();
            } else if (item == "CRATE") {
                maketwirl(k, true);
                fresh = c.candy;
            } else {
                makeicing(k, true);
                fresh = c.candy;
            }
            fresh->index = k;
            fresh->origy = c.y;
            fresh->origx = c.x + 2;
            c.special = "";
            c.ctypeid = fresh->ctypeid;
            mark = "wasmystery";
            growSpecial(fresh, 0);
        }
    } else if (piece) {
        popout(k, mark);
    }

    if (mark != "wasmystery") c.istwirl = c.isicing = c.ismystery = "";
    bool released = piece && piece->outtype == "lock";
    if (released || mark == "wasmystery") return;
    if (mark == "1" || mark == "L" || mark == "w") {
        createSpecial(k, mark);
    } else if (mark == "x") {
        addScore(50);
        c.ctypeid = c.special = "";
        if (piece) piece->special = "";
    }
}

void Level::createSpecial(int k, const std::string& mark) {
    BoardCell& c = cell(k);
    addScore(1000);
    keysound_.newpowerup();
    std::string special = mark == "1" ? "1" : mark == "L" ? "2" : "z";
    c.special = special;
    if (special == "z") c.ctypeid = "z";
    PieceRef p = newpiece(k, c.x, c.y, 0, special, false, "", "", "");
    c.candy = p;
    p->index = k;
    p->ctypeid = c.ctypeid;
    p->special = c.special;
    p->direction = status_.lastdirection;
    p->addrotation = special == "1" && p->direction == "horizontal" ? 90 : 0;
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
