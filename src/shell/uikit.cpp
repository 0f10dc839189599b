// The display kit of gameconfig: the entrances every screen uses (pop, drop
// with a bounce, a pop that later fades), the shake, and the sway of the
// logo's balloons.
#include "shell/gameconfig.h"

namespace game {

using eng::TweenTo;

void GameConfig::popdot(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj, bool toFront, Action action) {
    if (!rt_ || !obj) return;
    obj->xScale = obj->yScale = 0.01f;
    obj->alpha = 1;
    std::weak_ptr<eng::DisplayObject> weak = obj;
    auto l = list.weak();
    eng::Runtime* rt = rt_;
    list.add(rt_->tweens().to(obj, TweenTo{.xScale = 1.5f, .yScale = 1.5f}, 200, [weak, l, rt, toFront, action] {
        auto o = weak.lock();
        if (!o) return;
        if (toFront) o->toFront();
        l.add(rt->tweens().to(o, TweenTo{.xScale = 1.0f, .yScale = 1.0f}, 200, [action] {
            if (action) action();
        }));
    }));
}

void GameConfig::popdown(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj) {
    if (!rt_ || !obj) return;
    float origy = obj->y;
    obj->props.set("origy", static_cast<double>(origy));
    obj->y = -400;
    std::weak_ptr<eng::DisplayObject> weak = obj;
    auto l = list.weak();
    eng::Runtime* rt = rt_;
    list.add(rt_->tweens().to(obj, TweenTo{.y = origy + 30}, 300, [weak, l, rt, origy] {
        auto o = weak.lock();
        if (!o) return;
        l.add(rt->tweens().to(o, TweenTo{.y = origy - 30}, 100, [weak, l, rt, origy] {
            auto o2 = weak.lock();
            if (o2) l.add(rt->tweens().to(o2, TweenTo{.y = origy}, 150));
        }));
    }));
}

void GameConfig::popGroupTemp(const eng::Ref<eng::Group>& group, double hold, Action action, int style) {
    if (!rt_ || !group) return;
    group->xScale = group->yScale = 0.01f;
    std::weak_ptr<eng::Group> weak = group;
    auto l = kitTweens_->weak();
    eng::Runtime* rt = rt_;
    auto afterPop = [this, weak, l, rt, hold, action, style] {
        auto g = weak.lock();
        if (!g) return;
        if (hold > 0) {
            TweenTo to{.xScale = 1.0f, .yScale = 1.0f};
            if (style == 1) to.y = 0.0f;
            l.add(rt->tweens().to(g, to, style == 1 ? hold + 300 : hold, [this, weak, l, rt] {
                auto g2 = weak.lock();
                if (!g2) return;
                l.add(rt->tweens().to(g2, TweenTo{.alpha = 0.01f}, 550, [this, weak] {
                    if (auto g3 = weak.lock()) groupClean(g3);
                }));
            }));
        }
        if (action) action();
    };
    l.add(rt_->tweens().to(group, TweenTo{.xScale = 1.2f, .yScale = 1.2f}, 150, [weak, l, rt, afterPop] {
        auto g = weak.lock();
        if (g) l.add(rt->tweens().to(g, TweenTo{.xScale = 1.0f, .yScale = 1.0f}, 150, afterPop));
    }));
}

void GameConfig::shakeit(eng::TweenList& list, const eng::Ref<eng::DisplayObject>& obj, bool flag, int range,
                         double step) {
    if (!rt_ || !obj) return;
    (void)flag;  // every caller sets it; nothing follows the return either way
    float x0 = obj->x, y0 = obj->y;
    std::weak_ptr<eng::DisplayObject> weak = obj;
    auto l = list.weak();
    eng::Runtime* rt = rt_;
    // Step k of 11; the last one returns home.
    auto run = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> weakRun = run;
    *run = [weak, l, rt, x0, y0, range, step, weakRun](int k) {
        auto o = weak.lock();
        auto self = weakRun.lock();
        if (!o || !self) return;
        TweenTo to;
        if (k < 10) {
            eng::Random& r = rt->random();
            float dx = static_cast<float>(r.jitter(range));
            float dy = static_cast<float>(r.jitter(10));
            to.x = x0 + dx;
            to.y = y0 + dy;
        } else {
            to.x = x0;
            to.y = y0;
        }
        std::function<void()> next;
        if (k < 10) next = [self, k] { (*self)(k + 1); };
        l.add(rt->tweens().to(o, to, step, next));
    };
    (*run)(0);
}

void GameConfig::makeButton(const eng::Ref<eng::DisplayObject>& obj, float grow, Action onRelease,
                            std::function<bool()> accepts) {
    if (!rt_ || !obj) return;
    std::weak_ptr<eng::DisplayObject> weak = obj;
    eng::Press press;
    press.look = [weak, grow](bool pressed) {
        if (auto b = weak.lock()) b->xScale = b->yScale = pressed ? grow : 1;
    };
    press.fire = std::move(onRelease);
    press.accepts = std::move(accepts);
    rt_->input().makePressable(obj, std::move(press));
}

void GameConfig::modalPlate(const eng::Ref<eng::DisplayObject>& plate) {
    if (plate) plate->setTouchListener([](const eng::TouchEvent&) { return true; });
}

void GameConfig::initdancefruit(const eng::Ref<eng::Group>& logo) {
    if (!rt_) return;
    // A second visit of the main screen restarts the sway; it never stacks
    // a second one.
    kitTimers_->cancelAll();
    danceLogo_ = logo;
    danceAngle_ = 0;
    danceDirection_ = "toright";
    danceTimer_ = kitTimers_->add(rt_->timers().start(5, [this](const eng::TimerEvent&) {
        danceAngle_ += danceDirection_ == "toright" ? 1 : -1;
        if (danceAngle_ == 40) danceDirection_ = "toleft";
        if (danceAngle_ == -40) danceDirection_ = "toright";
        auto g = danceLogo_.lock();
        if (!g) return;
        for (int i = 27; i <= 32; ++i)
            if (auto* m = g->child(i - 1)) m->rotation = static_cast<float>(danceAngle_);
    }, 0));
}

void GameConfig::dancepause() {
    if (rt_) rt_->timers().pause(danceTimer_);
}

void GameConfig::danceresume() {
    if (rt_) rt_->timers().resume(danceTimer_);
}

}  // namespace game
