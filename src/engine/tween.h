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
#include "engine/handle.h"
#include "engine/handle_list.h"

namespace eng {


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
    explicit TweenManager(const double& now) : now_(now), self_(this) {}
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;
    std::weak_ptr<TweenManager> weak() const { return self_.weak(); }

    TweenHandle to(const Ref<DisplayObject>& target, TweenParams params);
    TweenHandle to(const Ref<DisplayObject>& target, const TweenTo& to, double time,
                   std::function<void()> onComplete = nullptr) {
        return this->to(target, TweenParams{to, time, 0, std::move(onComplete)});
    }
    void cancel(TweenHandle h);
    bool isRunning(TweenHandle h) const;
    bool isLive(TweenHandle h) const { return isRunning(h); }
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
    SelfToken<TweenManager> self_;
};

// The tweens one screen or effect started, cancelled together when the list
// is cleared or destroyed.
class TweenList : public HandleList<TweenManager, TweenHandle> {
public:
    // A reference to a list that a tween's completion may hold to chain the
    // next tween into the same list. Once the list has gone, what is added
    // through it is cancelled at once.
    class Weak {
    public:
        Weak() = default;
        TweenHandle add(TweenHandle h) const;
        // Starts a tween on the list's manager and adds it to the list, as
        // add(manager.to(...)) does; nothing once the manager has gone.
        TweenHandle to(const Ref<DisplayObject>& target, const TweenTo& to, double time,
                       std::function<void()> onComplete = nullptr) const;
        bool expired() const { return state_.expired(); }

    private:
        friend class TweenList;
        Weak(std::weak_ptr<State> s, std::weak_ptr<TweenManager> m) : state_(std::move(s)), manager_(std::move(m)) {}
        std::weak_ptr<State> state_;
        std::weak_ptr<TweenManager> manager_;
    };

    using HandleList::HandleList;
    Weak weak() const { return Weak(state_, state_->manager); }
};

}  // namespace eng
