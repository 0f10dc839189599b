// The board model's scan. Every column and row is read as a text, each
// colour's runs are replaced by marks, and the column and row marks are
// merged (a cell on both becomes a wrapped balloon).
#include "board/model/board_model.h"

namespace game {

std::string BoardModel::lineText(const std::vector<int>& cellsInLine) const {
    std::string t;
    for (int k : cellsInLine) {
        const BoardCell& c = cell(k);
        // The run scan reads what the pieces are.
        t += colourCode(c.candy ? c.candy->ctypeid : c.ctypeid);
    }
    return t;
}

std::string BoardModel::scanline(std::string t, int flagged, int specialPos) const {
    bool placed = false;
    for (const auto& colour : colours_) {
        for (const std::string& pattern : colour.patterns) {
            for (size_t at = t.find(pattern); at != std::string::npos; at = t.find(pattern, at + pattern.size()))
                t.replace(at, pattern.size(), std::string(pattern.size(), 'x'));
            if (pattern.size() < 4 || placed) continue;
            if (t.find(std::string(pattern.size(), 'x')) == std::string::npos) continue;
            for (size_t i = 0; i < t.size(); ++i) {
                int p = static_cast<int>(i) + 1;
                if ((flagged == kAnyCell || flagged == p) && t[i] == 'x' && p != specialPos) {
                    t[i] = pattern.size() == 4 ? '1' : 'w';
                    placed = true;
                    break;
                }
            }
        }
    }
    return t;
}

int BoardModel::markRuns(bool cascadeScan) {
    marks_.clear();
    columnMarks_.clear();
    rowMarks_.clear();
    int linesWithRuns = 0;
    auto scanLines = [&](bool columnsFirst) {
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
            if (cascadeScan) {
                flagged = kAnyCell;
                specialPos = 0;
            }
            std::string marked = scanline(lineText(members), flagged, specialPos);
            if (marked.find('x') != std::string::npos) ++linesWithRuns;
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
    return linesWithRuns;
}

void BoardModel::mergemarks() {
    std::map<int, Mark> merged;
    auto clearOrStripe = [](Mark m) { return m == Mark::Clear || m == Mark::Striped; };
    for (int k = 1; k <= size(); ++k) {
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

void BoardModel::hitBlocksBesideClears(BoardEvents& events) {
    for (int k = 1; k <= size(); ++k) {
        if (!marked(k, Mark::Clear)) continue;
        if (cell(k).blockers.block()) continue;
        int col = column(k), r = row(k);
        const int steps[8][2] = {{-1, 0}, {-1, 1}, {-1, -1}, {1, 0}, {1, 1}, {1, -1}, {0, -1}, {0, 1}};
        for (const auto& s : steps) {
            int nc = col + s[0], nr = r + s[1];
            if (nc < 1 || nc > columns_ || nr < 1 || nr > rows_) continue;
            int n = indexOf(nc, nr);
            BoardCell& o = cell(n);
            if (!o.blockers.block()) continue;
            marks_[n] = Mark::Clear;
            // A twirl gives way to the pulp under it.
            if (o.blockers.twirl) o.set = 4;
            events.blockHit(n);
            if (o.candy) o.candy->outtype = Exit::Block;
        }
    }
}

}  // namespace game
