// Pages 7 to 11: what stands in the player's way: dark pulp, icings and
// twirls, nets, mystery balloons, and the Popcorn to bring down.
#include <algorithm>

#include "pages.h"

namespace fq::pages {

namespace {
// The pulp, mystery and Popcorn pages measure from here; the blocks and nets pages start their
// excerpts 4 higher, at 54.
constexpr float kTop = 58;
}

// Works down the page, each part placed from the bottom of the one above, so a taller excerpt
// pushes the labels and the panel down with it. The bottom that textPanel returns goes unused;
// checkScene in main.cpp is what reports a page grown too long.
void pulpPage(Group& g) {
    background(g);
    title(g, "Dark Pulp");
    // The four shades, from three layers to none.
    const char* names[] = {"3 layers", "2 layers", "1 layer", "clear"};
    const char* balloons[] = {"c", "e", "a", "b"};
    // The centres fall at 48, 116, 184 and 252, even about the page's middle at 150.
    for (int i = 0; i < 4; ++i) {
        float x = 48 + i * 68;
        // The bed is 10 larger than the tile, so a rim of 5 shows on each side. It has to come
        // before the tile and the piece, which lie over it.
        auto bed = g.newRect(x, kTop + 20, kTile + 10, kTile + 10, 7);
        bed->fill = eng::Paint::solid({0.08f, 0.05f, 0.2f, 0.6f});
        bed->strokeWidth = 1.5f;
        bed->setStrokeColor(1, 1, 1, 0.75f);
        tile(g, 3 - i, x, kTop + 20);
        piece(g, balloons[i], x, kTop + 20);
        label(g, names[i], x, kTop + 44, 13, kInk);
    }

    // A run on the pulp takes one layer from each of its cells.
    float top2 = kTop + 80;
    // The swap completes c c c in the middle row, and only that row's pulp changes, 332 to 221.
    // Pulp stays with its cell: b d e falls a row while 012 remains on top. Neither excerpt is
    // worked out from the other, so a change to one must be carried into the other by hand.
    auto [before, after] = beforeAfter(g, {{"b d e", "c c f", "f e c"}, {"012", "332", "120"}},
                                       {{"~a ~c ~d", "b d e", "f e f"}, {"012", "221", "120"}}, top2);
    swapArrow(g, before.at(2, 1), before.at(2, 2));
    frame(g, before, 0, 1, 2, 1);
    label(g, "burst balloons on it ...", 75, before.bottom() + 7, 13, kInk);
    label(g, "... and it gets lighter", 225, after.bottom() + 7, 13, kInk);

    textPanel(g, before.bottom() + 32,
              "Dark pulp lies under some balloons: the darker the tile, the more layers, up to three.\n"
              "Every balloon that bursts on it peels off one layer (500 points).\n"
              "Clear every layer to win the level.",
              13.5f);
}

void blocksPage(Group& g) {
    background(g);
    title(g, "Icings and Twirls");
    // The run a a a forms right under both blockers. In the first column the icing goes and two
    // new balloons drop in; in the second, d falls a row. The 3 in the pulp marks the twirl's old
    // cell at (2, 0).
    auto [before, after] = beforeAfter(g, {{"i1 d t2", "a a c", "e f a"}},
                                       {{"~b ~e d", "~c d ~f", "e f c"}, {"003", "000", "000"}}, kTop - 4);
    swapArrow(g, before.at(2, 1), before.at(2, 2));
    frame(g, before, 0, 1, 2, 1);
    ring(g, before.at(0, 0), 19, kBlast);
    ring(g, before.at(2, 0), 19, kBlast);
    label(g, "burst next to them ...", 75, before.bottom() + 5, 13, kInk);
    label(g, "... the twirl leaves pulp", 225, after.bottom() + 5, 13, kInk);

    // The two blockers, each with what a hit does to it.
    struct Block {
        const char* token;
        const char* name;
        const char* what;
    };
    const Block blocks[] = {{"i2", "Icing", "One hit breaks it."},
                            {"t1", "Twirl", "Counts as four dark pulps: a hit takes one, and three layers stay "
                                            "behind in its cell."}};
    float top2 = before.bottom() + 28, y = top2 + 8;
    // Made before the rows so that it lies behind them. Its height and y are filled in after the
    // loop, once the wrapped texts have shown how far down the rows reach.
    auto card = g.newRect(kPageW / 2, 0, kPageW - 16, 1, 10);
    for (const auto& b : blocks) {
        Board one = Board(g, {{b.token}}, 20, y);
        label(g, b.name, 66, y - 1, 15, kPlum, 0, kTitleFont);
        float h = paragraph(g, b.what, 66, y + 17, kPageW - 80, 13, kInk);
        // The next row starts 10 below whichever ends lower, the 34 high tile or the text that
        // begins 17 down. A text up to 17 high leaves the tile to decide, and y moves by 44.
        y = std::max(one.bottom(), y + 17 + h) + 10;
    }
    // y already includes the gap of 10 after the last row; taking 2 off leaves 8 under it, the
    // same as above the first row.
    card->height = y - top2 - 2;
    card->y = top2 + card->height / 2;
    card->fill = eng::Paint::solid({1, 1, 1, 0.88f});
    card->strokeWidth = 1.5f;
    card->setStrokeColor(kPlum.r, kPlum.g, kPlum.b, 0.8f);

    textPanel(g, y + 8,
              "Icings and twirls can't be moved. Burst a balloon next to one (corners count) or hit it "
              "with a blast to break it.",
              13.5f);
}

void netsPage(Group& g) {
    background(g);
    title(g, "Nets");
    // The swap lines up a, the netted a and a. Only the outer two burst, so the middle column
    // doesn't move, while c falls on the left and b, swapped up to the top right, drops back to
    // the middle row.
    auto [before, after] =
        beforeAfter(g, {{"c d a", "a an b", "e f c"}}, {{"~e d ~f", "c a b", "e f c"}}, kTop - 4);
    swapArrow(g, before.at(2, 0), before.at(2, 1));
    frame(g, before, 0, 1, 2, 1);
    // The freed net falls away, turned red.
    auto net = g.newImage("net.png", kTile, kTile, after.right() - 4, after.bottom() - 8);
    net->setFillColor(1, 0, 0);
    net->rotation = 25;
    net->alpha = 0.85f;
    label(g, "a run through the net ...", 75, before.bottom() + 5, 13, kInk);
    label(g, "... sets the balloon free", 225, after.bottom() + 14, 13, kInk);

    // What a net forbids.
    float top2 = before.bottom() + 44;
    Board stuck = Board::centred(g, {{"b an e"}}, kPageW / 2, top2);
    // The two arrows sit on seams only 35 apart, so they take 11 in place of the default 17 to
    // keep clear of each other.
    swapArrow(g, stuck.at(0, 0), stuck.at(1, 0), kArrow, 11);
    cross(g, {stuck.left() + kCell, stuck.top() - 4}, 10);
    swapArrow(g, stuck.at(1, 0), stuck.at(2, 0), kArrow, 11);
    cross(g, {stuck.left() + 2 * kCell, stuck.top() - 4}, 10);
    label(g, "no swap into or out of a net", kPageW / 2, stuck.bottom() + 6, 13, kInk);

    textPanel(g, stuck.bottom() + 28,
              "A net holds its balloon: it can't be swapped, and no balloon can swap into its cell.\n"
              "Make a run through it, or hit it with a blast: the net flies off (150 points) and the "
              "balloon stays, free to move. Some levels ask you to free every net.",
              13);
}

void mysteryPage(Group& g) {
    background(g);
    title(g, "Mystery Balloons");
    // Swapping f and c lines up c, the mystery balloon and c. The mystery cell isn't emptied: c1
    // takes it, so b above stays put while d and e fall at the sides.
    auto [before, after] = beforeAfter(g, {{"d b e", "c cm f", "a d c"}}, {{"~f b ~a", "d c1 e", "a d f"}}, kTop);
    swapArrow(g, before.at(2, 1), before.at(2, 2));
    frame(g, before, 0, 1, 2, 1);
    ring(g, after.at(1, 1), 20);
    label(g, "it matches by its colour", 75, before.bottom() + 7, 13, kInk);
    label(g, "a surprise inside!", 225, after.bottom() + 7, 13, kInk);

    // Everything a mystery balloon may hide.
    float y2 = before.bottom() + 30;
    label(g, "It may hide:", kPageW / 2, y2, 13, kInk);
    struct Item {
        const char* token;
        const char* name;
    };
    const Item items[] = {{"c1", "striped"}, {"c2", "wrapped"}, {"z", "bomb"},
                          {"i3", "icing"},   {"t3", "twirl"},   {"cn", "net"}};
    float bottom = 0;
    for (int i = 0; i < 6; ++i) {
        // Taking off 2.5, the middle of 0 to 5, centres the six: x runs from 32.5 to 267.5.
        float x = kPageW / 2 + (i - 2.5f) * 47;
        Board one = Board(g, {{items[i].token}}, x - kTile / 2, y2 + 22);
        label(g, items[i].name, x, one.bottom() + 6, 13, kInk, 1, kSmallFont);
        bottom = one.bottom();
    }

    textPanel(g, bottom + 28,
              "A question mark hides a surprise. Burst the balloon in a run, or with a blast, to open it.\n"
              "A special balloon takes its place, or a blocker that stays: an icing, a twirl or a net.",
              13.5f);
}

void popcornPage(Group& g) {
    background(g);
    title(g, "Popcorn");
    Board b = Board(g, {{"c d b", "e p f", "b a e", "d f d", "a c f"}}, 22, kTop);
    // Clearing the balloons under it lets it fall to the bottom row.
    frame(g, b, 1, 2, 1, 4, kBlast);
    arrow(g, {b.right() + 14, b.at(1, 1).y}, {b.right() + 14, b.at(1, 4).y}, {1, 1, 1, 1}, 5);
    frame(g, b, 0, 4, 2, 4, {1, 1, 1, 1});
    label(g, "bottom row", b.left() + b.width() / 2, b.bottom() + 8, 13, kInk);

    float x = b.right() + 34;
    paragraph(g, "Clear the balloons under the Popcorn and it falls.", x - 4, b.top() + 4, kPageW - x - 6, 13,
              kInk);
    // Level with the tall board's bottom row: both boards end at 232, so the two labels under them
    // share a line.
    Board landed = Board(g, {{"d p c"}}, x, b.at(0, 4).y - kTile / 2);
    g.newImage("colored_stars.png", 40, 40, landed.at(1, 0).x, landed.top() - 14);
    label(g, "collected!", landed.left() + landed.width() / 2, landed.bottom() + 8, 13, kInk);

    textPanel(g, b.bottom() + 32,
              "Popcorn never bursts, but it falls like a balloon and can be swapped like one.\n"
              "When it reaches the bottom row of the board it is collected: 1000 points. Bring all the "
              "Popcorn down to win.",
              13.5f);
}

}  // namespace fq::pages
