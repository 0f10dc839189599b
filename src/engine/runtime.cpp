#include "engine/runtime.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace eng {

Runtime::Runtime(uint32_t seed)
    : stage_(std::make_shared<Stage>()), tweens_(now_), timers_(now_), input_(*stage_), random_(seed),
      http_(std::make_unique<Http>(*this)), self_(this) {}

void Mailbox::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_);
    posted_.push_back(std::move(fn));
}

std::vector<std::function<void()>> Mailbox::take() {
    std::lock_guard<std::mutex> lock(m_);
    return std::exchange(posted_, {});
}

void Mailbox::begin() {
    std::lock_guard<std::mutex> lock(m_);
    ++pending_;
}

void Mailbox::finish(std::function<void()> outcome) {
    std::lock_guard<std::mutex> lock(m_);
    if (outcome) posted_.push_back(std::move(outcome));
    if (--pending_ == 0) idle_.notify_all();
}

int Mailbox::pending() const {
    std::lock_guard<std::mutex> lock(m_);
    return pending_;
}

namespace {

// A wait of any length, NaN and infinity included, is read as 0 to a year,
// so that the conversion and the clock's deadline stay in range.
std::chrono::microseconds waitLimit(double ms) {
    constexpr double kLongestMs = 365.0 * 24 * 3600 * 1000;
    double capped = ms > 0 ? std::min(ms, kLongestMs) : 0.0;
    return std::chrono::microseconds(static_cast<int64_t>(capped * 1000));
}

}  // namespace

bool Mailbox::waitIdle(double ms) {
    std::unique_lock<std::mutex> lock(m_);
    return idle_.wait_for(lock, waitLimit(ms), [this] { return pending_ == 0; });
}

bool Runtime::waitForWork(double ms) {
    using Clock = std::chrono::steady_clock;
    // The transfers move only while they are stepped, so the wait goes in
    // short slices of stepping while any is under way. Work of other threads
    // ends by itself; once no transfer is left (and none can start before
    // the outcomes run), the rest is a plain wait.
    constexpr int kSliceMs = 20;
    auto deadline = Clock::now() + waitLimit(ms);
    while (http_->active() > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            http_->pump(0);
            break;
        }
        http_->pump(static_cast<int>(std::min<int64_t>(left, kSliceMs)));
    }
    auto left = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
    return mailbox_->waitIdle(left);
}

void Runtime::deliverNotices() {
    for (auto& n : mailbox_->take())
        if (n) n();
}

void Runtime::frame(double now) {
    now_ = std::max(now_, now);
    ++frames_;

    auto notices = mailbox_->take();
    input_.deliver(now_);
    for (auto& n : notices)
        if (n) n();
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

    // Last, so that what the frame asked for is sent at once, and whatever
    // ends here runs at the start of the next frame, never amid game code.
    http_->pump(0);
}

FrameListenerHandle Runtime::addFrameListener(std::function<void(double)> fn) {
    frameListeners_.push_back({nextListener_, std::move(fn), false});
    return FrameListenerHandle{nextListener_++};
}

void Runtime::removeFrameListener(FrameListenerHandle h) {
    for (auto& l : frameListeners_)
        if (l.id == h.id) {
            l.dead = true;
            l.fn = nullptr;
        }
}


}  // namespace eng
