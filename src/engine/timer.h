// One-shot and repeating timers on the engine clock, with cancel, pause and
// resume. Due timers fire in order of due time, ties in order of creation,
// and a timer fires at most once a frame. A timer may be tied to a display
// object; it then ends silently when that object is removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/display.h"
#include "engine/handle.h"
#include "engine/handle_list.h"

namespace eng {


struct TimerEvent {
    int count = 0;  // 1 for the first firing
    TimerHandle handle;
};

class TimerManager {
public:
    explicit TimerManager(const double& now) : now_(now), self_(this) {}
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;
    std::weak_ptr<TimerManager> weak() const { return self_.weak(); }

    // Fires after `delay` ms, `iterations` times (0 = without end).
    TimerHandle start(double delay, std::function<void(const TimerEvent&)> fn, int iterations = 1,
                      const Ref<DisplayObject>& owner = nullptr);
    TimerHandle after(double delay, std::function<void()> fn) {
        return start(delay, [f = std::move(fn)](const TimerEvent&) { f(); });
    }
    void cancel(TimerHandle h);
    void pause(TimerHandle h);
    void resume(TimerHandle h);
    bool isActive(TimerHandle h) const;  // started, not ended or cancelled
    bool isLive(TimerHandle h) const { return isActive(h); }
    bool isPaused(TimerHandle h) const;
    void update(double now);
    size_t active() const;

private:
    struct Entry {
        uint64_t id = 0;
        double delay = 0, due = 0, remaining = 0;
        int iterations = 1, count = 0;
        bool paused = false, dead = false, hasOwner = false;
        std::weak_ptr<DisplayObject> owner;
        std::function<void(const TimerEvent&)> fn;
    };
    Entry* find(uint64_t id);
    const Entry* find(uint64_t id) const;

    const double& now_;
    uint64_t nextId_ = 1;
    bool updating_ = false;
    std::vector<Entry> entries_;  // creation order, ids ascend
    std::vector<Entry> pending_;
    SelfToken<TimerManager> self_;
};

// The timers one screen started, cancelled together when the list is
// cleared or destroyed.
class TimerList : public HandleList<TimerManager, TimerHandle> {
public:
    using HandleList::HandleList;
    bool anyActive() const { return anyLive(); }
};

}  // namespace eng
