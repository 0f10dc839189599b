// What launching shows until the splash is in: a small scene that uses every
// kind of display object (images, a turning group, rectangles with round
// corners, gradient and outline, a circle, a line, plain, boxed and raised
// text), a button that counts its taps and one that starts play.
#pragma once

#include <functional>

#include "engine/runtime.h"
#include "engine/screen.h"
#include "shell/gameconfig.h"

namespace app {

class LaunchScene : public eng::Screen {
public:
    LaunchScene(eng::Runtime& rt, game::GameConfig& gameconfig) : Screen(rt, "launch"), gameconfig_(gameconfig) {}
    // Runs when the player presses "Play" (until the menus come, it starts
    // the first level).
    std::function<void()> onPlay;

    void show();
    void free() override;
    int taps() const { return taps_; }

private:
    void spin();

    game::GameConfig& gameconfig_;
    eng::Ref<eng::Group> layer_;
    eng::Ref<eng::Group> wheel_;
    eng::Ref<eng::TextObject> counter_;
    int taps_ = 0;
};

}  // namespace app
