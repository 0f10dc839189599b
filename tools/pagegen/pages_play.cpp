// Pages 1 to 6: how a swap works, runs of three, the striped and wrapped
// balloons, the colour bomb and the combinations of specials.
#include "pages.h"

namespace fq::pages {

namespace {
// Private to this file: pages_blockers.cpp has its own kTop of the same value, and moving one
// doesn't move the other.
constexpr float kTop = 58;  // first row of pictures, under the title band
}

void swapPage(Group& g) {
    background(g);
    title(g, "Swap Balloons");
    // beforeAfter draws both excerpts and hands back their boards, which then serve to place the
    // marks and labels. Here `after` stops short of the burst: c and a have traded places and a a
    // a still stands.
    auto [before, after] = beforeAfter(g, {{"b d e", "a a c", "f e a"}}, {{"b d e", "a a a", "f e c"}}, kTop - 4);
    swapArrow(g, before.at(2, 1), before.at(2, 2));
    frame(g, after, 0, 1, 2, 1);
    label(g, "drag onto a neighbour", 75, before.bottom() + 5, 13, kInk);
    label(g, "three in a row!", 225, after.bottom() + 5, 13, kInk);

    // Four ways to go, and a swap that lines up nothing is taken back.
    float top2 = before.bottom() + 30;
    Board moves = Board::centred(g, {{"c b d", "e a f", "d c e"}}, 75, top2);
    // Unit steps, with y growing downwards. Each arrow runs from 9 to 30 off the centre, over the
    // tile's edge at 17 and into the neighbour.
    for (Vec2 d : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}})
        arrow(g, {moves.at(1, 1).x + d.x * 9, moves.at(1, 1).y + d.y * 9},
              {moves.at(1, 1).x + d.x * 30, moves.at(1, 1).y + d.y * 30});
    label(g, "up, down, left or right", 75, moves.bottom() + 5, 13, kInk);
    // Swapping a and f gives the row e f a and the columns b f c and d a e, so nothing lines up;
    // any change of letters has to keep that true.
    Board back = Board::centred(g, {{"c b d", "e a f", "d c e"}}, 225, top2);
    swapArrow(g, back.at(1, 1), back.at(2, 1));
    cross(g, {back.right() - 1, back.top() + 1});
    label(g, "no run: it swaps back", 225, back.bottom() + 5, 13, kInk);

    textPanel(g, back.bottom() + 24,
              "Drag a balloon onto a neighbour to swap the two. The swap must line up three or more "
              "balloons of one colour; if it doesn't, they swap back and it costs nothing.",
              13);
}

void runsPage(Group& g) {
    background(g);
    title(g, "Three in a Row");
    // The extra 20 makes room for the white arrows, which start 17 above the board, at 61.
    float top = kTop + 20;
    // The bottom row bursts, so rows 0 to 2 on the left come back as rows 1 to 3 on the right,
    // under a faded new row.
    auto [before, after] = beforeAfter(g, {{"c e d", "f b c", "d f e", "a a a"}},
                                       {{"~b ~d ~f", "c e d", "f b c", "d f e"}}, top);
    frame(g, before, 0, 3, 2, 3);
    for (int c = 0; c < 3; ++c) burst(g, "a", before.at(static_cast<float>(c), 3));

    for (int c = 0; c < 3; ++c) {
        Vec2 p = after.at(static_cast<float>(c), 0);
        arrow(g, {p.x, top - 17}, {p.x, p.y - 6}, {1, 1, 1, 1}, 3);
    }
    label(g, "they burst", 75, before.bottom() + 7, 13, kInk);
    label(g, "new ones drop in", 225, after.bottom() + 7, 13, kInk);

    textPanel(g, before.bottom() + 32,
              "Three or more balloons of one colour in a row or a column burst.\n"
              "The balloons above fall into the gaps, and new ones drop in from the top.\n"
              "If falling balloons line up, they burst too: a chain reaction!",
              13.5f);
}

