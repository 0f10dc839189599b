// Pages 12 to 14: the rules around the board: score and the swap and time
// limits, the five modes, and the hint and the reshuffle.
#include "pages.h"

namespace fq::pages {

namespace {

// All three pages measure their cards, rows and panels down from this line, so a change here moves
// the content and leaves the title where it is.
constexpr float kTop = 58;

// A box like those over the board: a caption over a value on a coloured card.
void hudBox(Group& g, float x, float y, const std::string& caption, const std::string& value, Color c) {
    // A group of its own lets the card, the band and both texts be placed around (0, 0), the
    // middle of the card, while x and y move them together.
    auto box = g.newGroup();
    box->x = x;
    box->y = y;
    auto card = box->newRect(0, 0, 100, 28, 5);
    card->fill = eng::Paint::solid({c.r, c.g, c.b, 0.75f});
    card->strokeWidth = 1;
    card->setStrokeColor(0, 0, 0);
    // The card reaches from -14 to 14, so this band, 12 high around -8, fills its top from -14 to
    // -2 and leaves the rest to the value.
    auto band = box->newRect(0, -8, 100, 12);
    band->fill = eng::Paint::linear(c, {1, 1, 1, 1}, eng::GradientDirection::Right);
    band->strokeWidth = 1;
    band->setStrokeColor(0, 0, 0);
    label(*box, caption, 0, -15, 13, {0, 0, 0, 1}, 1, kSmallFont);
    label(*box, value, 0, -2.5f, 13, {1, 1, 1, 1}, 1, kTitleFont);
}

void whiteCard(Group& g, float x, float y, float w, float h) {
    // Callers give the top left corner but newRect wants the middle, hence the halves: x 8 and a
    // width of kPageW - 16 leave 8 free on both sides.
    auto r = g.newRect(x + w / 2, y + h / 2, w, h, 10);
    r->fill = eng::Paint::solid({1, 1, 1, 0.88f});
    r->strokeWidth = 1.5f;
    r->setStrokeColor(kPlum.r, kPlum.g, kPlum.b, 0.8f);
}

void pulse(Group& g, const Board& b, float c, float r) {
    Vec2 p = b.at(c, r);
    // Added after the board, the glow covers the piece already in this cell, so the caller has to
    // draw that piece again afterwards.
    auto glow = g.newCircle(p.x, p.y, 19);
    glow->fill = eng::Paint::solid({1, 1, 0.6f, 0.55f});
    ring(g, p, 20);
}

}  // namespace

void limitsPage(Group& g) {
    background(g);
    title(g, "Score, Swaps, Time");
    // The boxes over the board, each with what it asks.
    struct Row {
        const char* caption;
        const char* value;
        Color colour;
        const char* meaning;
    };
    const Row rows[] = {
        {"Need to score", "10,000", {0.2f, 0.5f, 0.9f, 1}, "reach this score to win"},
        {"Moves left", "20", {0.9f, 0.45f, 0.2f, 1}, "swaps you may still make"},
        {"Time Left", "03:00", {0.3f, 0.7f, 0.3f, 1}, "the clock of a timed level"},
    };
    // The three boxes stand at y 74, 106 and 138 and reach 14 up and down, so they span 60 to 152
    // inside this card's 54 to 158.
    whiteCard(g, 8, kTop - 4, kPageW - 16, 104);
    for (int i = 0; i < 3; ++i) {
        float y = kTop + 16 + i * 32;
        hudBox(g, 64, y, rows[i].caption, rows[i].value, rows[i].colour);
        label(g, rows[i].meaning, 122, y - 9, 13, kInk, 0);
    }

    // What earns points, each beside its own piece.
    struct Award {
        const char* token;
        int pulp;
        const char* points;
        const char* what;
    };
    const Award awards[] = {
        {"a", 0, "50", "a balloon burst"},       {"b1", 0, "1,000", "a special made or fired"},
        {"c", 3, "500", "a layer of dark pulp"}, {"en", 0, "150", "a net freed"},
        {"p", 0, "1,000", "a Popcorn collected"}, {"", 0, "Bonus", "swaps and time left"},
    };
    constexpr float kRow = 44;
    float top2 = kTop + 110;
    whiteCard(g, 8, top2, kPageW - 16, 3 * kRow + 8);
    for (int i = 0; i < 6; ++i) {
        // Fills two columns row by row: i = 3 gives column 1 and row 1, so x is 154 and y is 168 +
        // 8 + 44 = 220.
        float x = 16 + (i % 2) * 138, y = top2 + 8 + (i / 2) * kRow;
        if (*awards[i].token) {
            Excerpt e{{awards[i].token}};
            if (awards[i].pulp) e.pulp = {std::to_string(awards[i].pulp)};
            Board(g, e, x + 5, y + 3);
        } else {
            g.newImage("colored_stars.png", 40, 40, x + 22, y + 20);
        }
        label(g, awards[i].points, x + 47, y - 2, 15, kPlum, 0, kTitleFont);
        paragraph(g, awards[i].what, x + 47, y + 15, 132 - 47, 13, kInk, 0, kSmallFont);
    }

    textPanel(g, top2 + 3 * kRow + 16,
              "Only a swap that bursts something uses up a swap. Run out of swaps or time before every goal "
              "is met, and the level is lost.",
              13.5f);
}

void modesPage(Group& g) {
    background(g);
    title(g, "Five Modes");
    struct Mode {
        const char* balloon;
        const char* name;
        const char* swaps;
        const char* time;
        const char* score;
    };
    // These figures are plain text and not worked out from the game's rules, so a changed rule
    // needs a change here and in the panel below, whose sums follow from them: 20 swaps + 20% are
    // 24, 15,000 points + 15% are 17,250.
    const Mode modes[] = {
        {"a", "Relaxed Mode", "+20%", "no timer", "-20%"},
        {"b", "Easy", "+15%", "+15%", "-15%"},
        {"c", "Medium", "as set", "as set", "as set"},
        {"d", "Hard", "-10%", "-10%", "+10%"},
        {"e", "Expert", "-15%", "-15%", "+15%"},
    };
    constexpr float kRow = 36, kSwaps = 178, kTime = 226, kScore = 272;
    float head = kTop;
    whiteCard(g, 8, head - 4, kPageW - 16, 26 + 5 * kRow);
    label(g, "swaps", kSwaps, head, 14, kPlum, 1, kSmallFont);
    label(g, "time", kTime, head, 14, kPlum, 1, kSmallFont);
    label(g, "target", kScore, head, 14, kPlum, 1, kSmallFont);
    for (int i = 0; i < 5; ++i) {
        // The first 22 hold the headings, then the rows follow: the first has its middle at 98,
        // the last at 242, and the lower edge of that one, 260, is also the card's, so it gets no
        // line under it.
        float mid = head + 22 + kRow / 2 + i * kRow;
        piece(g, modes[i].balloon, 31, mid);
        label(g, modes[i].name, 54, mid - 9, 14, kInk, 0, kTitleFont);
        label(g, modes[i].swaps, kSwaps, mid - 8, 13, kInk);
        label(g, modes[i].time, kTime, mid - 8, 13, kInk);
        label(g, modes[i].score, kScore, mid - 8, 13, kInk);
        if (i < 4) {
            auto rule = g.newLine(16, mid + kRow / 2, kPageW - 16, mid + kRow / 2, 1);
            rule->strokeColor = {kPlum.r, kPlum.g, kPlum.b, 0.3f};
        }
    }

    textPanel(g, head + 30 + 5 * kRow,
              "A level of 20 swaps and 15,000 points has 24 swaps and 12,000 points in Relaxed Mode, "
              "17 swaps and 17,250 points in Expert.\n"
              "Each mode keeps its own progress: win a level to open the next one in that mode.",
              13.5f);
}

void hintsPage(Group& g) {
    background(g);
    title(g, "Hints and Reshuffle");
    Board hint = Board::centred(g, {{"c a d f e", "b b e b d"}}, kPageW / 2, kTop - 2);
    // Columns count from 0, and row 1 is the second string, "b b e b d": moving the b in column 3
    // one to the left makes three in a row.
    for (float c : {0.f, 1.f, 3.f}) pulse(g, hint, c, 1);
    // The pulsing pieces sit in front of their glow, as the board brings them forward.
    for (float c : {0.f, 1.f, 3.f}) {
        Vec2 p = hint.at(c, 1);
        Group& big = piece(g, "b", p.x, p.y);
        big.xScale = big.yScale = 1.2f;
    }
    label(g, "idle for five seconds? a move starts to pulse", kPageW / 2, hint.bottom() + 7, 13, kInk);

    float top2 = hint.bottom() + 32;
    // The two boards have to agree on what a reshuffle keeps: i1 and a1 stand in the same cells in
    // both, and the other seven pieces all change.
    auto [before, after] = beforeAfter(g, {{"a b i1", "c a1 b", "b c a"}}, {{"e d i1", "f a1 c", "d f e"}}, top2);
    label(g, "no move left ...", 75, before.bottom() + 7, 13, kInk);
    label(g, "... Reshuffling!", 225, after.bottom() + 7, 13, kInk);

    textPanel(g, before.bottom() + 26,
              "Stuck? Wait five seconds and the balloons of a possible move start to pulse.\n"
              "When no move is left, the board reshuffles: the plain balloons change, while specials, "
              "Popcorn and blockers stay where they are.",
              13.5f);
}

}  // namespace fq::pages
