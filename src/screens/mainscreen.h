// mainscreen: the game's home. The logo the splash built, the big play
// button that leads to the mode selection, the speaker switch, the like
// button and the other-apps link (both need the network), the about and
// how-to-play links and the quit icon. The logo group belongs to this screen
// for the whole run and survives every free.
#pragma once

#include <functional>

#include "effects/particles.h"
#include "engine/screen.h"
#include "ads/xad.h"
#include "promotions/promotions.h"
#include "screens/logo.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class MainScreen : public eng::Screen {
public:
    MainScreen(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Particles& particles,
               Promotions& promotions);
    // The ad front, which gets an ad ready when this opens.
    void setAds(Xad* ads) { ads_ = ads; }

    const eng::Ref<eng::Group>& getLogoGroup() const { return logo_.group(); }
    // The logo the splash fills and this screen holds for the whole run.
    Logo& logo() { return logo_; }

    void show();
    bool onKey(const eng::KeyEvent& k) override;
    // Leaves the logo as the play button's way out leaves it (blown up,
    // faded, scattered, its sway paused), at once: for a level started
    // straight from this screen.
    void putAway();

    // Set by the app.
    std::function<void()> onPlay;       // after the screen has slid away: the mode selection
    std::function<void()> onAbout;      // the about panel over the screen
    std::function<void()> onHowto;      // the how-to-play guide over the screen
    std::function<void()> onExit;       // the quit confirmation over the screen
    std::function<void()> onExitClose;  // closes the quit confirmation

private:
    // What a control of the screen does.
    enum class Control { Play, Speaker, About, Howto, MoreGames, Like, Exit };

    // Fresh groups for the controls and the like button; the logo stays.
    void onFree() override;
    void act(Control control);
    void leave();
    void scatterLogo(double ms);
    void listen(const eng::Ref<eng::DisplayObject>& object, Control control);
    void showSpeaker();
    void showPromotion();

    GameConfig& gameconfig_;
    UiKit& kit_;
    KeySound& keysound_;
    Particles& particles_;
    Promotions& promotions_;
    Logo logo_;
    eng::Ref<eng::Group> screen_, like_;
    eng::Ref<eng::ImageObject> play_, speakOn_, speakOff_;
    bool playTaken_ = false;  // the play button fires once a visit
    Xad* ads_ = nullptr;
};

}  // namespace game
