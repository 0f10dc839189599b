// leveloptions: the options menu that drops over a level in play. While it
// is open the level's countdown stands still, its phase is InOptions and its
// options button is dimmed. The close icon goes back to play; the home, level
// and restart buttons leave the level (the menu flies up, the level slides
// away to the left and 500 ms later the level is left, or the app starts it
// afresh). The menu works the level through its controls alone. The three
// sound switches flip and save at once; the like button and the two links
// need the network.
//
// The menu has no key handler: while it is open the level's own handler
// ignores back and menu, because the phase is not Playing.
#pragma once

#include <functional>
#include <string>

#include "board/level_control.h"
#include "engine/screen.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class LevelOptions : public eng::Screen {
public:
    LevelOptions(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Promotions& promotions);

    // Opens the menu over `level`, dimming its options button.
    void show(LevelControl& level, const eng::Ref<eng::Group>& optionsButton);

    // Set by the app; each runs after the menu has freed itself.
    // The level has been freed: the main screen.
    std::function<void()> onHome;
    // The level has been freed: the mode selection ("Level Screen").
    std::function<void()> onModes;
    // The same level afresh: the app starts `level` of `mode` again.
    std::function<void(const std::string& mode, int level)> onRestart;
    // The menu is closed and play goes on (the app takes the window away).
    std::function<void()> onClosed;

    // The whole panel, placed at the centre of the content area.
    const eng::Ref<eng::Group>& menuGroup() const { return menu_; }
    // Built and not yet on its way out.
    bool isOpen() const { return open_ && !leaving_; }

private:
    using Action = std::function<void()>;

    // A fresh, empty menu group in place of the one gone; the level is
    // left as it is.
    void onFree() override;
    void build();
    // What each control of the menu does.
    enum class Control { Resume, OtherApp, Rate, Home, Level, Restart, Fb, Speaker, Ambience, Banner };
    void listen(const eng::Ref<eng::DisplayObject>& control, Control what);
    void act(Control what);
    // Back to play, then `action` if there is one.
    void closeMenu(Action action);
    // The level slides away; 500 ms later `action` runs.
    void leaveLevel(Action action);
    void showSwitch(int which, const Switch& state);

    GameConfig& gameconfig_;
    UiKit& kit_;
    KeySound& keysound_;
    Promotions& promotions_;
    LevelControl* level_ = nullptr;
    eng::Ref<eng::Group> optionsButton_;
    eng::Ref<eng::Group> menu_;
    eng::Ref<eng::RectObject> shade_;
    // The "on" and "off" icon of the sound, music and banner switches.
    eng::Ref<eng::ImageObject> switchOn_[3], switchOff_[3];
    bool open_ = false;
    bool leaving_ = false;  // closing or leaving: no control acts any more
};

}  // namespace game
