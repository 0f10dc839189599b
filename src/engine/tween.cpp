// Tween bookkeeping: start values are taken when a tween begins, values move
// linearly with time, and dead entries are swept only after a pass.
#include "engine/tween.h"

#include <algorithm>
#include <utility>

namespace eng {

namespace {
// Maps a channel number, 0 to 5, to the property it animates. target() below must keep the same
// order, or a tween would write one property's end value into another.
float* field(DisplayObject& o, int i) {
    switch (i) {
        case 0: return &o.x;
        case 1: return &o.y;
        case 2: return &o.xScale;
        case 3: return &o.yScale;
        case 4: return &o.rotation;
        default: return &o.alpha;
    }
}
const std::optional<float>& target(const TweenTo& t, int i) {
    switch (i) {
        case 0: return t.x;
        case 1: return t.y;
        case 2: return t.xScale;
        case 3: return t.yScale;
        case 4: return t.rotation;
        default: return t.alpha;
    }
}
}  // namespace

TweenHandle TweenManager::to(const Ref<DisplayObject>& obj, TweenParams params) {
    if (!obj || !obj->isAlive()) return {};
    Entry e;
    e.id = nextId_++;
    e.target = obj;
    // A negative delay counts as none, so a start is never earlier than the call.
    e.start = now_ + std::max(0.0, params.delay);
    e.duration = std::max(0.0, params.time);
    e.to = params.to;
    e.onComplete = std::move(params.onComplete);
    // Without a delay the start values are read now, not at the next update; a delayed tween reads
    // them in the first update that reaches its start.
    if (params.delay <= 0) begin(e, *obj);
    (updating_ ? pending_ : entries_).push_back(std::move(e));
    return TweenHandle{nextId_ - 1};
}

void TweenManager::begin(Entry& e, DisplayObject& obj) {
    e.begun = true;
    for (int i = 0; i < 6; ++i) {
        const auto& t = target(e.to, i);
        if (!t) continue;
        e.ch[i].active = true;
        e.ch[i].from = *field(obj, i);
        e.ch[i].to = *t;
    }
}

// With from 100 and to 200, t = 0.25 gives 125. From t = 1 the end value is written as given, free
// of rounding.
void TweenManager::apply(Entry& e, DisplayObject& obj, float t) {
    for (int i = 0; i < 6; ++i) {
        if (!e.ch[i].active) continue;
        *field(obj, i) = t >= 1 ? e.ch[i].to : e.ch[i].from + (e.ch[i].to - e.ch[i].from) * t;
    }
}

TweenManager::Entry* TweenManager::find(uint64_t id) {
    return const_cast<Entry*>(static_cast<const TweenManager*>(this)->find(id));
}

// The binary search needs ids ascending in both lists, which holds because entries are only
// appended, in id order. A dead entry is still found until it is swept.
const TweenManager::Entry* TweenManager::find(uint64_t id) const {
    auto byId = [](const Entry& e, uint64_t v) { return e.id < v; };
    for (const auto* list : {&entries_, &pending_}) {
        auto it = std::lower_bound(list->begin(), list->end(), id, byId);
        if (it != list->end() && it->id == id) return &*it;
    }
    return nullptr;
}

// Only marks the entry, so a completion may cancel any tween while update() walks the list.
// Dropping the callback frees what it captured at once.
void TweenManager::cancel(TweenHandle h) {
    if (!h) return;
    if (Entry* e = find(h.id)) {
        e->dead = true;
        e->onComplete = nullptr;
    }
}

bool TweenManager::isRunning(TweenHandle h) const {
    const Entry* e = h ? find(h.id) : nullptr;
    return e && !e->dead;
}

size_t TweenManager::running() const {
    size_t n = 0;
    for (const auto* list : {&entries_, &pending_})
        for (const auto& e : *list) n += e.dead ? 0 : 1;
    return n;
}

void TweenManager::update(double now) {
    updating_ = true;
    // Indexes, not iterators: a completion may start tweens (they go to
    // pending_) but never reshapes entries_ during the pass.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        auto obj = e.target.lock();
        if (!obj || !obj->isAlive()) {
            e.dead = true;
            e.onComplete = nullptr;
            continue;
        }
        if (now < e.start) continue;
        if (!e.begun) begin(e, *obj);
        // Started at 1000 with duration 500, a tween at 1200 has t = 0.4. A zero duration goes
        // straight to the end instead of dividing by zero.
        float t = e.duration <= 0 ? 1.0f : static_cast<float>((now - e.start) / e.duration);
        apply(e, *obj, std::min(t, 1.0f));
        if (t >= 1) {
            // Dead before the callback runs, so isRunning() is already false inside it. The
            // callback is moved to a local, so cancelling its own handle cannot destroy it while
            // it runs.
            e.dead = true;
            auto done = std::move(e.onComplete);
            e.onComplete = nullptr;
            if (done) done();
        }
    }
    updating_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    // Pending ids are higher than those already here, so appending keeps the order find() needs.
    for (auto& p : pending_) entries_.push_back(std::move(p));
    pending_.clear();
}

TweenHandle TweenList::Weak::add(TweenHandle h) const {
    if (auto s = state_.lock()) {
        // While the list lives, it takes the handle and will cancel it with the rest.
        track(*s, h);
    } else if (auto m = manager_.lock()) {
        m->cancel(h);
    }
    return h;
}

TweenHandle TweenList::Weak::to(const Ref<DisplayObject>& target, const TweenTo& to, double time,
                                std::function<void()> onComplete) const {
    auto m = manager_.lock();
    if (!m) return {};
    return add(m->to(target, to, time, std::move(onComplete)));
}

}  // namespace eng
