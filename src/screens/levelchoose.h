// levelchoose: the level selection of one mode. Numbered boxes on three
// pages (25, 25 and 10 levels) show the kept progress; an unlocked box starts
// its level, the arrows turn the pages, home leads to the main screen and the
// back or menu key to the mode selection.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/screen.h"
#include "ads/xad.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "shell/modes.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class LevelChoose : public eng::Screen {
public:
    LevelChoose(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Promotions& promotions);
    // The ad front, which gets an ad ready when this opens.
    void setAds(Xad* ads) { ads_ = ads; }

    // Page 1 to 3 of the mode; the page slides in from the right when
    // `direction` is "right", from the left otherwise.
    void show(Mode mode, int page, const std::string& direction);
    bool onKey(const eng::KeyEvent& k) override;

    // A level box of the page shown: the frame that takes its touch, and the
    // level it starts, when it is open.
    struct LevelBox {
        eng::Ref<eng::ImageObject> frame;
        int level = 0;
        bool open = false;
    };
    const std::vector<LevelBox>& boxes() const { return boxes_; }
    // The mode of the page shown.
    Mode mode() const { return mode_; }

    // Set by the app; each runs once the page has slid away.
    std::function<void(Mode mode, int level)> onLevel;
    std::function<void()> onHome;  // the main screen
    std::function<void()> onBack;  // the mode selection

private:
    using Action = std::function<void()>;
    void onFree() override;
    // Where a control leads: a level box to its level, an arrow to the
    // page before or after, the home button to the main screen.
    enum class Way { Level, PageLeft, PageRight, Home };
    // Gives a control the screen's touch handling; a tap takes `way`, to
    // level or page `number`.
    void listen(const eng::Ref<eng::DisplayObject>& control, Way way, int number = 0);
    void act(Way way, int number);
    // Slides the page away (out to the right for the left arrow's "left",
    // to the left otherwise), then frees the screen and runs `action`.
    void leave(const std::string& kind, Action action);

    GameConfig& gameconfig_;
    UiKit& kit_;
    Promotions& promotions_;
    KeySound& keysound_;
    eng::Ref<eng::Group> page_;   // the level boxes: slides in and out
    eng::Ref<eng::Group> frame_;  // title, arrows, page number and dots, home: stays put
    Mode mode_ = Mode::Relax;
    std::vector<LevelBox> boxes_;
    bool accepting_ = false;      // false while a page slides away
    bool shown_ = false;          // from show to free
    Xad* ads_ = nullptr;
};

}  // namespace game
