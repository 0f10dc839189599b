// The board model's resolve: every marked cell bursts, loses its net, opens
// its mystery, takes the special its run made, or is cleared; ingredients in
// the bottom row are collected.
#include "board/model/board_model.h"

namespace game {

// Turns the marks of a scan into changes on the board and tells the listener of each step.
// resolveMarks walks the cells in index order and hands each marked one to resolveCell, which may
// rewrite the mark before it makes a special, clears the cell or leaves it standing. This default
// newSpecial gives a blank piece, which makeSpecial then fills in.
BoardPieceRef BoardEvents::newSpecial(int, Special) { return std::make_shared<BoardPiece>(); }

bool BoardModel::resolveMarks(BoardEvents& events) {
    bool marked = false;
    for (int k = 1; k <= size(); ++k) {
        auto it = marks_.find(k);
        if (it == marks_.end()) continue;
        Mark m = it->second;
        if (m != Mark::Clear && !makesSpecial(m)) continue;
        // Passed over before marked is set, so marks on black holes alone do not make a wave.
        if (cell(k).isBlackhole) continue;
        marked = true;
        resolveCell(k, events);
    }
    return marked;
}

namespace {
bool specialItem(MysteryItem item) {
    return item == MysteryItem::Striped || item == MysteryItem::Wrapped || item == MysteryItem::Bomb;
}
}  // namespace

// The piece on the cell bursts; a plain clear takes the cell's special with it.
void BoardModel::burstPiece(int k, Mark mark, BoardEvents& events) {
    // The piece keeps its own special until resolveCell clears the cell, so a listener can still
    // read it there.
    if (mark == Mark::Clear) cell(k).special = Special::None;
    events.pieceBurst(k, mark);
}

void BoardModel::resolveCell(int k, BoardEvents& events) {
    BoardCell& c = cell(k);
    Mark& mark = marks_[k];
    BoardPieceRef piece = c.candy;
    if (piece && piece->blockers.net && mark != Mark::Clear) mark = Mark::Clear;  // a netted balloon never turns special
    events.cellResolving(k);
    if (piece && piece->blockers.net) {
        piece->outtype = Exit::Net;
        piece->blockers.net = c.blockers.net = false;
        events.netBroke(k);
    }

    if (piece && piece->blockers.mystery) {
        piece->blockers.mystery = c.blockers.mystery = false;
        const MysteryItem item = piece->theitem;
        events.mysteryOpened(k, item);
        if (specialItem(item)) {
            burstPiece(k, mark, events);
            // The old balloon has burst under its old mark; the new mark sends the cell on to
            // makeSpecial below.
            mark = item == MysteryItem::Striped ? Mark::Striped : item == MysteryItem::Wrapped ? Mark::Wrapped : Mark::Bomb;
        } else {
            BoardPieceRef fresh = events.mysteryBlocker(k, item);
            if (!fresh) fresh = leaveBlocker(k, item);
            fresh->index = k;
            c.special = Special::None;
            c.ctypeid = fresh->ctypeid;
            mark = Mark::WasMystery;
        }
    } else if (piece) {
        burstPiece(k, mark, events);
    }

    // A twirl or icing that a mystery has just left must survive, so its cell skips this wipe.
    if (mark != Mark::WasMystery) c.blockers.twirl = c.blockers.icing = c.blockers.mystery = false;
    // A balloon freed here loses its net but keeps its place and colour; it takes another mark to
    // clear it.
    bool released = piece && piece->outtype == Exit::Net;
    if (released || mark == Mark::WasMystery) return;
    if (makesSpecial(mark)) {
        makeSpecial(k, mark, events);
    } else if (mark == Mark::Clear) {
        events.cellCleared(k);
        c.ctypeid = Colour::None;
        c.special = Special::None;
        if (piece) piece->special = Special::None;
    }
}

void BoardModel::makeSpecial(int k, Mark mark, BoardEvents& events) {
    BoardCell& c = cell(k);
    Special special = mark == Mark::Striped ? Special::Striped : mark == Mark::Wrapped ? Special::Wrapped : Special::Bomb;
    c.special = special;
    // A bomb gives up the cell's colour, while a striped or wrapped balloon keeps it.
    if (special == Special::Bomb) c.ctypeid = Colour::Bomb;
    BoardPieceRef p = events.newSpecial(k, special);
    c.candy = p;
    p->index = k;
    p->ctypeid = c.ctypeid;
    p->special = c.special;
    p->direction = swapDirection_;
    events.specialMade(k);
}

// Without anyone to build it, the mystery's piece itself turns into the
// blocker: a netted balloon, or a block of twirl or icing.
BoardPieceRef BoardModel::leaveBlocker(int k, MysteryItem item) {
    BoardCell& c = cell(k);
    BoardPieceRef p = c.candy ? c.candy : std::make_shared<BoardPiece>();
    c.candy = p;
    // A netted balloon keeps its colour, so the scan still reads it in runs; twirl and icing go on
    // to become a colourless block.
    if (item == MysteryItem::Net) {
        p->blockers.net = c.blockers.net = true;
        return p;
    }
    bool twirl = item == MysteryItem::Twirl;
    (twirl ? c.blockers.twirl : c.blockers.icing) = true;
    (twirl ? p->blockers.twirl : p->blockers.icing) = true;
    c.ctypeid = p->ctypeid = Colour::Block;
    return p;
}

bool BoardModel::collectIngredients(BoardEvents& events) {
    bool collected = false;
    for (int k : bottom()) {
        BoardCell& c = cell(k);
        if (!c.blockers.ingredient) continue;
        collected = true;
        c.blockers.ingredient = false;
        c.ctypeid = Colour::None;
        // scanWave calls this after resolveMarks, so the mark set here is not burst in the same
        // wave.
        marks_[k] = Mark::Clear;
        events.ingredientCollected(k);
    }
    return collected;
}

// Repeats in the list are weights. With neither flag, icing comes up 2 times in 5; with both, the
// list has nine entries, and icing, twirl and net hold two each against one for each special.
std::vector<MysteryItem> BoardModel::mysteryItemsFor(bool pulpOrTwirls, bool nets) {
    std::vector<MysteryItem> items = {MysteryItem::Striped, MysteryItem::Wrapped, MysteryItem::Bomb, MysteryItem::Icing,
                                      MysteryItem::Icing};
    for (int twice = 0; twice < 2; ++twice)
        if (pulpOrTwirls) items.push_back(MysteryItem::Twirl);
    for (int twice = 0; twice < 2; ++twice)
        if (nets) items.push_back(MysteryItem::Net);
    return items;
}

MysteryItem BoardModel::drawMysteryItem(eng::Random& rnd) const {
    // The draw counts from 1, hence the step back: with five items a draw of 5 reads index 4. The
    // list must not be empty.
    return mysteryItems_[static_cast<size_t>(rnd.random(static_cast<int>(mysteryItems_.size())) - 1)];
}

}  // namespace game
