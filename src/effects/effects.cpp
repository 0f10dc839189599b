#include "effects/effects.h"

#include <memory>

namespace game {

using namespace eng;

namespace {

struct Step {
    double ms;
    float scale;
    bool jitter;  // turn by a jitter from where it stands; else keep (step 1) or go home (last)
};
// 200 + 200 + 75 + 100 + 50 = 625 ms.
constexpr Step kSteps[] = {{200, 0.8f, false}, {200, 1.2f, true}, {75, 0.9f, true}, {100, 1.1f, true}, {50, 1.0f, false}};
constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];

}  // namespace

void Effects::droppov(const Ref<Group>& group, TweenList& list) {
    if (!group) return;
    auto l = list.weak();
    Runtime* rt = &rt_;
    for (const auto& child : group->children()) {
        child->xScale = child->yScale = 3;
        const float origr = child->rotation;  // where the last step turns it back to
        std::weak_ptr<DisplayObject> weak = child;
        // Step k, started when step k - 1 ends.
        auto run = std::make_shared<std::function<void(int)>>();
        std::weak_ptr<std::function<void(int)>> weakRun = run;
        *run = [weak, weakRun, l, rt, origr](int k) {
            auto o = weak.lock();
            auto self = weakRun.lock();
            if (!o || !self || k >= kStepCount) return;
            const Step& s = kSteps[k];
            TweenTo to{.xScale = s.scale, .yScale = s.scale};
            if (s.jitter) {
                Random& r = rt->random();
                to.rotation = o->rotation + static_cast<float>(r.jitter(10));
            } else if (k == kStepCount - 1) {
                to.rotation = origr;
            }
            std::function<void()> next;
            if (k + 1 < kStepCount) next = [self, k] { (*self)(k + 1); };
            l.add(rt->tweens().to(o, to, s.ms, next));
        };
        (*run)(0);
    }
}

}  // namespace game
