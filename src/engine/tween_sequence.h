// A run of tweens one after the other, with actions between and after them,
// written in the order they happen instead of as nested completions:
//
//     TweenSequence(tweens_)
//         .to(panel, TweenTo{.y = 270.0f}, 300)
//         .to(panel, TweenTo{.y = 210.0f}, 100)
//         .then([this] { landed(); })
//         .start();
//
// Each tween is started in the completion of the one before, in the frame
// that completion falls in, exactly as a tween started by hand in a
// completion would be, and goes into the given list. Cancelling or
// destroying the list stops the run where it stands: nothing after the tween
// under way happens. So does the object of a tween going away. An action
// runs where it stands in the run (at start, when it comes first), and the
// run goes on after it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween.h"

namespace eng {

class TweenSequence {
public:
    explicit TweenSequence(TweenList& list) : list_(list.weak()) {}

    // The next tween of the run: `target` to `to` over `time` ms, from where
    // it stands when this step starts.
    TweenSequence& to(const Ref<DisplayObject>& target, const TweenTo& to, double time);
    // An action at this point of the run; an empty one is left out, so that
    // a step that only some runs take can be written in line.
    TweenSequence& then(std::function<void()> action);
    // Starts the run's first step now. A sequence may be started again; each
    // start is a run of its own.
    void start() const;

private:
    struct Step {
        std::weak_ptr<DisplayObject> target;
        TweenTo to;
        double time = 0;
        std::function<void()> action;  // set for an action, empty for a tween
    };
    using Steps = std::shared_ptr<const std::vector<Step>>;
    static void run(const Steps& steps, size_t from, const TweenList::Weak& list);

    TweenList::Weak list_;
    std::vector<Step> steps_;
};

}  // namespace eng