void stripedPage(Group& g) {
    background(g);
    title(g, "Striped Balloon");
    // Four in a line leave a striped balloon where the swap was.
    Board four = Board(g, {{"a a a a"}}, 22, kTop + 4);
    frame(g, four, 0, 0, 3, 0);
    arrow(g, {four.right() + 9, four.at(0, 0).y}, {four.right() + 44, four.at(0, 0).y}, {1, 1, 1, 1}, 6);
    Board made = Board(g, {{"a1"}}, four.right() + 56, kTop + 4);
    ring(g, made.at(0, 0), 20);
    label(g, "four in a line", four.left() + four.width() / 2, four.bottom() + 6, 13, kInk);
    label(g, "striped!", made.at(0, 0).x, made.bottom() + 6, 13, kInk);

    // Its stripes point the way it fires.
    float top2 = four.bottom() + 42;
    Board col = Board::centred(g, {{"c d b", "e b1 f", "d a c"}}, 75, top2);
    // The beam starts and ends 3 outside the board, from 135 to 245. Its arrow comes out at the
    // bottom, so the labels of both boards stand 17 off instead of the 6 used above.
    beam(col, g, {col.at(1, 0).x, col.top() - 3}, {col.at(1, 2).x, col.bottom() + 3});
    Board row = Board::centred(g, {{"c d b", "e br f", "d a c"}}, 225, top2);
    beam(row, g, {row.left() - 3, row.at(0, 1).y}, {row.right() + 3, row.at(2, 1).y});
    // label sets a single line, so each caption is split by hand over two, 15 apart.
    label(g, "made by a swap up or", 75, col.bottom() + 17, 13, kInk);
    label(g, "down: clears its column", 75, col.bottom() + 32, 13, kInk);
    label(g, "made by a swap left or", 225, row.bottom() + 17, 13, kInk);
    label(g, "right: clears its row", 225, row.bottom() + 32, 13, kInk);

    textPanel(g, col.bottom() + 52,
              "Line up four to make a striped balloon on the cell you swapped.\n"
              "Burst it in a run, or hit it with a blast, and it clears its whole column or row: its "
              "stripes show which way.",
              13.5f);
}

