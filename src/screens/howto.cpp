/*
 * Leafs through numbered page images in one panel that is rebuilt on each show(). Taps reach act()
 * by id, which either has showPage() swap the picture and refresh the header and links, or has
 * close() slide the panel off. The panel is freed at the end of that slide, which also clears
 * closing_ for the next opening.
 */
#include "screens/howto.h"

#include <string>

#include "engine/tween_sequence.h"

namespace game {

using namespace eng;

HowTo::HowTo(Runtime& rt, GameConfig& gameconfig, UiKit& kit, KeySound& keysound, Particles& particles)
    : Screen(rt, "howto"), gameconfig_(gameconfig), kit_(kit), keysound_(keysound), particles_(particles) {
    panel_ = root()->newGroup();
}

void HowTo::onFree() {
    panel_ = root()->newGroup();
    // Besides dropping the old object, the empty header_ is what tells close() that no guide is
    // open.
    header_.reset();
    next_.reset();
    previous_.reset();
    picture_.reset();
    closing_ = false;
}

void HowTo::listen(const Ref<DisplayObject>& control, const char* id) {
    kit_.makeButton(control, 1.2f, [this, id = std::string(id)] {
        keysound_.select();
        act(id);
    });
}

void HowTo::show() {
    free();
    page_ = 1;
    particles_.stopsnow();
    const auto fonts = gameconfig_.getfont();

    panel_->x = 160;
    panel_->y = 240;
    panel_->newRect(0, 0, 300, 460)->fill = Paint::solid({0, 0, 0, 1});
    auto white = [&](const std::string& text, float x, float y, float size) {
        auto t = panel_->newText(text, x, y, fonts[1], size);
        t->fill = Paint::solid({1, 1, 1, 1});
        return t;
    };
    header_ = white("", -10, -210, 16);
    next_ = white("Next", 100, 215, 20);
    previous_ = white("Previous", -90, 215, 20);
    auto exit = panel_->newImage("exit.png", 25, 27, 140, -215);
    exit->setFillColor(0.81f, 0.7f, 0.12f);
    listen(next_, "next");
    listen(previous_, "back");
    listen(exit, "mainmenu");

    showPage(1);

    // Dropped in from above: past its place, back above it, then home.
    panel_->y = -400;
    TweenSequence(tweens_)
        .to(panel_, TweenTo{.y = 270.0f}, 300)
        .to(panel_, TweenTo{.y = 210.0f}, 100)
        .to(panel_, TweenTo{.y = 240.0f}, 150)
        .start();
}

void HowTo::showPage(int n) {
    page_ = n;
    header_->setText("How to Play - Page " + std::to_string(n) + " of " + std::to_string(kPages));
    if (picture_) picture_->removeSelf();
    // Added after the header and links, but it spans y -200 to 200 in the panel, clear of the
    // header at -210 and the links at 215.
    picture_ = panel_->newImage("inspage" + std::to_string(n) + ".jpg", 300, 400, 0, 0);
    next_->isVisible = n < kPages;
    previous_->isVisible = n >= 2;
}

void HowTo::act(const std::string& id) {
    if (closing_) return;
    if (id == "next") {
        if (page_ + 1 <= kPages) showPage(page_ + 1);
    } else if (id == "back") {
        if (page_ > 1) showPage(page_ - 1);
    } else if (id == "mainmenu") {
        close();
    }
}

void HowTo::close() {
    // A second close during the slide, or one with nothing open, does nothing, so onClosed runs at
    // most once per opening.
    if (closing_ || !header_) return;
    closing_ = true;
    // Closing during the drop-in must stop that sequence, or both would move the panel's y at
    // once.
    tweens_.cancelAll();
    tweens_.add(rt_.tweens().to(panel_, TweenTo{.y = -400.0f}, 200, [this] {
        free();
        particles_.letitsnow();
        if (onClosed) onClosed();
    }));
}

}  // namespace game
