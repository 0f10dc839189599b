// A screen: a root group on the stage and everything the screen starts, its
// tweens, timers and listeners. Whatever the screen holds in these goes with
// it, whether it was freed first or simply destroyed, so that nothing of a
// screen that has gone can call back into it. Touch handlers live on the
// display objects under the root and go when the root is emptied.
#pragma once

#include <memory>
#include <string>
#include <utility>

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

    // Tears the screen down: everything it runs stops and its root is
    // emptied. The root itself stays where it is, ready for the next show.
    virtual void free() {
        stopAll();
        clearRoot();
    }
    // A hardware key while this screen (or modal window) is the one in
    // front; true when handled.
    virtual bool onKey(const KeyEvent&) { return false; }

protected:
    void stopAll() {
        tweens_.cancelAll();
        timers_.cancelAll();
        listeners_.removeAll();
    }
    void clearRoot() {
        while (root_->numChildren() > 0) root_->childRef(0)->removeSelf();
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
    std::string name_;
    Ref<Group> root_;
    std::shared_ptr<char> life_;
};

}  // namespace eng
