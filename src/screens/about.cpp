#include "screens/about.h"

namespace game {

using namespace eng;

namespace {

constexpr const char* kLikeOffline = "Internet connectivity is required to go to App's FaceBook Page";
constexpr const char* kWebsiteOffline = "Internet connectivity is required to go to App's Website";
constexpr const char* kOtherAppsOffline = "Internet connectivity is required to see Quillory' Apps";
constexpr const char* kRateOffline = "Internet connectivity is required to Rate and Review App";
constexpr const char* kTwitterOffline = "Internet connectivity is required to go to App's Twitter Page";

// The panel is 300 wide within a white edge 3 wide: the widest a line of it
// may be, with 5 units to spare at either end.
constexpr float kLineWidth = 300 - 3 - 2 * 5;

}  // namespace

About::About(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Promotions& promotions)
    : Screen(rt, "about"), gameconfig_(gameconfig), kit_(kit), keysound_(keysound), promotions_(promotions) {
    panel_ = root()->newGroup();
}

void About::onFree() {
    panel_ = root()->newGroup();
    backdrop_.reset();
    open_ = false;
    closing_ = false;
}

void About::display() {
    free();
    const AppConfig& cfg = gameconfig_.getAppConfig();
    open_ = true;
    const auto fonts = gameconfig_.getfont();
    const Paint white = Paint::solid({1, 1, 1, 1});

    backdrop_ = panel_->newRect(160, 240, 800, 800);
    backdrop_->fill = Paint::solid({0, 0, 0, 1});
    backdrop_->alpha = 0.01f;
    backdrop_->isBackdrop = true;  // the shade darkens the whole window

    auto panel = panel_->newRect(160, 240, 300, 400);
    panel->fill = Paint::solid({0.58f, 0.58f, 0.58f, 1});
    panel->strokeWidth = 3;
    panel->setStrokeColor(1, 1, 1);
    panel->alpha = 0.95f;

    auto raised = [&](const std::string& text, float x, float y, const std::string& font, float size) {
        auto t = panel_->newEmbossedText(text, x, y, font, size);
        t->fill = white;
        return t;
    };
    auto rule = [&](float y) { panel_->newLine(15, y, 305, y)->strokeColor = {1, 1, 1, 1}; };

    // A line that would run past the panel's sides at its size takes a
    // smaller one: the settings' names and addresses are the publisher's,
    // and the link to the other apps is long at any of them.
    auto fitted = [&](const std::string& text, float x, float y, const std::string& font, float size) {
        auto t = raised(text, x, y, font, size);
        t->shrinkToWidth(kLineWidth);
        return t;
    };
    fitted(cfg.title + " v" + cfg.appversion, 160, 50, fonts[1], 14);
    fitted(cfg.company, 160, 73, fonts[1], 12);
    raised("Exercise your brain!", 160, 97, fonts[1], 10);
    rule(115);
    listen(fitted("Dev Page : " + cfg.url, 160, 130, fonts[0], 16), "website");
    // The support address is shown only; mail is not sent from the game.
    fitted("Support : " + cfg.email, 160, 160, fonts[0], 16);
    if (cfg.showotherapp)
        listen(fitted("[Check out other challenging Puzzles Apps by Quillory]", 160, 200, fonts[2], 18), "otherapp");
    if (cfg.showratelink) listen(fitted("[Review and rate " + cfg.title + "]", 160, 230, fonts[2], 18), "rate");
    rule(390);
    // Size 13, and 2 units right of x 30: inside the panel's left edge, and
    // clear of the like button.
    listen(raised("Like us.", 32, 420, fonts[2], 13), "fb");
    listen(panel_->newImage("fb.png", 30, 30, 70, 415), "fb");
    listen(panel_->newImage("twit.png", 30, 30, 130, 415), "twit");
    // The maker's logo leads to the maker's web site, as the Dev Page line does.
    listen(panel_->newImage("quillory2.png", 50, 30, 250, 415), "website");
    auto exit = panel_->newImage("exit.png", 25, 27, 300, 50);
    exit->setFillColor(0.81f, 0.7f, 0.12f);
    listen(exit, "mainmenu");

    tweens_.add(rt_.tweens().to(backdrop_, TweenTo{.alpha = 0.8f}, 500));
    kit_.popdown(tweens_, panel_);

    if (promotions_.showInEndlevelChoose()) {
        auto card = promotions_.parseObj(panel_, 160, 320, [this](const Ref<DisplayObject>& part,
                                                                std::function<void()> exec) {
            kit_.makeButton(part, 1.4f, [this, exec = std::move(exec)] {
                keysound_.select();
                if (!closing_ && open_ && exec) exec();
            });
        });
        if (card) kit_.popdot(tweens_, card);
    }
}

void About::listen(const Ref<DisplayObject>& control, const char* id) {
    kit_.makeButton(control, 1.4f, [this, action = std::string(id)] {
        keysound_.select();
        act(action);
    });
}

void About::act(const std::string& id) {
    // On its way out the panel takes no more taps.
    if (closing_ || !open_) return;
    const AppConfig& cfg = gameconfig_.getAppConfig();
    if (id == "mainmenu") {
        close();
    } else if (id == "fb") {
        gameconfig_.openOnline(cfg.fbpage, kLikeOffline);
    } else if (id == "website") {
        gameconfig_.openOnline(cfg.url, kWebsiteOffline);
    } else if (id == "otherapp") {
        gameconfig_.openOnline(cfg.otherappurl, kOtherAppsOffline);
    } else if (id == "rate") {
        gameconfig_.rateApp(kRateOffline);
    } else if (id == "twit") {
        gameconfig_.openOnline(cfg.tpage, kTwitterOffline);
    }
}

void About::close() {
    closing_ = true;
    backdrop_->isVisible = false;
    tweens_.add(rt_.tweens().to(panel_, TweenTo{.y = -600.0f}, 200, [this] {
        free();
        if (onClosed) onClosed();
    }));
}

}  // namespace game
