// The frame loop and the services every module reaches through it: the
// stage, tweens, timers, input, random numbers and the engine clock. One frame
// runs, in this order: queued input and cross-thread notices; due timers;
// tweens; per-frame listeners. Drawing is the host's business (a window, or a
// headless screenshot) and comes after.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/display.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace eng {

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

    // Engine time in ms: the time of the frame being run (or last run).
    double now() const { return now_; }
    uint64_t frameCount() const { return frames_; }

    // Runs one frame at engine time `now` (which never goes backwards).
    void frame(double now);

    ListenerHandle addFrameListener(std::function<void(double now)> fn);
    void removeFrameListener(ListenerHandle h);

    // Thread-safe: runs fn on the event thread at the start of the next frame.
    void post(std::function<void()> fn);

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
    std::vector<FrameListener> frameListeners_;
    uint64_t nextListener_ = 1;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    bool quit_ = false;
};

}  // namespace eng
