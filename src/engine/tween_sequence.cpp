// A run of tweens: each step's completion starts the next.
#include "engine/tween_sequence.h"

#include <utility>

namespace eng {

TweenSequence& TweenSequence::to(const Ref<DisplayObject>& target, const TweenTo& to, double time) {
    steps_.push_back(Step{target, to, time, nullptr});
    return *this;
}

TweenSequence& TweenSequence::then(std::function<void()> action) {
    if (action) steps_.push_back(Step{{}, {}, 0, std::move(action)});
    return *this;
}

void TweenSequence::start() const { run(std::make_shared<const std::vector<Step>>(steps_), 0, list_); }

void TweenSequence::run(const Steps& steps, size_t from, const TweenList::Weak& list) {
    for (size_t i = from; i < steps->size(); ++i) {
        const Step& step = (*steps)[i];
        if (step.action) {
            step.action();
            continue;
        }
        // A tween whose object has gone is never started, and the run ends
        // there, as its completion would never come.
        auto target = step.target.lock();
        if (!target) return;
        list.to(target, step.to, step.time, [steps, i, list] { run(steps, i + 1, list); });
        return;
    }
}

}  // namespace eng
