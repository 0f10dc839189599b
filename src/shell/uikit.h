// The UI kit: the entrances every screen uses (a pop, a drop with a bounce, a
// pop that later fades), the shake, the game's buttons, and the sway of the
// logo's balloons. It works on the engine's tweens, timers, input and random
// numbers, taken by reference from the runtime; the temporary pops and the
// sway run on lists of its own, which go with it.
//
// The moves that keep nothing between calls are free functions of `kit`,
// which the kit calls with the runtime's parts it holds. Every screen, the
// level and its dialogs take the app's one kit.
#pragma once

#include <functional>
#include <string>

#include "engine/display.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace game {

namespace kit {

// The action run at the end of an animation.
using Action = std::function<void()>;

// Pops an object in: scale 0.01 to 1.5 to 1 over 400 ms, into `list`.
void popdot(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj, bool toFront = false,
            Action action = nullptr);
// Drops an object in from above its place, with a bounce (550 ms); its place
// is kept as the mark "origy".
void popdown(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj);
// Shakes an object around its place in ten steps of `step` ms, then puts it
// back exactly where it was.
void shakeit(eng::TweenList& list, eng::Random& random, const eng::Ref<eng::DisplayObject>& obj, int range,
             double step);
// The game's buttons: the touch is taken when it begins and the object grows
// to `grow`; a finger that slides off shrinks it back (and one that slides
// back on grows it again). When the finger is lifted the object shrinks
// back, and `onRelease` runs only when it was lifted on the object; a press
// that slid off, or was cancelled, does nothing. The touch never passes on
// to what lies below. While `accepts` (when given) says no, every touch is
// swallowed and nothing fires.
void makeButton(eng::Input& input, const eng::Ref<eng::DisplayObject>& obj, float grow, Action onRelease,
                std::function<bool()> accepts = nullptr);
// The backing plate of a panel that a screen shows over its own controls:
// every touch that lands on the plate stops there, while the panel's own
// controls, above the plate, take theirs. The navigator's modal windows need
// none: its blocker lies under each of them.
void modalPlate(const eng::Ref<eng::DisplayObject>& plate);

}  // namespace kit

class UiKit {
public:
    using Action = kit::Action;

    UiKit(eng::TweenManager& tweens, eng::TimerManager& timers, eng::Input& input, eng::Random& random);
    explicit UiKit(eng::Runtime& rt) : UiKit(rt.tweens(), rt.timers(), rt.input(), rt.random()) {}
    UiKit(const UiKit&) = delete;
    UiKit& operator=(const UiKit&) = delete;

    void popdot(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj, bool toFront = false,
                Action action = nullptr) {
        kit::popdot(list, obj, toFront, std::move(action));
    }
    void popdown(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj) { kit::popdown(list, obj); }
    void shakeit(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj, int range, double step) {
        kit::shakeit(list, random_, obj, range, step);
    }
    void makeButton(const eng::Ref<eng::DisplayObject>& obj, float grow, Action onRelease,
                    std::function<bool()> accepts = nullptr) {
        kit::makeButton(input_, obj, grow, std::move(onRelease), std::move(accepts));
    }
    void modalPlate(const eng::Ref<eng::DisplayObject>& plate) { kit::modalPlate(plate); }

    // Pops a group in, keeps it `hold` ms, fades it and empties it (hold 0:
    // it stays). Style 1 also moves it to y = 0 while it is held. It runs on
    // the kit's own list, so it outlives the screen that asked for it.
    void popGroupTemp(const eng::Ref<eng::Group>& group, double hold, Action action = nullptr, int style = 0);

    // Sways members 27 to 32 of the logo group between -40 and 40 degrees,
    // one degree every 5 ms timer tick, without end. A second call starts
    // the sway afresh; it never stacks a second one.
    void initdancefruit(const eng::Ref<eng::Group>& logo);
    void dancepause();
    void danceresume();
    int danceAngle() const { return danceAngle_; }

private:
    eng::TimerManager& timers_;
    eng::Input& input_;
    eng::Random& random_;
    eng::TweenList own_;  // the temporary pops, cancelled only when the kit goes
    eng::TimerList dance_;
    eng::TimerHandle danceTimer_;
    std::weak_ptr<eng::Group> danceLogo_;
    int danceAngle_ = 0;
    bool swayingRight_ = true;
};

}  // namespace game
