// about: the modal panel over the main screen with the game's title and
// version, the maker's company line, web page and support address, and the
// links to the maker's other apps, to rating the game and to the maker's
// social pages. It drops in from above and slides back up when closed.
#pragma once

#include <functional>

#include "engine/screen.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class About : public eng::Screen {
public:
    About(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Promotions& promotions);

    // Opens the panel (freeing one still open first).
    void display();

    bool isOpen() const { return open_; }

    // Runs once the panel has slid away and been freed: the app closes the
    // modal window here, which lifts the modal lock.
    std::function<void()> onClosed;

private:
    void onFree() override;
    void listen(const eng::Ref<eng::DisplayObject>& control, const char* id);
    void act(const std::string& id);
    void close();

    GameConfig& gameconfig_;
    UiKit& kit_;
    KeySound& keysound_;
    Promotions& promotions_;
    eng::Ref<eng::Group> panel_;
    eng::Ref<eng::RectObject> backdrop_;
    bool open_ = false;
    bool closing_ = false;
};

}  // namespace game