void wrappedPage(Group& g) {
    background(g);
    title(g, "Wrapped Balloon");
    // An L and a T: the wrapped balloon comes where the two lines meet.
    Board l = Board::centred(g, {{"e a d", "e b c", "e e e"}}, 75, kTop - 4);
    frame(g, l, 0, 0, 0, 2);
    frame(g, l, 0, 2, 2, 2);
    ring(g, l.at(0, 2), 19, {1, 1, 1, 1});
    Board t = Board::centred(g, {{"f f f", "c f d", "a f b"}}, 225, kTop - 4);
    frame(g, t, 0, 0, 2, 0);
    frame(g, t, 1, 0, 1, 2);
    ring(g, t.at(1, 0), 19, {1, 1, 1, 1});
    label(g, "an L shape ...", 75, l.bottom() + 6, 13, kInk);
    label(g, "... or a T shape", 225, t.bottom() + 6, 13, kInk);

    // Set off, it clears its eight neighbours; then it bursts once more.
    float top2 = l.bottom() + 30;
    auto [first, second] = beforeAfter(g, {{"c d b", "a e2 f", "d b c"}}, {{"b c d", "f e3 a", "c a e"}}, top2);
    // The colours of the first excerpt's cells again, by row and then column, while at() takes the
    // column first. Change the two together, or the sprays won't match the balloons they cover.
    const char* around[3][3] = {{"c", "d", "b"}, {"a", "", "f"}, {"d", "b", "c"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (*around[r][c]) burst(g, around[r][c], first.at(static_cast<float>(c), static_cast<float>(r)));
    frame(g, first, 0, 0, 2, 2, kBlast);
    frame(g, second, 0, 0, 2, 2, kBlast);
    label(g, "boom ...", 75, first.bottom() + 6, 13, kInk);
    label(g, "... and boom again!", 225, second.bottom() + 6, 13, kInk);

    textPanel(g, first.bottom() + 23,
              "An L or a T of five leaves a wrapped balloon where the lines meet. Set off, it bursts "
              "the eight balloons around it, stays, falls with the others and bursts once more.",
              13);
}

void bombPage(Group& g) {
    background(g);
    title(g, "Colour Bomb");
    Board five = Board(g, {{"d d d d d"}}, 14, kTop + 4);
    frame(g, five, 0, 0, 4, 0);
    arrow(g, {five.right() + 8, five.at(0, 0).y}, {five.right() + 38, five.at(0, 0).y}, {1, 1, 1, 1}, 6);
    Board made = Board(g, {{"z"}}, five.right() + 48, kTop + 4);
    ring(g, made.at(0, 0), 20);
    label(g, "five in a line make a colour bomb", kPageW / 2, five.bottom() + 6, 13, kInk);

    // Swapped with a balloon, it takes every balloon of that colour.
    float top2 = five.bottom() + 36;
    Board b = Board::centred(g, {{"d a c b d e", "b c z d a c", "e d b a c d", "c b d e b a"}}, kPageW / 2, top2);
    swapArrow(g, b.at(2, 1), b.at(3, 1));
    // Column and row of each d in the excerpt above, including the one being swapped at (3, 1).
    // Nothing looks them up, so editing the excerpt means editing this list.
    const int blues[][2] = {{0, 0}, {4, 0}, {3, 1}, {1, 2}, {5, 2}, {2, 3}};
    for (const auto& p : blues) ring(g, b.at(static_cast<float>(p[0]), static_cast<float>(p[1])));
    label(g, "swap it with a blue balloon: every blue bursts", kPageW / 2, b.bottom() + 7, 13, kInk);

    textPanel(g, b.bottom() + 26,
              "Line up five to make a colour bomb. Swap it with any balloon, and every balloon of that "
              "colour on the board bursts.\n"
              "Blasts pass a bomb by: only a swap sets it off.",
              13);
}

void combinationsPage(Group& g) {
    background(g);
    title(g, "Combinations");
    label(g, "Swap two specials onto each other:", kPageW / 2, 52, 14, kInk);

    struct Combo {
        const char* a;
        const char* b;
        const char* what;
    };
    // The count of seven is also written into the panel's place and height, the loop, the test for
    // the last rule and the closing label, so a new row means changing those too.
    const Combo combos[] = {
        {"a1", "dr", "Clears the row and the column where they meet."},
        {"b1", "c2", "Clears three rows and three columns."},
        {"e2", "f2", "Clears a square of seven by seven cells."},
        {"z", "d", "A bomb and a balloon: every balloon of that colour bursts."},
        {"z", "a1", "Every balloon of that colour turns striped and fires."},
        {"z", "b2", "Every balloon of that colour turns wrapped and goes off."},
        {"z", "z", "Two bombs clear the whole board!"},
    };
    // kFirst is the middle of the first row, not its top; the last row's middle is 94 + 6 * 43 =
    // 352.
    constexpr float kRow = 43, kFirst = 94, kTextLeft = 98;
    // Centred on the fourth row at 223 and 303 high, it spans 71.5 to 374.5, 1 beyond the outer
    // rows at each end. It is added first so that the rows lie on top.
    auto panel = g.newRect(kPageW / 2, kFirst + 3 * kRow, kPageW - 16, 7 * kRow + 2, 10);
    panel->fill = eng::Paint::solid({1, 1, 1, 0.88f});
    panel->strokeWidth = 1.5f;
    panel->setStrokeColor(kPlum.r, kPlum.g, kPlum.b, 0.8f);
    for (int i = 0; i < 7; ++i) {
        float y = kFirst + i * kRow;
        // The two tokens become one row of two cells; the std::string is needed because two char
        // pointers can't be added.
        Board pair = Board(g, {{std::string(combos[i].a) + " " + combos[i].b}}, 18, y - kTile / 2);
        swapArrow(g, pair.at(0, 0), pair.at(1, 0), kArrow, 9, 3);
        float w = kPageW - 14 - kTextLeft;
        // textHeight has to get the same width and size as paragraph, or the text would sit off
        // the row's middle. The row height is fixed, so a text taller than 43 would cross the
        // rules.
        paragraph(g, combos[i].what, kTextLeft, y - textHeight(combos[i].what, w, 13) / 2, w, 13, kInk);
        if (i < 6) {
            auto rule = g.newLine(14, y + kRow / 2, kPageW - 14, y + kRow / 2, 1);
            rule->strokeColor = {kPlum.r, kPlum.g, kPlum.b, 0.3f};
        }
    }
    // The last row ends at 373.5, so this line starts at 381.5, 7 below the panel.
    label(g, "A combination uses one swap, like any other.", kPageW / 2, kFirst + 6.5f * kRow + 8, 13, kInk);
}

}  // namespace fq::pages
