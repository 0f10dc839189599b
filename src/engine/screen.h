// A screen: a root group on the stage and everything the screen starts, its
// tweens, timers and listeners. Whatever the screen holds in these goes with
// it, whether it was freed first or simply destroyed, so that nothing of a
// screen that has gone can call back into it. Touch handlers live on the
// display objects under the root and go when the root is emptied.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/listeners.h"
#include "engine/runtime.h"

namespace eng {

class Screen {
public:
    Screen(Runtime& rt, std::string name)
        : rt_(rt), tweens_(rt.tweens()), timers_(rt.timers()), listeners_(rt), name_(std::move(name)),
          root_(rt.stage().newGroup()), life_(std::make_shared<char>()) {}
    virtual ~Screen() {
        stopAll();
        root_->removeSelf();
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const std::string& name() const { return name_; }
    const Ref<Group>& root() const { return root_; }

    // Tears the screen down, the one way every screen is torn down:
    // everything it runs stops, its root is emptied (but for the members it
    // keeps for its whole life), and then onFree() puts the screen's own
    // fields back. The root itself stays where it is, ready for the next
    // show. Freeing twice does no harm.
    virtual void free() final {
        stopAll();
        clearRoot();
        onFree();
    }
    // A hardware key while this screen (or modal window) is the one in
    // front; true when handled.
    virtual bool onKey(const KeyEvent&) { return false; }

protected:
    // The screen's own part of the teardown, run by free() once the lists
    // have stopped and the root has been emptied: references to what has
    // gone are dropped, flags and counters reset, fresh groups made in the
    // root. Everything the screen ran has stopped by then, so nothing it
    // started calls back during or after the hook.
    virtual void onFree() {}

    // A member of the root that lives as long as the screen: free() leaves
    // it where it stands, ahead of whatever the hook makes afresh. What it
    // holds is the screen's to empty, in its hook.
    void keepThroughFree(const Ref<DisplayObject>& member) {
        if (member) kept_.push_back(member);
    }

    void stopAll() {
        tweens_.cancelAll();
        timers_.cancelAll();
        listeners_.removeAll();
    }
    void clearRoot() {
        for (int i = 0; i < root_->numChildren();) {
            Ref<DisplayObject> member = root_->childRef(i);
            if (isKept(*member))
                ++i;
            else
                member->removeSelf();
        }
    }
    // Wraps a callback that may arrive after the screen has gone (a network
    // answer, an alert's button): it then does nothing.
    template <class F>
    auto guard(F fn) const {
        return [life = std::weak_ptr<char>(life_), fn = std::move(fn)](auto&&... args) {
            if (!life.expired()) fn(std::forward<decltype(args)>(args)...);
        };
    }

    Runtime& rt_;
    TweenList tweens_;
    TimerList timers_;
    Listeners listeners_;

private:
    bool isKept(const DisplayObject& member) const {
        for (const auto& k : kept_)
            if (k.lock().get() == &member) return true;
        return false;
    }

    std::vector<std::weak_ptr<DisplayObject>> kept_;
    std::string name_;
    Ref<Group> root_;
    std::shared_ptr<char> life_;
};

}  // namespace eng
