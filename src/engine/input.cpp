// Hit testing walks the scene front to back: members before their group, the
// last drawn first. Listener lists are copied before a dispatch, so listeners
// added or removed meanwhile take effect from the next event.
#include "engine/input.h"

#include <algorithm>

namespace eng {

namespace {

bool takesTouches(const DisplayObject& o) { return o.isHitTestable || (o.isVisible && o.alpha > 0); }

// Returns whether anything below `obj` (or obj itself) lies under p; appends
// listening objects to `out` in front-to-back order. A touch on the strip
// meets what shows there (inStrip objects, backdrops); any other touch
// meets everything but the inStrip objects.
bool collectHits(const Ref<DisplayObject>& obj, const Affine& parentToContent, Vec2 p, bool onStrip, bool inStrip,
                 std::vector<Ref<DisplayObject>>& out) {
    if (!takesTouches(*obj)) return false;
    inStrip = inStrip || obj->inStrip;
    if (inStrip && !onStrip) return false;
    Affine m = parentToContent * obj->localTransform();
    if (!m.invertible()) return false;
    bool hit = false;
    if (obj->isGroup()) {
        const auto& kids = static_cast<Group&>(*obj).children();
        for (size_t i = kids.size(); i-- > 0;) {
            if (collectHits(kids[i], m, p, onStrip, inStrip, out)) hit = true;
        }
    } else if (!onStrip || inStrip || obj->isBackdrop) {
        hit = obj->hitLocal(m.inverse().apply(p));
    }
    if (hit && obj->hasTouchListener()) out.push_back(obj);
    return hit;
}

// A listener removed during this dispatch is not called any more.
template <class L>
bool listening(const std::vector<L>& list, uint64_t id) {
    return std::any_of(list.begin(), list.end(), [&](const L& l) { return l.id == id && !l.dead; });
}

}  // namespace

void Input::queueTouch(TouchPhase phase, int id, float x, float y, bool onStrip) {
    Raw r;
    r.phase = phase;
    r.id = id;
    r.x = x;
    r.y = y;
    r.onStrip = onStrip;
    queue_.push_back(r);
}

void Input::queueKey(const std::string& keyName, KeyPhase phase) {
    Raw r;
    r.isKey = true;
    r.key = KeyEvent{keyName, phase};
    queue_.push_back(r);
}

void Input::deliver(double now) {
    // Only what was queued before this frame; listeners may queue more.
    size_t n = queue_.size();
    for (size_t i = 0; i < n && !queue_.empty(); ++i) {
        Raw r = queue_.front();
        queue_.pop_front();
        if (r.isKey)
            deliverKey(r.key);
        else
            deliverTouch(r, now);
    }
    std::erase_if(touchListeners_, [](const auto& l) { return l.dead; });
    std::erase_if(keyListeners_, [](const auto& l) { return l.dead; });
}

std::vector<Ref<DisplayObject>> Input::hitObjects(float x, float y, bool onStrip) const {
    std::vector<Ref<DisplayObject>> out;
    auto root = std::static_pointer_cast<DisplayObject>(const_cast<Stage&>(stage_).shared_from_this());
    collectHits(root, Affine{}, Vec2{x, y}, onStrip, false, out);
    return out;
}

void Input::deliverTouch(const Raw& r, double now) {
    delivering_ = r.id;
    struct Reset {
        int& id;
        ~Reset() { id = -1; }
    } reset{delivering_};
    if (r.phase == TouchPhase::Began) {
        touches_[r.id] = Active{r.x, r.y, {}, false, r.onStrip};
    } else if (!touches_.count(r.id)) {
        return;  // a touch that never began here (or was already ended)
    }
    Active& act = touches_[r.id];
    TouchEvent ev;
    ev.phase = r.phase;
    ev.id = r.id;
    ev.x = r.x;
    ev.y = r.y;
    ev.xStart = act.xStart;
    ev.yStart = act.yStart;
    ev.time = now;
    bool ending = r.phase == TouchPhase::Ended || r.phase == TouchPhase::Cancelled;

    if (act.focused) {
        auto obj = act.focus.lock();
        if (obj && obj->isAlive()) {
            ev.target = obj.get();
            obj->deliverTouch(ev);
        }
        // A captured touch whose object has gone ends as cancelled: nobody
        // else sees its remaining phases.
        if (ending) touches_.erase(r.id);
        return;
    }

    bool handled = false;
    // Every phase stays on the side of the strip's edge where the touch began.
    for (auto& obj : hitObjects(r.x, r.y, act.onStrip)) {
        if (!obj->isAlive() || !obj->hasTouchListener()) continue;
        ev.target = obj.get();
        if (obj->deliverTouch(ev)) {
            handled = true;
            break;
        }
        // A listener that captured the touch owns it from now on.
        if (touches_.count(r.id) && touches_[r.id].focused) {
            handled = true;
            break;
        }
    }
    if (!handled) {
        ev.target = nullptr;
        auto listeners = touchListeners_;
        for (auto& l : listeners) {
            if (!listening(touchListeners_, l.id)) continue;
            if (l.fn(ev)) break;
        }
    }
    if (ending) touches_.erase(r.id);
}

void Input::deliverKey(const KeyEvent& k) {
    auto listeners = keyListeners_;
    bool handled = false;
    // Front tier first; within a tier the latest first: the screen shown
    // last answers first.
    for (KeyTier tier : {KeyTier::Front, KeyTier::Screens}) {
        for (auto it = listeners.rbegin(); it != listeners.rend() && !handled; ++it) {
            if (it->tier != tier || !listening(keyListeners_, it->id)) continue;
            if (it->fn(k)) handled = true;
        }
        if (handled) break;
    }
    if (!handled && k.keyName == "back" && k.phase == KeyPhase::Up) backUnhandled_ = true;
}

void Input::setFocus(const Ref<DisplayObject>& obj, int id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) {
        if (!obj) return;
        it = touches_.emplace(id, Active{}).first;
    }
    it->second.focus = obj;
    it->second.focused = static_cast<bool>(obj);
}

