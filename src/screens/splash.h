// The splash: eight seconds from launch to the main screen. A credit line
// and a tagline, the backdrop fading in, then the logo built out of letter
// tiles and balloons in the main screen's logo group, thrown in, shuffled and
// settled; at the hand-over the stored switches are loaded, the music starts
// and the app shows the main screen. The splash sits with the screens, above
// the shell and the effects it uses.
#pragma once

#include <functional>
#include <memory>

#include "effects/effects.h"
#include "engine/screen.h"
#include "screens/logo.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class Splash : public eng::Screen {
public:
    // `base`: the layer under everything for the whole run (the preloaded
    // board images and the backdrop go there); `logo`: the main screen's
    // logo, which the splash fills.
    Splash(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Effects& effects, eng::Ref<eng::Group> base,
           Logo& logo);

    void show();

    // The hand-over's last step: the app shows the main screen.
    std::function<void()> onDone;

private:
    void onFree() override { textLayer_.reset(); }
    void preloadBoardImages();
    void showCredits();
    void crossFade();
    void buildLogo();
    void shuffle();
    void settle(const eng::Ref<eng::DisplayObject>& member, int step);
    void handOver();

    GameConfig& gameconfig_;
    UiKit& kit_;
    KeySound& keysound_;
    Effects& effects_;
    eng::Ref<eng::Group> base_;
    Logo& logo_;
    eng::Ref<eng::Group> textLayer_;  // the credit line and the tagline
    std::weak_ptr<eng::ImageObject> backdrop_;
};

}  // namespace game
