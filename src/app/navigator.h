// The navigator: the one place that knows which screen is shown. It switches
// screens (the outgoing one freed before the incoming one is built) and
// stacks modal windows above the screen. While a modal window is open,
// nothing below it takes a touch or a key: a blocker covers the screen, the
// touches under way are cancelled, and keys go to the top window alone.
// The app config's modal lock (`modaled`, `modaledwindow`) is the
// navigator's alone to write: it follows the stack of modal windows.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/listeners.h"
#include "engine/runtime.h"
#include "engine/screen.h"
#include "shell/appconfig.h"

namespace app {

// What an open modal window says in the app config. A panel over the main
// screen (about, how to play, the quit confirmation) sets `modaled`, which
// keeps the main screen's controls still; the quit confirmation, on top,
// also names itself "exitbox" in `modaledwindow`. A level's windows lock
// nothing there.
enum class ModalLock { None, Panel, ExitBox };

class Navigator {
public:
    // `config` holds the modal lock, which the navigator keeps in step with
    // its stack of modal windows.
    Navigator(eng::Runtime& rt, game::AppConfig& config);
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    // Puts a screen's root in the screens' layer, or a modal window's in the
    // modal layer above it. Each screen is adopted once, when it is made.
    void adopt(eng::Screen& screen);
    void adoptModal(eng::Screen& window, ModalLock lock = ModalLock::None);

    // Closes every modal window, frees the screen shown and shows `next`,
    // built by `build` (its show, with whatever it needs).
    void show(eng::Screen& next, const std::function<void()>& build);
    // Opens a modal window over what is shown, built by `build`. A window
    // already open is freed and opened again on top.
    void openModal(eng::Screen& window, const std::function<void()>& build);
    // Frees a modal window and takes it off the stack.
    void closeModal(eng::Screen& window);

    eng::Screen* current() const { return current_; }
    const std::vector<eng::Screen*>& modals() const { return modals_; }
    bool isOpen(const eng::Screen& window) const;

    // Runs after every change of the screen or of the modal stack, the
    // modal lock already set.
    std::function<void()> onChange;

private:
    bool dispatchKey(const eng::KeyEvent& k);
    void placeBlocker();
    void syncLock();
    void changed() {
        syncLock();
        if (onChange) onChange();
    }

    eng::Runtime& rt_;
    game::AppConfig& config_;
    std::map<const eng::Screen*, ModalLock> locks_;
    eng::Ref<eng::Group> screens_, modalLayer_;
    eng::Ref<eng::RectObject> blocker_;
    eng::Screen* current_ = nullptr;
    std::vector<eng::Screen*> modals_;
    eng::Listeners listeners_;
};

}  // namespace app
