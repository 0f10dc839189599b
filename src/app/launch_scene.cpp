/*
 * Builds a scene of sample display objects in one group under the screen's root, with a turning
 * wheel and three buttons. show() frees what an earlier show() left before it builds, so it can be
 * called again without stacking scenes. The wheel turns by a tween whose end calls spin() again,
 * until free() stops it. The tap count is a plain member that free() leaves alone, so it carries
 * on over a new show().
 */
#include "app/launch_scene.h"

#include <string>

namespace app {

using namespace eng;

void LaunchScene::show() {
    free();
    layer_ = root()->newGroup();

    auto title = layer_->newEmbossedText("Fizzlum Quirk", 160, 42, "Rockwell", 34);
    title->fill = Paint::solid({1, 0.85f, 0.2f, 1});

    wheel_ = layer_->newGroup();
    wheel_->x = 160;
    wheel_->y = 165;
    auto square = wheel_->newRect(0, 0, 52, 52);
    square->rotation = 45;
    square->setFillColor(0.95f, 0.3f, 0.35f);
    auto ring = wheel_->newCircle(0, 0, 22);
    ring->setFillColor(1, 1, 1, 0.6f);
    ring->strokeWidth = 3;
    ring->setStrokeColor(0.2f, 0.3f, 0.8f);
    const char* balloons[] = {"candya.png", "candyb.png", "candyc.png", "candyd.png", "candye.png", "candyf.png"};
    for (int i = 0; i < 6; ++i) {
        auto b = wheel_->newImage(balloons[i], 32, 32);
        // Places are relative to the wheel's centre, so turning the group carries the balloons
        // round. For i = 1 the angle is 60 degrees, giving x = 31 and y about 53.7.
        double a = i * 60.0 * M_PI / 180.0;
        b->x = static_cast<float>(62 * std::cos(a));
        b->y = static_cast<float>(62 * std::sin(a));
    }
    spin();

    auto panel = layer_->newRect(90, 275, 120, 56, 10);
    panel->fill = Paint::linear({0.3f, 0.8f, 1, 1}, {0.1f, 0.3f, 0.7f, 1}, GradientDirection::Down);
    panel->strokeWidth = 2;
    panel->setStrokeColor(1, 1, 1);
    layer_->newText("gradient", 90, 275, "Gill Sans MT Condensed", 16);

    auto line = layer_->newLine(180, 252, 300, 300, 3);
    // The third point bends the line: it runs from (180, 252) to (300, 300), then back to (240,
    // 300).
    line->append(240, 300);
    line->strokeColor = {1, 0.9f, 0.3f, 1};

    auto words = layer_->newBoxText(
        "Swap two balloons to line up three of a colour. Runs of four and five leave special balloons behind.",
        160, 350, 280, 0, "Architects Daughter", 15);
    words->style.align = TextAlign::Center;
    words->fill = Paint::solid({0.1f, 0.15f, 0.35f, 1});

    auto button = layer_->newGroup();
    button->x = 160;
    button->y = 420;
    auto face = button->newRect(0, 0, 150, 40, 12);
    face->setFillColor(0.2f, 0.7f, 0.3f);
    face->strokeWidth = 2;
    face->setStrokeColor(1, 1, 1);
    counter_ = button->newText("Tap me", 0, 0, "Architects Daughter", 20);
    // Held weakly, so the handler doesn't keep the text alive once the scene is freed. If the text
    // is gone, a tap is not counted either, since the count goes up inside the check.
    std::weak_ptr<TextObject> weakCounter = counter_;
    gameconfig_.makeButton(button, 1.2f, [this, weakCounter] {
        if (auto c = weakCounter.lock()) c->setText("Taps: " + std::to_string(++taps_));
    });

    auto play = layer_->newGroup();
    play->x = 240;
    play->y = 275;
    play->newImage("playbtn.png", 60, 60);
    // onPlay is looked up at the tap, so it may be set after show(); while it is empty the button
    // does nothing.
    gameconfig_.makeButton(play, 1.2f, [this] {
        if (onPlay) onPlay();
    });

    // The like button, as the main screen will have it: the maker's social
    // page, when the network can be reached.
    auto like = layer_->newGroup();
    like->x = 276;
    like->y = 420;
    like->newImage("fblike.png", 44, 44);
    gameconfig_.makeButton(like, 1.2f, [this] {
        gameconfig_.openOnline(gameconfig_.getAppConfig().fbpage,
                               "Internet connectivity is required to go to App's FaceBook Page");
    });

    layer_->newText("engine test scene", 160, 466, "Gill Sans MT Condensed", 12)->fill =
        Paint::solid({0.2f, 0.2f, 0.3f, 1});
}

void LaunchScene::spin() {
    // Back to 0 first: the tween ends at 360, and a second turn from there to 360 would not move.
    wheel_->rotation = 0;
    tweens_.add(rt_.tweens().to(wheel_, TweenTo{.rotation = 360.0f}, 6000, [this] { spin(); }));
}

void LaunchScene::free() {
    // Comes before the references are dropped, because spin() uses wheel_ without a check and must
    // not be called once it is reset. On the first show() layer_ is still null here.
    stopAll();
    gameconfig_.groupClean(layer_);
    clearRoot();
    layer_.reset();
    wheel_.reset();
    counter_.reset();
}

}  // namespace app
