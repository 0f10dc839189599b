// exitdialog: asks the player to confirm quitting the game. It pops out of
// the top-left corner over the main screen; "[ Quit Please ]" ends the game
// at once, "[ No ]" and the back or menu key close it. While it is open the
// navigator's modal lock says so (modaled, modaledwindow "exitbox"), which
// keeps the main screen's own controls still.
#pragma once

#include <functional>

#include "engine/screen.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class ExitDialog : public eng::Screen {
public:
    ExitDialog(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound);

    // Opens the dialog; an earlier one is freed first.
    void show();
    // Closes it: the dialog is freed, then onClosed (where the app takes the
    // window off, lifting the modal lock).
    void out();
    // Back or menu, let go: closes the dialog.
    bool onKey(const eng::KeyEvent& k) override;

    // The dialog group (its origin is the top-left corner of the content area).
    const eng::Ref<eng::Group>& box() const { return box_; }

    // Set by the app.
    std::function<void()> onClosed;  // the window is gone
    std::function<void()> onQuit;    // the player confirmed: the game ends now

private:
    // A fresh, empty dialog group in place of the one gone.
    void onFree() override;
    void listen(const eng::Ref<eng::DisplayObject>& control, const char* id);
    void act(const std::string& id);

    GameConfig& gameconfig_;
    UiKit& kit_;
    KeySound& keysound_;
    eng::Ref<eng::Group> box_;
};

}  // namespace game
