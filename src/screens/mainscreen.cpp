/*
 * Builds the home screen on each visit and turns touches and the back and menu keys into callbacks
 * to the app. show() frees what the last visit left, puts new controls into two fresh groups and
 * fades them in, while the logo group stays and is only brought back to size and place. Touches on
 * the controls pass through listen() to act(), which plays a sound, opens a link, calls the app or
 * starts leave(). The scattered flag of the logo links one visit to the next: the way out sets it,
 * and show() reads it to send the members home.
 */
#include "screens/mainscreen.h"

namespace game {

using namespace eng;

namespace {

constexpr const char* kMoreGamesOffline = "Internet connectivity is required to see other Games";
constexpr const char* kLikeOffline = "Internet connectivity is required to go to App's FaceBook Page";

// The generator's random(n) gives a whole 1..n, so the result runs from `from` to `to` in
// hundredths, both ends included: unit(r, 5, 9) is 4 plus 1..5, that is 0.05 to 0.09.
float unit(Random& r, int from, int to) { return static_cast<float>(from - 1 + r.random(to - from + 1)) / 100.0f; }

}  // namespace

// The logo's group is the first made under the root, before those of the controls. It is marked to
// outlast free(), as its members are built once by the splash and not by show().
MainScreen::MainScreen(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Particles& particles,
                       Promotions& promotions)
    : Screen(rt, "mainscreen"),
      gameconfig_(gameconfig),
      kit_(kit),
      keysound_(keysound),
      particles_(particles),
      promotions_(promotions),
      logo_(root()->newGroup()) {
    screen_ = root()->newGroup();
    like_ = root()->newGroup();
    keepThroughFree(logo_.group());
}

// The old groups go with a free, so new ones must stand ready before show() fills them. Dropping
// play_ lets showPromotion() tell that there is no button to move, and clearing playTaken_ arms
// the next visit's button.
void MainScreen::onFree() {
    screen_ = root()->newGroup();
    like_ = root()->newGroup();
    play_.reset();
    playTaken_ = false;
    speakOn_.reset();
    speakOff_.reset();
}

// While a window lies over the screen (modaled), its controls swallow every
// touch and do nothing.
void MainScreen::listen(const Ref<DisplayObject>& object, Control control) {
    // The guard reads the setting whenever it is asked, so a window opened after the button was
    // built still counts.
    kit_.makeButton(
        object, 1.4f,
        [this, control] {
            keysound_.select();
            act(control);
        },
        [this] { return !gameconfig_.getAppConfig().modaled; });
}

void MainScreen::show() {
    if (ads_) ads_->Prepare();
    free();
    AppConfig& cfg = gameconfig_.getAppConfig();
    gameconfig_.setEnv(gameconfig_.operatingSystem());
    particles_.letitsnow();
    Random& rnd = rt_.random();
    const auto fonts = gameconfig_.getfont();

    play_ = screen_->newImage("playbtn.png", 90, 90, 160, 320);
    play_->xScale = play_->yScale = 0.01f;
    listen(play_, Control::Play);

    // Every visit fetches the promotion anew, unless a fetch still runs;
    // 5 s later the card shows, if there is one, and then the notice of a
    // newer version.
    promotions_.fetchIfIdle();
    timers_.add(rt_.timers().start(5000, [this](const TimerEvent&) { showPromotion(); }));
    keysound_.ambienceOn();

    const LayoutAdjust& adj = gameconfig_.getAdj();
    like_->x = 280 + adj.dot_x;
    like_->y = 32;
    like_->newImage("fb.png", 27, 27, 0, -10);
    // Just below the thumb: higher up, the lettering runs into its foot.
    auto likeText = like_->newText("Like us!", 1, 7, fonts[1], 10);
    likeText->fill = Paint::solid({1, 1, 1, 1});
    listen(like_, Control::Like);

    const Ref<Group>& logo = logo_.group();
    // Undoes the fivefold size and the near-invisible alpha that leave() or putAway() gave the
    // group.
    logo->xScale = logo->yScale = 1;
    logo->alpha = 1;
    // Skipped when the splash has just settled the logo, since it clears the flag. Otherwise each
    // member glides home with a little play: a tile whose home is (27, 100) ends at x 27 and y 101
    // to 105, slightly tilted. A child without a record keeps its x and drops by the same 1 to 5.
    if (logo_.scattered) {
        kit_.danceresume();
        for (const auto& m : logo->children()) {
            const Logo::Member* home = logo_.find(*m);
            TweenTo to{.x = home ? home->homeX : m->x,
                       .y = static_cast<float>((home ? home->homeY : m->y) + rnd.random(5)),
                       .rotation = static_cast<float>(rnd.jitter(5))};
            tweens_.add(rt_.tweens().to(m, to, 500));
        }
    }

    auto panel = screen_->newRect(160, 428, 600, 100);
    panel->fill = Paint::solid({unit(rnd, 5, 9), unit(rnd, 5, 9), unit(rnd, 5, 9), 1});
    panel->alpha = 0.8f;
    panel->strokeWidth = 5;
    // random(2) - 1 is 0 or 1, so the border gets one of eight pure colours, black and white among
    // them.
    panel->setStrokeColor(static_cast<float>(rnd.random(2) - 1), static_cast<float>(rnd.random(2) - 1),
                          static_cast<float>(rnd.random(2) - 1));
    screen_->newImage("bar2.png", 700, 8, 160, 380);
    screen_->newImage("bar2.png", 700, 8, 160, 475)->rotation = 180;

    // What is gathered here starts nearly transparent and fades in together below. like_ goes in
    // as a group, so its thumb and lettering fade as one.
    std::vector<Ref<DisplayObject>> fading = {like_};
    auto raised = [&](const std::string& text, float x, float y, float size) {
        auto t = screen_->newEmbossedText(text, x, y, fonts[1], size);
        t->fill = Paint::solid({1, 1, 1, 1});
        return t;
    };
    if (cfg.showotherapp) {
        fading.push_back(screen_->newImage("candya1.png", 25, 25, 165, 450));
        // From the top left of a 150 by 150 box about (260, 505), at (185,
        // 430), but in a box 80 wide: at size 12 the line is 143 long, and
        // the screen ends 135 from there; it breaks into two of like length.
        auto more = screen_->newBoxText("More Apps by this developer", 185, 430, 80, 0, fonts[1], 12);
        more->anchorX = more->anchorY = 0;
        more->style.align = TextAlign::Left;
        more->fill = Paint::solid({1, 1, 1, 1});
        listen(more, Control::MoreGames);
        fading.push_back(more);
    }
    speakOn_ = screen_->newImage("speakon.png", 30, 30, 70 + adj.menu_x, 22);
    speakOff_ = screen_->newImage("speakoff.png", 30, 30, 70 + adj.menu_x, 22);
    // The hidden icon joins the fade too; otherwise it would still be see-through when the switch
    // first brings it up.
    for (const auto& s : {speakOn_, speakOff_}) {
        listen(s, Control::Speaker);
        fading.push_back(s);
    }
    // Needs both icons built, as it sets their visibility without a null check.
    showSpeaker();
    raised("Quillory Presents", 160, 50, 12);
    fading.push_back(screen_->newImage("candyb1.png", 25, 25, 35 + adj.menu_x, 450));
    auto about = raised("About", 80 + adj.menu_x, 455, 16);
    listen(about, Control::About);
    fading.push_back(about);
    auto quit = screen_->newImage("exit.png", 25, 27, 30 + adj.menu_x, 25);
    listen(quit, Control::Exit);
    fading.push_back(quit);
    fading.push_back(screen_->newImage("candyc1.png", 25, 25, 90, 410));
    auto howto = raised("How to Play", 160, 415, 16);
    listen(howto, Control::Howto);
    fading.push_back(howto);

    for (const auto& o : fading) {
        o->alpha = 0.01f;
        tweens_.add(rt_.tweens().to(o, TweenTo{.alpha = 1.0f}, 1000));
    }
    tweens_.add(rt_.tweens().to(panel, TweenTo{.alpha = 0.5f}, 1000));
    keysound_.levelintro();
    kit_.popdot(tweens_, play_);
}

// The card stands where the play button stood; the button moves aside
// while it is there and comes back when the card is closed.
void MainScreen::showPromotion() {
    if (promotions_.showInMainScreen()) {
        auto card = promotions_.parseObj(screen_, 100, 315, [this](const Ref<DisplayObject>& part,
                                                                 std::function<void()> exec) {
            // Settled while the card is built, so the handler needs only the flag and does not
            // hold on to the part.
            bool closes = part->props.str("id") == "closepromote";
            kit_.makeButton(
                part, 1.4f,
                [this, closes, exec = std::move(exec)] {
                    keysound_.select();
                    if (closes && play_) tweens_.add(rt_.tweens().to(play_, TweenTo{.x = 160.0f}, 500));
                    if (exec) exec();
                },
                [this] { return !gameconfig_.getAppConfig().modaled; });
        });
        // Without a card the button stays at 160; with one it moves from 160 to 260, and the
        // closing part sends it back.
        if (card) {
            kit_.popdot(tweens_, card);
            if (play_) tweens_.add(rt_.tweens().to(play_, TweenTo{.x = 260.0f}, 500));
        }
    }
    promotions_.versionUpdate();
}

// Only the one matching the switch shows; both answer a touch.
void MainScreen::showSpeaker() {
    bool on = gameconfig_.getAppConfig().soundstate.isOn();
    speakOn_->isVisible = on;
    speakOff_->isVisible = !on;
}

void MainScreen::act(Control control) {
    const AppConfig& cfg = gameconfig_.getAppConfig();
    switch (control) {
        case Control::Play:
            // The slide out takes 400 ms, during which the button can still be touched; a second
            // leave() would call onPlay twice.
            if (playTaken_) break;  // it cannot fire twice
            playTaken_ = true;
            leave();
            break;
        case Control::Speaker:
            keysound_.mute();
            // The icons follow the stored sound state, so they are set after the switch has been
            // worked, not before.
            showSpeaker();
            break;
        case Control::About:
            keysound_.plank();
            if (onAbout) onAbout();
            break;
        case Control::Howto:
            keysound_.plank();
            if (onHowto) onHowto();
            break;
        case Control::MoreGames:
            gameconfig_.openOnline(cfg.otherappurl, kMoreGamesOffline);
            break;
        case Control::Like:
            gameconfig_.openOnline(cfg.fbpage, kLikeOffline);
            break;
        case Control::Exit:
            if (onExit) onExit();
            break;
    }
}

// The screen slides away to the left while the logo blows up and fades and
// its members scatter above and below; the mode selection opens at the end.
void MainScreen::leave() {
    // The slide is the longest of the three moves: the logo's blow-up takes 100 ms and the scatter
    // 300, so both are over when free() runs at 400. The screen is freed before onPlay, so the app
    // opens the next one with this one's controls gone. like_ is a group of its own and does not
    // slide.
    tweens_.add(rt_.tweens().to(screen_, TweenTo{.x = -480.0f}, 400, [this] {
        free();
        if (onPlay) onPlay();
    }));
    tweens_.add(rt_.tweens().to(logo_.group(), TweenTo{.xScale = 5.0f, .yScale = 5.0f, .alpha = 0.01f}, 100));
    scatterLogo(300);
}

void MainScreen::scatterLogo(double ms) {
    logo_.scattered = true;
    kit_.dancepause();
    Random& rnd = rt_.random();
    int i = 0;
    for (const auto& m : logo_.group()->children()) {
        ++i;
        // The split goes by the present drawing order, not the order of building: the 14 rearmost
        // members go to y -80, the 15th and later to 400.
        float x = static_cast<float>(rnd.random(420)), y = i <= 14 ? -80.0f : 400.0f;
        float turn = static_cast<float>(rnd.random(360));
        // A time of 0 places the members at once without tweens, which putAway() relies on.
        if (ms > 0) {
            tweens_.add(rt_.tweens().to(m, TweenTo{.x = x, .y = y, .rotation = turn}, ms));
        } else {
            m->x = x, m->y = y, m->rotation = turn;
        }
    }
}

// Ends in the same logo state as leave(), but neither frees the screen nor calls onPlay.
void MainScreen::putAway() {
    logo_.group()->xScale = logo_.group()->yScale = 5;
    logo_.group()->alpha = 0.01f;
    scatterLogo(0);
}

// Acts on the release alone; the press and other keys return false. With no window open the key
// asks to quit, and with the quit box open it closes that. Under another window it does nothing
// here, yet still counts as handled.
bool MainScreen::onKey(const KeyEvent& k) {
    if (k.phase != KeyPhase::Up || (k.keyName != "back" && k.keyName != "menu")) return false;
    const AppConfig& cfg = gameconfig_.getAppConfig();
    if (!cfg.modaled) {
        if (onExit) onExit();
    } else if (cfg.modaledwindow == "exitbox") {
        if (onExitClose) onExitClose();
    }
    return true;
}

}  // namespace game
