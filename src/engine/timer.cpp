// Timer bookkeeping: entries are marked dead and swept after each pass, so a
// callback may start, cancel, pause or resume any timer, itself included.
#include "engine/timer.h"

#include <algorithm>
#include <utility>

namespace eng {

// Keeps timers as entries in id order, the id being both the order of starting and the handle that
// the other calls look up. A pass of update() first gathers and sorts what is due, then runs the
// callbacks, finding each entry again because an earlier callback may have changed it. Timers
// started by a callback wait in pending_, so entries_ never reallocates under the pass, and join
// it at the end.
TimerHandle TimerManager::start(double delay, std::function<void(const TimerEvent&)> fn, int iterations,
                                const Ref<DisplayObject>& owner) {
    Entry e;
    e.id = nextId_++;
    e.delay = std::max(0.0, delay);
    e.due = now_ + e.delay;
    e.iterations = std::max(0, iterations);
    e.fn = std::move(fn);
    if (owner) {
        e.hasOwner = true;
        e.owner = owner;
    }
    (updating_ ? pending_ : entries_).push_back(std::move(e));
    return TimerHandle{nextId_ - 1};
}

const TimerManager::Entry* TimerManager::find(uint64_t id) const {
    auto byId = [](const Entry& e, uint64_t v) { return e.id < v; };
    for (const auto* list : {&entries_, &pending_}) {
        auto it = std::lower_bound(list->begin(), list->end(), id, byId);
        if (it != list->end() && it->id == id) return &*it;
    }
    return nullptr;
}

TimerManager::Entry* TimerManager::find(uint64_t id) {
    return const_cast<Entry*>(static_cast<const TimerManager*>(this)->find(id));
}

void TimerManager::cancel(TimerHandle h) {
    if (Entry* e = h ? find(h.id) : nullptr) {
        // Only marked here: erasing would shift entries_ while update() may be in the middle of a
        // callback.
        e->dead = true;
        e->fn = nullptr;
    }
}

void TimerManager::pause(TimerHandle h) {
    Entry* e = h ? find(h.id) : nullptr;
    if (!e || e->dead || e->paused) return;
    e->paused = true;
    // The time left is kept, not the due time: due at 1000 and paused at 700 leaves 300, so a
    // resume at 5000 makes it due at 5300.
    e->remaining = std::max(0.0, e->due - now_);
}

void TimerManager::resume(TimerHandle h) {
    Entry* e = h ? find(h.id) : nullptr;
    if (!e || e->dead || !e->paused) return;
    e->paused = false;
    e->due = now_ + e->remaining;
}

bool TimerManager::isActive(TimerHandle h) const {
    const Entry* e = h ? find(h.id) : nullptr;
    return e && !e->dead;
}

bool TimerManager::isPaused(TimerHandle h) const {
    const Entry* e = h ? find(h.id) : nullptr;
    return e && !e->dead && e->paused;
}

size_t TimerManager::active() const {
    size_t n = 0;
    for (const auto* list : {&entries_, &pending_})
        for (const auto& e : *list) n += e.dead ? 0 : 1;
    return n;
}

void TimerManager::update(double now) {
    updating_ = true;
    // Take the due ones in order of due time, then creation (= id).
    std::vector<std::pair<double, uint64_t>> due;
    for (auto& e : entries_) {
        if (e.dead || e.paused) continue;
        if (e.hasOwner) {
            auto o = e.owner.lock();
            if (!o || !o->isAlive()) {
                e.dead = true;
                e.fn = nullptr;
                continue;
            }
        }
        if (e.due <= now) due.emplace_back(e.due, e.id);
    }
    std::sort(due.begin(), due.end());
    for (auto [when, id] : due) {
        Entry* e = find(id);
        // An earlier callback this frame may have cancelled or paused it.
        if (!e || e->dead || e->paused || e->due > now) continue;
        e->count += 1;
        bool last = e->iterations != 0 && e->count >= e->iterations;
        TimerEvent ev{e->count, TimerHandle{id}};
        if (last) {
            // Dead before the call, so isActive() is already false inside the last callback.
            e->dead = true;
            auto fn = std::move(e->fn);
            e->fn = nullptr;
            if (fn) fn(ev);
        } else {
            // Counted from the old due time, not from now. With a delay of 100 and due at 100, a
            // frame at 350 fires once and leaves 200, so the next frame fires again.
            e->due += e->delay;
            auto fn = e->fn;  // the callback may cancel its own timer
            if (fn) fn(ev);
        }
    }
    updating_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    // Pending ids are higher than those in entries_, so appending keeps the order find() searches
    // by.
    for (auto& p : pending_) entries_.push_back(std::move(p));
    pending_.clear();
}

}  // namespace eng