DisplayObject* Input::focus(int id) const {
    auto it = touches_.find(id);
    if (it == touches_.end() || !it->second.focused) return nullptr;
    auto o = it->second.focus.lock();
    return o.get();
}

void Input::cancelTouches(double now) {
    // The touch being delivered right now (the tap that opened a modal
    // window, say) runs to its end as it is.
    std::map<int, Active> live;
    for (auto it = touches_.begin(); it != touches_.end();) {
        if (it->first == delivering_) {
            ++it;
            continue;
        }
        live.insert(*it);
        it = touches_.erase(it);
    }
    for (auto& [id, act] : live) {
        if (!act.focused) continue;
        auto obj = act.focus.lock();
        if (!obj || !obj->isAlive()) continue;
        TouchEvent ev;
        ev.phase = TouchPhase::Cancelled;
        ev.id = id;
        ev.x = ev.xStart = act.xStart;
        ev.y = ev.yStart = act.yStart;
        ev.time = now;
        ev.target = obj.get();
        obj->deliverTouch(ev);
    }
}

bool Input::fingerOn(const DisplayObject& obj, Vec2 p) {
    if (!obj.isAlive() || !takesTouches(obj)) return false;
    Bounds b = obj.contentBounds();
    return !b.empty && p.x >= b.xMin - kPressSlop && p.x <= b.xMax + kPressSlop && p.y >= b.yMin - kPressSlop &&
           p.y <= b.yMax + kPressSlop;
}

void Input::makePressable(const Ref<DisplayObject>& obj, Press press) {
    if (!obj) return;
    // The finger that holds the control, and whether it shows pressed.
    struct Hold {
        int id = 0;
        bool held = false;
        bool pressed = false;
    };
    auto hold = std::make_shared<Hold>();
    std::weak_ptr<DisplayObject> weakObj = obj;
    std::weak_ptr<Input> weakInput = weak();
    obj->setTouchListener([weakObj, weakInput, hold, press = std::move(press)](const TouchEvent& e) {
        auto o = weakObj.lock();
        auto in = weakInput.lock();
        if (!o || !in) return true;
        auto show = [&](bool pressed) {
            if (hold->pressed == pressed) return;
            hold->pressed = pressed;
            if (press.look) press.look(pressed);
        };
        // Still this control's finger: a capture taken away (cancelled
        // touches, another object's capture) lets it go.
        if (hold->held && in->focus(hold->id) != o.get()) {
            hold->held = false;
            show(false);
        }
        bool mine = hold->held && hold->id == e.id;
        switch (e.phase) {
            case TouchPhase::Began:
                if (hold->held || (press.accepts && !press.accepts())) break;
                hold->held = true;
                hold->id = e.id;
                in->setFocus(o, e.id);
                show(true);
                break;
            case TouchPhase::Moved:
                if (mine) show(fingerOn(*o, {e.x, e.y}));
                break;
            case TouchPhase::Ended:
            case TouchPhase::Cancelled: {
                if (!mine) break;
                bool on = e.phase == TouchPhase::Ended && fingerOn(*o, {e.x, e.y});
                hold->held = false;
                in->setFocus(nullptr, e.id);
                show(false);
                // Last: what the control does may take it away.
                if (on && (!press.accepts || press.accepts()) && press.fire) press.fire();
                break;
            }
        }
        return true;
    });
}

TouchListenerHandle Input::addTouchListener(TouchListener fn) {
    touchListeners_.push_back({nextId_, std::move(fn), false});
    return TouchListenerHandle{nextId_++};
}

KeyListenerHandle Input::addKeyListener(KeyListener fn, KeyTier tier) {
    keyListeners_.push_back({nextId_, std::move(fn), false, tier});
    return KeyListenerHandle{nextId_++};
}

void Input::removeListener(TouchListenerHandle h) {
    for (auto& l : touchListeners_)
        if (l.id == h.id) l.dead = true, l.fn = nullptr;
}

void Input::removeListener(KeyListenerHandle h) {
    for (auto& l : keyListeners_)
        if (l.id == h.id) l.dead = true, l.fn = nullptr;
}

}  // namespace eng
