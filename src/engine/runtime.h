// The frame loop and the services every module reaches through it: the
// stage, tweens, timers, input, random numbers and the engine clock. One frame
// runs, in this order: queued input and cross-thread notices; due timers;
// tweens; per-frame listeners; a step of the HTTP transfers, whose outcomes
// run at the start of the next frame. Drawing is the host's business (a
// window, or a headless screenshot) and comes after.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/display.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/links.h"
#include "engine/random.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace eng {

// Notices from other threads to the event thread, and the count of work
// under way whose outcome is still to come. Shared with the threads that
// post, so that a notice posted after the run has ended goes nowhere.
class Mailbox {
public:
    void post(std::function<void()> fn);
    std::vector<std::function<void()>> take();
    void begin();
    // Queues the outcome and ends the work in one step, so that whoever waits
    // for the work to end finds its outcome queued.
    void finish(std::function<void()> outcome);
    int pending() const;
    bool waitIdle(double ms);

private:
    mutable std::mutex m_;
    std::condition_variable idle_;
    std::vector<std::function<void()>> posted_;
    int pending_ = 0;
};

// One piece of work under way. `finish` may be called from any thread, once;
// a ticket dropped unfinished ends its work with no outcome.
class WorkTicket {
public:
    explicit WorkTicket(const std::shared_ptr<Mailbox>& box) : box_(box) { box->begin(); }
    WorkTicket(WorkTicket&& o) noexcept : box_(std::move(o.box_)) { o.box_.reset(); }
    WorkTicket& operator=(WorkTicket&&) = delete;
    WorkTicket(const WorkTicket&) = delete;
    ~WorkTicket() { finish(nullptr); }
    void finish(std::function<void()> outcome) {
        if (auto b = box_.lock()) b->finish(std::move(outcome));
        box_.reset();
    }

private:
    std::weak_ptr<Mailbox> box_;
};

class Runtime {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;

    explicit Runtime(uint32_t seed = 1);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Stage& stage() { return *stage_; }
    const Ref<Stage>& stageRef() { return stage_; }
    TweenManager& tweens() { return tweens_; }
    TimerManager& timers() { return timers_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Links& links() { return links_; }
    Http& http() { return *http_; }

    // Engine time in ms: the time of the frame being run (or last run).
    double now() const { return now_; }
    uint64_t frameCount() const { return frames_; }

    // Runs one frame at engine time `now` (which never goes backwards).
    void frame(double now);

    FrameListenerHandle addFrameListener(std::function<void(double now)> fn);
    void removeFrameListener(FrameListenerHandle h);

    // Thread-safe: runs fn on the event thread at the start of the next frame.
    void post(std::function<void()> fn) { mailbox_->post(std::move(fn)); }

    // Work off the event thread (a connectivity probe, an HTTP request)
    // whose outcome comes back as a notice. A headless host waits for the
    // work under way before each frame, so that the outcome of work started
    // in one frame always arrives at the start of the next one.
    WorkTicket startWork() { return WorkTicket(mailbox_); }
    bool workPending() const { return mailbox_->pending() > 0; }
    // Waits in real time until no work is under way, at most `ms`; true when
    // none is. HTTP transfers are stepped meanwhile (their outcomes are
    // queued, not run).
    bool waitForWork(double ms);
    // Runs the notices that have arrived, between frames (at a frame
    // boundary, the clock standing still).
    void deliverNotices();

    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

private:
    struct FrameListener {
        uint64_t id;
        std::function<void(double)> fn;
        bool dead = false;
    };

    double now_ = 0;
    uint64_t frames_ = 0;
    Ref<Stage> stage_;
    TweenManager tweens_;
    TimerManager timers_;
    Input input_;
    Random random_;
    Links links_;
    std::vector<FrameListener> frameListeners_;
    uint64_t nextListener_ = 1;
    std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
    // After the mailbox, so it goes first: the transfers it drops end their
    // work while the mailbox is still there.
    std::unique_ptr<Http> http_;
    bool quit_ = false;
    SelfToken<Runtime> self_;

public:
    std::weak_ptr<Runtime> weak() const { return self_.weak(); }
};

}  // namespace eng
