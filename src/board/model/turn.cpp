// The board model's turn: a scan and its resolve make a wave, the refill
// follows, and the board is scanned again until a scan finds nothing; then
// what the settled board still holds of the objectives, and the sweep of a
// won board's specials.
#include "board/model/board_model.h"

namespace game {

bool BoardModel::scanWave(bool resolveOnly, BoardEvents& events) {
    if (!resolveOnly) cascaders_ += markRuns(cascadeScan_);

    // A wrapped balloon that burst once bursts again now.
    burstSpentWrapped(events);
    chain(events);
    // Twirls and icings next to a cleared ordinary cell break.
    hitBlocksBesideClears(events);
    cascadeScan_ = true;

    bool resolved = resolveMarks(events);
    // Ingredients are collected once the turn has made something.
    if (cascaders_ > 0 && collectIngredients(events)) resolved = true;
    if (resolved)
        events.waveEnded(++wave_);
    else
        events.cascadeEnded(!resolveOnly);
    return resolved;
}

int BoardModel::cascade(BoardEvents& events, eng::Random& rnd) {
    const int before = wave_;
    while (scanWave(false, events)) refill(events, rnd);
    return wave_ - before;
}

BoardLeft BoardModel::left() const {
    BoardLeft left;
    for (const auto& c : cells_) {
        if (c.blockers.ingredient) left.popcorn = true;
        if (c.set > 0) left.pulp += c.set;
        if (c.candy && c.candy->blockers.twirl) left.pulp += 4;
        if (c.candy && c.candy->blockers.net) left.nets += 1;
    }
    return left;
}

bool BoardModel::sweepSpecials(BoardEvents& events) {
    bool found = false;
    for (int k = 1; k <= size(); ++k) {
        BoardCell& c = cell(k);
        if (!c.candy || c.candy->special == Special::None) continue;
        found = true;
        marks_[k] = Mark::Clear;
        c.candy->wasspecial = spentAs(c.candy->special);
        if (c.ctypeid == Colour::Bomb) wrappedBurst(k, events);
        c.ctypeid = Colour::None;
    }
    return found;
}

}  // namespace game
