// howto: the how-to-play guide, fourteen picture pages in a black panel that
// drops in over the main screen. "Next" and "Previous" leaf through them, the
// close icon slides the panel back up. The snowfall of the menus stops while
// the guide is open and starts again when it has gone; the modal lock keeps
// the main screen's controls still meanwhile.
#pragma once

#include <functional>

#include "effects/particles.h"
#include "engine/screen.h"
#include "shell/gameconfig.h"
#include "shell/uikit.h"
#include "sound/keysound.h"

namespace game {

class HowTo : public eng::Screen {
public:
    static constexpr int kPages = 14;

    HowTo(eng::Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Particles& particles);

    // Opens the guide on page 1, dropping the panel in from above.
    void show();
    // Slides the panel away; at its end the guide is freed, the snow falls
    // again and onClosed runs.
    void close();

    int page() const { return page_; }
    // The panel group, centred on the content area.
    const eng::Ref<eng::Group>& panel() const { return panel_; }

    // Set by the app: the guide has gone.
    std::function<void()> onClosed;

private:
    // A fresh, empty panel in place of the one gone.
    void onFree() override;
    void showPage(int n);
    void listen(const eng::Ref<eng::DisplayObject>& control, const char* id);
    void act(const std::string& id);

    GameConfig& gameconfig_;
    UiKit& kit_;
    KeySound& keysound_;
    Particles& particles_;
    eng::Ref<eng::Group> panel_;
    eng::Ref<eng::TextObject> header_, next_, previous_;
    eng::Ref<eng::ImageObject> picture_;
    int page_ = 1;
    bool closing_ = false;  // on its way out: nothing acts any more
};

}  // namespace game
