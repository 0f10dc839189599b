// Small boards for the board model alone: rows of tokens, top row first, read
// into a BoardModel with a plain piece on every cell that has one. No runtime,
// no display. Tokens: a colour "a".."f" with an optional special ("V" striped,
// clearing its column, "H" clearing its row, "W" wrapped), "Z" a colour bomb,
// "T" a twirl, "I" an icing, "*" an ingredient, "-" a hole, "." an empty
// cell; "n" after a balloon puts it in a net, "m" makes it a mystery.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/model/board_model.h"

namespace model_test {

inline game::BoardModel boardOf(const std::vector<std::string>& rowsTopFirst) {
    using namespace game;
    std::vector<std::vector<std::string>> grid;
    for (const auto& line : rowsTopFirst) {
        std::istringstream in(line);
        std::vector<std::string> tokens;
        for (std::string t; in >> t;) tokens.push_back(t);
        grid.push_back(tokens);
    }
    const int rows = static_cast<int>(grid.size());
    const int columns = static_cast<int>(grid.front().size());
    BoardModel board;
    board.reset(columns, rows);
    board.resetRuns();
    for (int r = 0; r < rows; ++r) {
        for (int col = 1; col <= columns; ++col) {
            const std::string& tok = grid[static_cast<size_t>(r)].at(static_cast<size_t>(col - 1));
            BoardCell& c = board.cell(board.indexOf(col, rows - r));
            char kind = tok[0];
            if (kind == '-') {
                c.isBlackhole = true;
                c.ctypeid = Colour::Hole;
                continue;
            }
            if (kind == '.') continue;
            auto p = std::make_shared<BoardPiece>();
            p->index = c.index;
            if (kind >= 'a' && kind <= 'f') {
                p->ctypeid = colourFromCode(kind);
                for (char f : tok.substr(1)) {
                    if (f == 'V' || f == 'H') p->special = Special::Striped;
                    if (f == 'V') p->direction = Direction::Vertical;
                    if (f == 'H') p->direction = Direction::Horizontal;
                    if (f == 'W') p->special = Special::Wrapped;
                    if (f == 'n') p->blockers.net = true;
                    if (f == 'm') p->blockers.mystery = true;
                }
            } else if (kind == 'Z') {
                p->ctypeid = Colour::Bomb;
                p->special = Special::Bomb;
            } else if (kind == 'T' || kind == 'I') {
                p->ctypeid = Colour::Block;
                (kind == 'T' ? p->blockers.twirl : p->blockers.icing) = true;
            } else if (kind == '*') {
                p->ctypeid = Colour::Ingredient;
                p->blockers.ingredient = true;
            } else {
                ADD_FAILURE() << "unknown token " << tok;
            }
            c.candy = p;
            BoardModel::copyFromPiece(c, *p);
        }
    }
    board.setSwipes();
    return board;
}

// The cells holding a mark, in cell order.
inline std::vector<int> markedCells(const game::BoardModel& board, game::Mark m) {
    std::vector<int> cells;
    for (const auto& [k, mark] : board.marks())
        if (mark == m) cells.push_back(k);
    return cells;
}

}  // namespace model_test
