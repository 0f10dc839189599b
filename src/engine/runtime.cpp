#include "engine/runtime.h"

#include <algorithm>

namespace eng {

Runtime::Runtime(uint32_t seed)
    : stage_(std::make_shared<Stage>()), tweens_(now_), timers_(now_), input_(*stage_), random_(seed) {}

void Runtime::frame(double now) {
    now_ = std::max(now_, now);
    ++frames_;

    std::vector<std::function<void()>> notices;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        notices.swap(posted_);
    }
    input_.deliver(now_);
    for (auto& n : notices) n();
    if (input_.backUnhandled()) requestQuit();

    timers_.update(now_);
    tweens_.update(now_);

    size_t n = frameListeners_.size();  // ones added now start next frame
    for (size_t i = 0; i < n; ++i) {
        if (frameListeners_[i].dead) continue;
        auto fn = frameListeners_[i].fn;
        fn(now_);
    }
    std::erase_if(frameListeners_, [](const FrameListener& l) { return l.dead; });
}

ListenerHandle Runtime::addFrameListener(std::function<void(double)> fn) {
    frameListeners_.push_back({nextListener_, std::move(fn), false});
    return ListenerHandle{nextListener_++};
}

void Runtime::removeFrameListener(ListenerHandle h) {
    for (auto& l : frameListeners_)
        if (l.id == h.id) {
            l.dead = true;
            l.fn = nullptr;
        }
}

void Runtime::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
}

}  // namespace eng
