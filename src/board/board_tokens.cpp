/*
 * Turns rows of text tokens into a DrawnBoard: one preset per cell, plus a level definition whose
 * lists name the cells with holes, blockers and pulp. parseBoard splits the rows on whitespace,
 * checks their shape, then gives each token to parseToken, which fills a PresetCell and hands back
 * the pulp strength separately for the definition. Cells are numbered from 1, up a column from the
 * bottom and then on to the next column, while the text starts with the top row. The first bad
 * token ends the parse with out partly filled.
 */
#include "board/board_tokens.h"

#include <algorithm>
#include <sstream>

namespace game {

namespace {

// Reads left to right with i as the cursor: content, special, net, mystery, pulp. That order is
// fixed, so "an^2" parses but "a^2n" is refused for its trailing "n". The cell must arrive with
// default values, because fields the token doesn't mention are left alone.
bool parseToken(const std::string& tok, PresetCell& cell, int& pulp, std::string& why) {
    size_t i = 0;
    // Reading past the end gives '\0', which matches no code, so the checks below need no length
    // tests.
    auto at = [&](size_t k) { return k < tok.size() ? tok[k] : '\0'; };
    char c = at(i++);
    bool colour = c >= 'a' && c <= 'f';
    if (colour) {
        cell.ctypeid = colourFromCode(c);
        switch (at(i)) {
            case 'V': cell.special = Special::Striped, cell.direction = Direction::Vertical, ++i; break;
            case 'H': cell.special = Special::Striped, cell.direction = Direction::Horizontal, ++i; break;
            case 'W': cell.special = Special::Wrapped, ++i; break;
            case 'X': cell.special = Special::WrappedSpent, ++i; break;
            default: break;
        }
    } else if (c == 'Z') {
        cell.ctypeid = Colour::Bomb;
        cell.special = Special::Bomb;
    } else if (c == '*') {
        cell.ctypeid = Colour::Ingredient;
    } else if (c == 'T') {
        cell.ctypeid = Colour::Block;
        cell.twirl = true;
    } else if (c == 'I') {
        cell.ctypeid = Colour::Block;
        cell.icing = true;
    } else if (c == '-') {
        cell.ctypeid = Colour::Hole;
    } else if (c == '.') {
        cell.ctypeid = Colour::None;
    } else {
        why = "unknown content";
        return false;
    }
    if (at(i) == 'n') {
        if (!colour && c != 'Z') {
            why = "only a balloon can be in a net";
            return false;
        }
        cell.net = true;
        ++i;
    }
    if (at(i) == 'm') {
        if (!colour || cell.special != Special::None || cell.net) {
            why = "only a plain balloon can be a mystery";
            return false;
        }
        cell.mystery = true;
        ++i;
        if (at(i) == ':') {
            // The item name ends at '^' or at the end of the token. In "dm:PIE^2", i is 2 and end
            // is 6, so the item is the 3 characters "PIE" and i moves on to 6.
            size_t end = tok.find('^', i + 1);
            std::string item = tok.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            if (!mysteryItemFromCode(item, cell.item)) {
                why = "unknown mystery item \"" + item + "\"";
                return false;
            }
            i += 1 + item.size();
        }
    }
    pulp = 0;
    if (at(i) == '^') {
        char d = at(i + 1);
        // One digit is read: "e^12" takes the 1 and then fails on the leftover "2".
        if (d < '1' || d > '3') {
            why = "pulp strength must be 1 to 3";
            return false;
        }
        if (c == '-') {
            why = "a hole has no pulp";
            return false;
        }
        pulp = d - '0';
        i += 2;
    }
    if (i != tok.size()) {
        why = "unexpected \"" + tok.substr(i) + "\"";
        return false;
    }
    return true;
}

}  // namespace

bool parseBoard(const std::vector<std::string>& rowsTopFirst, DrawnBoard& out, std::string& error) {
    std::vector<std::vector<std::string>> grid;
    for (const auto& line : rowsTopFirst) {
        std::istringstream ss(line);
        std::vector<std::string> toks;
        for (std::string t; ss >> t;) toks.push_back(t);
        grid.push_back(toks);
    }
    int rows = static_cast<int>(grid.size());
    if (rows < 3) {
        error = "a board needs at least 3 rows";
        return false;
    }
    // Safe to index only because the row check above has ruled out an empty grid.
    int cols = static_cast<int>(grid[0].size());
    if (cols < 3 || cols > 30 || rows > 30) {
        error = "a board has 3 to 30 columns and rows";
        return false;
    }
    for (int r = 0; r < rows; ++r) {
        if (static_cast<int>(grid[static_cast<size_t>(r)].size()) != cols) {
            error = "row " + std::to_string(r + 1) + " has " + std::to_string(grid[static_cast<size_t>(r)].size()) +
                    " cells, the first row " + std::to_string(cols);
            return false;
        }
    }
    out = DrawnBoard{};
    out.def.id = "0";
    out.def.boardsize = {cols, rows};
    out.cells.assign(static_cast<size_t>(cols * rows), PresetCell{});
    for (int r = 0; r < rows; ++r) {
        int boardRow = rows - r;  // row 1 is the bottom
        for (int col = 1; col <= cols; ++col) {
            const std::string& tok = grid[static_cast<size_t>(r)][static_cast<size_t>(col - 1)];
            // With 4 rows, the top token of column 2 has boardRow 4, so k = (2 - 1) * 4 + 4 = 8.
            // The cells vector is 0-based, hence k - 1 below.
            int k = (col - 1) * rows + boardRow;
            PresetCell& cell = out.cells[static_cast<size_t>(k - 1)];
            int pulp = 0;
            std::string why;
            if (!parseToken(tok, cell, pulp, why)) {
                error = "row " + std::to_string(r + 1) + ", column " + std::to_string(col) + ": \"" + tok + "\": " + why;
                return false;
            }
            if (cell.ctypeid == Colour::Hole) out.def.blackhole.push_back(k);
            if (cell.ctypeid == Colour::Ingredient) out.def.ing.push_back(k);
            if (cell.twirl) out.def.twirl.push_back(k);
            if (cell.icing) out.def.icing.push_back(k);
            if (cell.net) out.def.lock.push_back(k);
            if (cell.mystery) out.def.mystery.push_back(k);
            if (pulp > 0) out.def.jelly.push_back({k, pulp});
        }
    }
    // Lists in cell-number order, as a level table would hold them.
    for (auto* list : {&out.def.blackhole, &out.def.ing, &out.def.twirl, &out.def.icing, &out.def.lock, &out.def.mystery})
        std::sort(list->begin(), list->end());
    // The loop above meets cells row by row from the top, so its lists come out of cell-number
    // order; pulp entries are compared by cell alone.
    std::sort(out.def.jelly.begin(), out.def.jelly.end(), [](const JellyCell& a, const JellyCell& b) { return a.cell < b.cell; });
    // The level table's own rule: a board where no run can form never ends.
    if (!roomForARun(out.def.boardsize, out.def.blackhole)) {
        error = "no three cells side by side in a row or a column are free of holes, so no run could ever form";
        return false;
    }
    return true;
}

}  // namespace game
