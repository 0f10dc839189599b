// effects: ready-made tween sequences for whole groups. droppov throws every
// child of a group in from three times its size, down to its size with a
// springy wobble of its rotation (the logo's entrance, the mode buttons').
#pragma once

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace game {

class Effects {
public:
    explicit Effects(eng::Runtime& rt) : rt_(rt) {}

    // Starts the sequence on every child the group has now, all at once,
    // and returns; every tween goes into `list`, so the caller's free stops
    // them. Each child ends at scale 1 and at the rotation it had at the call
    // 625 ms later.
    void droppov(const eng::Ref<eng::Group>& group, eng::TweenList& list);

private:
    eng::Runtime& rt_;
};

}  // namespace game
