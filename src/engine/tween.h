// Linear tweens of a display object's position, scale, turn and opacity.
// A tween holds its object weakly: once the object is removed the tween stops
// without calling back. Handles are plain ids; cancelling twice, or after the
// tween has ended, does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/display.h"

namespace eng {

struct TweenHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// The end values; a field left empty is not animated.
struct TweenTo {
    std::optional<float> x{}, y{}, xScale{}, yScale{}, rotation{}, alpha{};
};

struct TweenParams {
    TweenTo to;
    double time = 500;   // ms
    double delay = 0;    // ms before the tween takes its start values and moves
    std::function<void()> onComplete;
};

class TweenManager {
public:
    // `now` is read whenever a tween is started.
    explicit TweenManager(const double& now) : now_(now) {}

    TweenHandle to(const Ref<DisplayObject>& target, TweenParams params);
    TweenHandle to(const Ref<DisplayObject>& target, const TweenTo& to, double time,
                   std::function<void()> onComplete = nullptr) {
        return this->to(target, TweenParams{to, time, 0, std::move(onComplete)});
    }
    void cancel(TweenHandle h);
    bool isRunning(TweenHandle h) const;
    // Advances every tween to `now`; completions fire in the order the
    // tweens were started.
    void update(double now);
    size_t running() const;

private:
    struct Channel {
        float from = 0, to = 0;
        bool active = false;
    };
    struct Entry {
        uint64_t id = 0;
        std::weak_ptr<DisplayObject> target;
        double start = 0, duration = 0;
        bool begun = false, dead = false;
        TweenTo to;
        Channel ch[6];
        std::function<void()> onComplete;
    };
    Entry* find(uint64_t id);
    const Entry* find(uint64_t id) const;
    static void begin(Entry& e, DisplayObject& obj);
    static void apply(Entry& e, DisplayObject& obj, float t);

    const double& now_;
    uint64_t nextId_ = 1;
    bool updating_ = false;
    std::vector<Entry> entries_;  // in start order, so ids ascend
    std::vector<Entry> pending_;  // started during an update pass
};

// The tweens one screen or effect started, cancelled together when it goes.
class TweenList {
public:
    explicit TweenList(TweenManager& manager) : manager_(&manager) {}
    TweenHandle add(TweenHandle h);
    void cancelAll();
    size_t size() const { return handles_.size(); }

private:
    TweenManager* manager_;
    std::vector<TweenHandle> handles_;
};

}  // namespace eng
