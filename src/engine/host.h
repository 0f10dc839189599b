// A host runs the frame loop on some clock and shows (or only keeps) the
// picture: the real window, or the headless run on a virtual clock. The
// scenario driver talks to a host and never to SDL.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "engine/runtime.h"

namespace eng {

class Host {
public:
    virtual ~Host() = default;
    virtual Runtime& runtime() = 0;
    // Runs frames for ms milliseconds of the host's clock.
    virtual void advance(double ms) = 0;
    // Runs exactly one frame.
    virtual void step() = 0;
    // Runs until the game asks to quit (or the window is closed).
    virtual void run() = 0;
    // Writes the current picture as PNG, 320 by 480 units at `scale` pixels
    // per unit. False with a message in `error` when it cannot.
    virtual bool screenshot(const std::string& path, float scale, std::string& error) = 0;
};

// Frames of exactly 1000/60 ms, counted in sixtieths of a millisecond so that
// no rounding ever creeps in: the n-th frame runs at n * 1000 / 60 ms.
class VirtualClock {
public:
    // Asks for ms more milliseconds; returns how many frames are now due.
    // Any double is taken: zero, negative and NaN ask for nothing, and a
    // request beyond what the clock can count (infinity included) makes the
    // clock due as far as it counts, never less than it was.
    int64_t request(double ms);
    // A frame has been run.
    void ranFrame();
    double now() const { return static_cast<double>(frames_) * 1000.0 / 60.0; }
    int64_t frames() const { return frames_; }

private:
    int64_t target_ = 0;  // in 1/60 ms
    int64_t frames_ = 0;
};

inline int64_t VirtualClock::request(double ms) {
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    // 2^63, the first double past what an int64_t holds.
    constexpr double kPastMost = 9223372036854775808.0;
    if (ms > 0) {
        double units = ms * 60.0 + 0.5;
        if (!(units < kPastMost)) {
            target_ = kMost;
        } else {
            auto add = static_cast<int64_t>(units);
            target_ = add > kMost - target_ ? kMost : target_ + add;
        }
    }
    int64_t due = target_ / 1000 - frames_;
    return due > 0 ? due : 0;
}

inline void VirtualClock::ranFrame() {
    ++frames_;
    if (target_ < frames_ * 1000) target_ = frames_ * 1000;
}

}  // namespace eng
