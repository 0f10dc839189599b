/*
 * Keeps one current screen and a stack of modal windows, whose last entry is the top one. Each
 * change updates the stack first, then places the touch blocker, builds the new content and ends
 * in changed(), which sets the config's lock before onChange runs. Keys follow the same stack.
 */
#include "app/navigator.h"

#include <algorithm>

namespace app {

using namespace eng;

// The modal layer is made second, so it starts out drawn above the screens.
Navigator::Navigator(Runtime& rt, game::AppConfig& config) : rt_(rt), config_(config), listeners_(rt) {
    screens_ = rt.stage().newGroup();
    modalLayer_ = rt.stage().newGroup();
    listeners_.onKey([this](const KeyEvent& k) { return dispatchKey(k); });
}

void Navigator::adopt(Screen& screen) { screens_->insert(screen.root()); }

void Navigator::adoptModal(Screen& window, ModalLock lock) {
    modalLayer_->insert(window.root());
    locks_[&window] = lock;
}

void Navigator::show(Screen& next, const std::function<void()>& build) {
    // Newest first, as they were stacked.
    while (!modals_.empty()) {
        // Taken off the stack before it is freed, so isOpen() already answers no while the window
        // tears down.
        Screen* top = modals_.back();
        modals_.pop_back();
        top->free();
    }
    placeBlocker();
    if (current_) current_->free();
    current_ = &next;
    next.root()->toFront();
    if (build) build();
    changed();
}

void Navigator::openModal(Screen& window, const std::function<void()>& build) {
    if (isOpen(window)) {
        std::erase(modals_, &window);
        window.free();
    }
    modals_.push_back(&window);
    window.root()->toFront();
    modalLayer_->toFront();
    placeBlocker();
    // A finger that was on the screen below lets go of it.
    rt_.input().cancelTouches(rt_.now());
    if (build) build();
    changed();
}

void Navigator::closeModal(Screen& window) {
    // A window that is not open is still freed, but onChange stays quiet because the stack did not
    // change.
    bool wasOpen = isOpen(window);
    std::erase(modals_, &window);
    window.free();
    placeBlocker();
    if (wasOpen) changed();
}

void Navigator::syncLock() {
    auto lockOf = [this](const Screen* w) {
        auto it = locks_.find(w);
        return it == locks_.end() ? ModalLock::None : it->second;
    };
    // `modaled` looks at the whole stack, `modaledwindow` at the top alone: a None window over an
    // ExitBox one leaves true and "".
    config_.modaled = std::any_of(modals_.begin(), modals_.end(),
                                  [&](const Screen* w) { return lockOf(w) != ModalLock::None; });
    config_.modaledwindow = !modals_.empty() && lockOf(modals_.back()) == ModalLock::ExitBox ? "exitbox" : "";
}

bool Navigator::isOpen(const Screen& window) const {
    return std::find(modals_.begin(), modals_.end(), &window) != modals_.end();
}

// The blocker lies right under the top window: it covers the whole screen,
// letterbox included, and swallows every touch that reaches it.
void Navigator::placeBlocker() {
    if (modals_.empty()) {
        if (blocker_) blocker_->removeSelf();
        blocker_.reset();
        return;
    }
    if (!blocker_) {
        // Centred on the 320 by 480 area, it spans -340 to 660 across and -470 to 950 down. It is
        // invisible, so hit testing has to be switched on explicitly.
        blocker_ = modalLayer_->newRect(160, 240, 1000, 1420);
        blocker_->alpha = 0;
        blocker_->isHitTestable = true;
        blocker_->setTouchListener([](const TouchEvent&) { return true; });
    }
    int at = modalLayer_->indexOf(modals_.back()->root().get());
    int mine = modalLayer_->indexOf(blocker_.get());
    // Moving the blocker from below first shifts the window down by one: with the blocker at 0 and
    // the window at 2, it goes in at 1.
    if (mine >= 0 && mine < at) --at;
    modalLayer_->insert(std::max(at, 0), blocker_);
}

bool Navigator::dispatchKey(const KeyEvent& k) {
    if (!modals_.empty()) {
        modals_.back()->onKey(k);
        return true;  // nothing under a modal window hears a key
    }
    return current_ ? current_->onKey(k) : false;
}

}  // namespace app
