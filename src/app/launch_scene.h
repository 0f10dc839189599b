// What launching shows until the splash is in: a small scene that uses every
// kind of display object (images, a turning group, rectangles with round
// corners, gradient and outline, a circle, a line, plain, boxed and raised
// text) and a button that counts its taps.
#pragma once

#include "engine/runtime.h"
#include "shell/gameconfig.h"

namespace app {

class LaunchScene {
public:
    LaunchScene(eng::Runtime& rt, game::GameConfig& gameconfig) : rt_(rt), gameconfig_(gameconfig), tweens_(rt.tweens()) {}
    void show();
    void free();
    int taps() const { return taps_; }

private:
    void spin();

    eng::Runtime& rt_;
    game::GameConfig& gameconfig_;
    eng::TweenList tweens_;
    eng::Ref<eng::Group> layer_;
    eng::Ref<eng::Group> wheel_;
    eng::Ref<eng::TextObject> counter_;
    int taps_ = 0;
};

}  // namespace app
