// The UI kit: entrances written as tween sequences into the caller's list
// (the temporary pop into the kit's own), the shake a step at a time, the
// buttons on the engine's presses, and the logo's sway on a timer.
#include "shell/uikit.h"

#include <memory>
#include <utility>

#include "engine/tween_sequence.h"

namespace game {

using eng::TweenSequence;
using eng::TweenTo;

namespace kit {

void popdot(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj, bool toFront, Action action) {
    if (!obj) return;
    obj->xScale = obj->yScale = 0.01f;
    obj->alpha = 1;
    Action bringForward;
    if (toFront) bringForward = [weak = std::weak_ptr<eng::DisplayObject>(obj)] {
        if (auto o = weak.lock()) o->toFront();
    };
    TweenSequence(list)
        .to(obj, TweenTo{.xScale = 1.5f, .yScale = 1.5f}, 200)
        .then(std::move(bringForward))
        .to(obj, TweenTo{.xScale = 1.0f, .yScale = 1.0f}, 200)
        .then(std::move(action))
        .start();
}

void popdown(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj) {
    if (!obj) return;
    float origy = obj->y;
    // A mark, not a field of the kit's: the HUD's objective panel and the
    // level's readout (board/, flow/) read the place it drops back to.
    obj->props.set("origy", static_cast<double>(origy));
    obj->y = -400;
    TweenSequence(list)
        .to(obj, TweenTo{.y = origy + 30}, 300)
        .to(obj, TweenTo{.y = origy - 30}, 100)
        .to(obj, TweenTo{.y = origy}, 150)
        .start();
}

void shakeit(eng::TweenList& list, eng::Random& random, const eng::Ref<eng::DisplayObject>& obj, int range,
             double step) {
    if (!obj) return;
    float x0 = obj->x, y0 = obj->y;
    std::weak_ptr<eng::DisplayObject> weak = obj;
    auto l = list.weak();
    eng::Random* r = &random;
    // Step k of 11; the last one returns home. Each step draws its jitter
    // when it starts, so the steps cannot be laid out in advance.
    auto run = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> weakRun = run;
    *run = [weak, l, r, x0, y0, range, step, weakRun](int k) {
        auto o = weak.lock();
        auto self = weakRun.lock();
        if (!o || !self) return;
        TweenTo to;
        if (k < 10) {
            float dx = static_cast<float>(r->jitter(range));
            float dy = static_cast<float>(r->jitter(10));
            to.x = x0 + dx;
            to.y = y0 + dy;
        } else {
            to.x = x0;
            to.y = y0;
        }
        std::function<void()> next;
        if (k < 10) next = [self, k] { (*self)(k + 1); };
        l.to(o, to, step, next);
    };
    (*run)(0);
}

void makeButton(eng::Input& input, const eng::Ref<eng::DisplayObject>& obj, float grow, Action onRelease,
                std::function<bool()> accepts) {
    if (!obj) return;
    std::weak_ptr<eng::DisplayObject> weak = obj;
    eng::Press press;
    press.look = [weak, grow](bool pressed) {
        if (auto b = weak.lock()) b->xScale = b->yScale = pressed ? grow : 1;
    };
    press.fire = std::move(onRelease);
    press.accepts = std::move(accepts);
    input.makePressable(obj, std::move(press));
}

void modalPlate(const eng::Ref<eng::DisplayObject>& plate) {
    if (plate) plate->setTouchListener([](const eng::TouchEvent&) { return true; });
}

}  // namespace kit

UiKit::UiKit(eng::TweenManager& tweens, eng::TimerManager& timers, eng::Input& input, eng::Random& random)
    : timers_(timers), input_(input), random_(random), own_(tweens), dance_(timers) {}

void UiKit::popGroupTemp(const eng::Ref<eng::Group>& group, double hold, Action action, int style) {
    if (!group) return;
    group->xScale = group->yScale = 0.01f;
    std::weak_ptr<eng::Group> weak = group;
    // Held, then faded and emptied in place.
    Action holdThenFade;
    if (hold > 0) {
        holdThenFade = [this, weak, hold, style] {
            auto g = weak.lock();
            if (!g) return;
            TweenTo held{.xScale = 1.0f, .yScale = 1.0f};
            if (style == 1) held.y = 0.0f;
            TweenSequence(own_)
                .to(g, held, style == 1 ? hold + 300 : hold)
                .to(g, TweenTo{.alpha = 0.01f}, 550)
                .then([weak] {
                    if (auto g3 = weak.lock())
                        while (g3->numChildren() > 0) g3->childRef(0)->removeSelf();
                })
                .start();
        };
    }
    TweenSequence(own_)
        .to(group, TweenTo{.xScale = 1.2f, .yScale = 1.2f}, 150)
        .to(group, TweenTo{.xScale = 1.0f, .yScale = 1.0f}, 150)
        .then(std::move(holdThenFade))
        .then(std::move(action))
        .start();
}

void UiKit::initdancefruit(const eng::Ref<eng::Group>& logo) {
    dance_.cancelAll();
    danceLogo_ = logo;
    danceAngle_ = 0;
    swayingRight_ = true;
    danceTimer_ = dance_.add(timers_.start(5, [this](const eng::TimerEvent&) {
        danceAngle_ += swayingRight_ ? 1 : -1;
        if (danceAngle_ == 40) swayingRight_ = false;
        if (danceAngle_ == -40) swayingRight_ = true;
        auto g = danceLogo_.lock();
        if (!g) return;
        for (int i = 27; i <= 32; ++i)
            if (auto* m = g->child(i - 1)) m->rotation = static_cast<float>(danceAngle_);
    }, 0));
}

void UiKit::dancepause() { timers_.pause(danceTimer_); }

void UiKit::danceresume() { timers_.resume(danceTimer_); }

}  // namespace game
