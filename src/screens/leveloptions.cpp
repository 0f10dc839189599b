/*
 * Pauses a running level and lays a menu over it, with ways out on the left, sound switches on the
 * right and links on top. show() pauses the level and builds the menu, and taps on its own
 * controls go through act(). From there closeMenu() slides the menu off and resumes the level,
 * while leaveLevel() slides the level's layers off too and then runs the chosen action. Both set
 * leaving_, which blocks further taps until free() clears it.
 */
#include "screens/leveloptions.h"

#include "engine/tween_sequence.h"

namespace game {

using namespace eng;

namespace {

constexpr const char* kOtherAppsOffline = "Internet connectivity is required to see Quillory' Apps";
constexpr const char* kLikeOffline = "Internet connectivity is required to Like Quillory' FB Page";
constexpr const char* kRateOffline = "Internet connectivity is required to Rate and Review App";

// The rows of both columns, from the centre of the content area.
constexpr float kRow1 = -160 + 75, kRow2 = -160 + 130, kRow3 = -160 + 185, kRow4 = -160 + 240;

// These values index switchOn_ and switchOff_, so their order must match the three arrays in
// build(): Banner is 2, the third row.
enum SwitchRow { Sound, Music, Banner };

// The panel is 300 wide: the widest a centred line may be, 5 units short of
// either side.
constexpr float kLineWidth = 300 - 1 - 2 * 5;
// The boxed labels of the right column: from x 35 to 145.
constexpr float kSwitchLabelWidth = 110, kSwitchLabelX = 35 + kSwitchLabelWidth / 2;

}  // namespace

LevelOptions::LevelOptions(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Promotions& promotions)
    : Screen(rt, "leveloptions"), gameconfig_(gameconfig), kit_(kit), keysound_(keysound), promotions_(promotions) {
    menu_ = root()->newGroup();
}

// level_ and optionsButton_ are deliberately left alone: show() sets both before it calls free(),
// and closeMenu() still needs them after it.
void LevelOptions::onFree() {
    menu_ = root()->newGroup();
    shade_.reset();
    for (int i = 0; i < 3; ++i) {
        switchOn_[i].reset();
        switchOff_[i].reset();
    }
    open_ = false;
    leaving_ = false;
}

void LevelOptions::show(LevelControl& level, const Ref<Group>& optionsButton) {
    level_ = &level;
    level.pause();
    optionsButton_ = optionsButton;
    if (optionsButton_) optionsButton_->alpha = 0.5f;

    free();
    build();
    open_ = true;

    if (promotions_.showInEndlevelChoose()) {
        auto card = promotions_.parseObj(menu_, 0, 150, [this](const Ref<DisplayObject>& part,
                                                             std::function<void()> exec) {
            kit_.makeButton(part, 1.2f, [this, exec = std::move(exec)] {
                // The card's buttons do not pass through act(), so they need their own check that
                // the menu is not already leaving.
                if (!leaving_ && exec) exec();
            });
        });
        if (card) kit_.popdot(tweens_, card);
    }

    tweens_.add(rt_.tweens().to(shade_, TweenTo{.alpha = 0.8f}, 500));
    kit_.popdown(tweens_, menu_);
}

void LevelOptions::build() {
    const AppConfig& cfg = gameconfig_.getAppConfig();
    const auto fonts = gameconfig_.getfont();
    // The group's origin is moved to the middle of the content area, so positions below count from
    // there: the first row, at -85, stands at y 155 on the screen.
    menu_->x = 160;
    menu_->y = 240;

    // Added first so that it lies beneath the panel and controls. It starts almost clear at 0.01,
    // and show() fades it up to 0.8 over half a second.
    shade_ = menu_->newRect(0, 0, 800, 800);
    shade_->fill = Paint::solid({0, 0, 0, 1});
    shade_->alpha = 0.01f;
    shade_->isBackdrop = true;  // the shade darkens the whole window

    auto panel = menu_->newRect(0, 0, 300, 400);
    panel->fill = Paint::solid({0.58f, 0.58f, 0.58f, 1});
    panel->alpha = 0.8f;
    panel->strokeWidth = 1;
    panel->setStrokeColor(1, 1, 1);

    auto raised = [&](const std::string& text, float x, float y, const std::string& font, float size) {
        auto t = menu_->newEmbossedText(text, x, y, font, size);
        t->fill = Paint::solid({1, 1, 1, 1});
        return t;
    };
    auto boxed = [&](const std::string& text, float x, float y, float w, float size) {
        auto t = menu_->newBoxText(text, x, y, w, 40, fonts[1], size);
        t->fill = Paint::solid({1, 1, 1, 1});
        t->embossed = true;
        return t;
    };
    raised(cfg.title + " v" + cfg.appversion, 0, -185, fonts[1], 14);
    menu_->newLine(-140, -175, 140, -175)->strokeColor = {1, 1, 1, 1};

    auto close = menu_->newImage("exit.png", 25, 25, 140, -190);
    close->setFillColor(0.81f, 0.7f, 0.12f);
    listen(close, Control::Resume);

    // The two links take a smaller size when they would run past the
    // panel's sides at 17.
    auto link = [&](const std::string& text, float y) {
        auto t = raised(text, 0, y, fonts[2], 17);
        t->shrinkToWidth(kLineWidth);
        return t;
    };
    // Each link has a fixed height, so turning one off in the configuration leaves its place empty
    // and does not move the other.
    if (cfg.showotherapp)
        listen(link("* Check out other challenging Puzzles Apps by Quillory *", -155), Control::OtherApp);
    if (cfg.showratelink) listen(link("* Review and rate " + cfg.title + " *", -135), Control::Rate);

    struct Button {
        const char* file;
        const char* label;
        float row;
        Control what;
    };
    for (const Button& b : {Button{"btnhome.png", "Home Screen", kRow1, Control::Home},
                            Button{"btnlevel.png", "Level Screen", kRow2, Control::Level},
                            Button{"btnrestart.png", "Restart level", kRow3, Control::Restart}}) {
        // Only the icon takes the touch; the label beside it is plain text.
        listen(menu_->newImage(b.file, 35, 35, -130, b.row), b.what);
        raised(b.label, -60, b.row, fonts[1], 12);
    }
    listen(menu_->newImage("fb.png", 35, 35, -130, kRow4), Control::Fb);
    boxed("\"Like\" to get Quillory App News.", -45, kRow4, 120, 12);

    const Control switches[] = {Control::Speaker, Control::Ambience, Control::Banner};
    const float rows[] = {kRow1, kRow2, kRow3};
    const Switch states[] = {cfg.soundstate, cfg.musicstate, cfg.bannerstate};
    for (int i = 0; i < 3; ++i) {
        // The on and off images share one spot and one action, and showSwitch() leaves just one of
        // them visible. Whichever is tapped therefore flips the same setting, and the pair is then
        // redrawn from the result.
        switchOn_[i] = menu_->newImage("speakon.png", 35, 35, 15, rows[i]);
        switchOff_[i] = menu_->newImage("speakoff.png", 35, 35, 15, rows[i]);
        listen(switchOn_[i], switches[i]);
        listen(switchOff_[i], switches[i]);
        showSwitch(i, states[i]);
    }
    raised("All Sound on/off", 95, kRow1, fonts[1], 12);
    // Their boxes start where a 120-wide box about x 95 would, at 35, and
    // end 5 short of the panel's right edge.
    boxed("Music on/off while playing", kSwitchLabelX, kRow2, kSwitchLabelWidth, 12);
    boxed("Voice over banners on/off", kSwitchLabelX, kRow3, kSwitchLabelWidth, 12);
}

void LevelOptions::showSwitch(int which, const Switch& state) {
    switchOn_[which]->isVisible = state.isOn();
    switchOff_[which]->isVisible = !state.isOn();
}

void LevelOptions::listen(const Ref<DisplayObject>& control, Control what) {
    kit_.makeButton(control, 1.2f, [this, what] { act(what); });
}

void LevelOptions::act(Control what) {
    // Once the menu is on its way out, a second tap must not send it again.
    if (leaving_ || !level_) return;
    AppConfig& cfg = gameconfig_.getAppConfig();
    LevelControl& level = *level_;
    switch (what) {
    case Control::Resume:
        keysound_.select();
        closeMenu(nullptr);
        break;
    case Control::Home:
        keysound_.select();
        // The reference is bound to the level object itself, not to a local of act(), so it
        // outlives this call. The level must still exist when the action runs, about 800 ms later.
        leaveLevel([this, &level] {
            level.leave();
            if (onHome) onHome();
        });
        break;
    case Control::Level:
        keysound_.select();
        leaveLevel([this, &level] {
            level.leave();
            if (onModes) onModes();
        });
        break;
    case Control::Restart: {
        keysound_.select();
        // Mode and number are copied now, so the delayed action does not have to ask the level
        // again. Unlike Home and Level, this way out does not call level.leave().
        const LevelIdentity which = level.identity();
        const std::string mode = which.mode;
        const int levelid = which.number;
        leaveLevel([this, mode, levelid] {
            if (onRestart) onRestart(mode, levelid);
        });
        break;
    }
    case Control::Speaker:
        // The switch is drawn from the state that mute() returns, so no second copy of the setting
        // is kept here.
        showSwitch(Sound, keysound_.mute());
        break;
    case Control::Ambience:
        showSwitch(Music, keysound_.muteMusic());
        break;
    case Control::Banner:
        showSwitch(Banner, keysound_.bannermute());
        break;
    case Control::OtherApp:
        gameconfig_.openOnline(cfg.otherappurl, kOtherAppsOffline);
        break;
    case Control::Fb:
        gameconfig_.openOnline(cfg.fbpage, kLikeOffline);
        break;
    case Control::Rate:
        gameconfig_.rateApp(kRateOffline);
        break;
    }
}

// Returns to the paused level. The order at the end matters: the menu is freed, the button regains
// full strength, the level resumes, and only then do the optional action and onClosed run.
void LevelOptions::closeMenu(Action action) {
    leaving_ = true;
    // The shade belongs to the menu group and would travel with it, so it is hidden before the
    // slide starts.
    shade_->isVisible = false;
    tweens_.add(rt_.tweens().to(menu_, TweenTo{.y = -500.0f}, 300, [this, action] {
        // free() ends this tween: keep what it carries first.
        Action then = action;
        free();
        if (optionsButton_) optionsButton_->alpha = 1;
        optionsButton_.reset();
        // A level that ended under the menu stays lost or won.
        level_->resume();
        if (then) then();
        if (onClosed) onClosed();
    }));
}

// Shared by Home, Level and Restart. The level is not resumed, the options button is let go
// without being brightened, and onClosed does not run: the action alone tells the app where to go.
void LevelOptions::leaveLevel(Action action) {
    leaving_ = true;
    shade_->isVisible = false;
    // Up and away, then the menu and the level's layers to the left side
    // by side; the action once they are gone.
    TweenSequence(tweens_)
        .to(menu_, TweenTo{.y = -500.0f}, 300)
        .then([this, action] {
            tweens_.add(rt_.tweens().to(menu_, TweenTo{.x = -500.0f}, 300));
            // The level's layers wait until the menu has gone up, so the paused level stays in
            // place for the first 300 ms.
            for (const auto& g : level_->views().all) tweens_.add(rt_.tweens().to(g, TweenTo{.x = -500.0f}, 300));
            // The timer starts together with the 300 ms slides, so its 500 ms leave 200 to spare
            // before the menu is freed and the action may replace the level. Shortening it below
            // 300 would cut the slides off.
            timers_.add(rt_.timers().after(500, [this, action] {
                Action then = action;
                free();
                optionsButton_.reset();
                if (then) then();
            }));
        })
        .start();
}

}  // namespace game
