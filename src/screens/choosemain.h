// choosemain: the mode selection. Five tilted mode buttons and a home
// button drop in with a springy wobble; a mode opens the level selection of
// that mode on its first page, home and the back or menu key lead back to the
// main screen. Leaving slides the screen away first.
#pragma once

#include <functional>
#include <string>

#include "effects/effects.h"
#include "effects/particles.h"
#include "engine/screen.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "shell/modes.h"
#include "sound/keysound.h"

namespace game {

class ChooseMain : public eng::Screen {
public:
    ChooseMain(eng::Runtime& rt, GameConfig& gameconfig, KeySound& keysound, Particles& particles, Effects& effects,
               Promotions& promotions);

    void show();
    bool onKey(const eng::KeyEvent& k) override;

    // Set by the app: where the screen's ways out lead, once it has slid away.
    std::function<void(Mode mode)> onMode;  // the level selection, page 1, from the right
    std::function<void()> onHome;                         // the main screen

private:
    using Action = std::function<void()>;
    void onFree() override;
    // Gives a control the screen's touch handling; `action` runs once the
    // screen has slid away after a tap (at once, for a control that does
    // not leave the screen).
    void listen(const eng::Ref<eng::DisplayObject>& control, Action action, bool leaves = true);
    void leave(Action action);

    GameConfig& gameconfig_;
    KeySound& keysound_;
    Particles& particles_;
    Effects& effects_;
    Promotions& promotions_;
    eng::Ref<eng::Group> screen_;  // every control, sliding away as one
    bool keysOn_ = false;          // the back and menu keys are heard from show to free
};

}  // namespace game
