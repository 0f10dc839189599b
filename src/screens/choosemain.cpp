// choosemain: the mode selection. The home button and five tilted mode
// buttons, each a plate, its label and description, a tinted frame and the
// mode's balloon, are thrown in from three times their size and land with a
// wobble under the falling snow. A control takes the touch when it begins and
// acts when it ends; the screen then slides away to the left and only once
// it is gone does the next screen come.
#include "screens/choosemain.h"

#include <array>

#include "shell/modes.h"

namespace game {

using namespace eng;

namespace {

// The plate, 150 by 35 about (55, 20), ends at x 130: a description
// starting at x 10 may run 118 units, to 2 short of its edge. It stands with
// its top at 23, clear of the label's y and p.
constexpr float kDescriptionTop = 23, kDescriptionWidth = 118;

constexpr float kSlideX = -480;
constexpr double kSlideMs = 400;
constexpr float kGrow = 1.2f;

Color randomColour(Random& r, float alpha = 1) {
    return {r.random(100) / 100.0f, r.random(100) / 100.0f, r.random(100) / 100.0f, alpha};
}

// A tilt of a few degrees either way.
float randomTilt(Random& r) { return static_cast<float>(r.jitter(10)); }

}  // namespace

ChooseMain::ChooseMain(Runtime& rt, GameConfig& gameconfig, KeySound& keysound, Particles& particles, Effects& effects,
                       Promotions& promotions)
    : Screen(rt, "choosemain"), gameconfig_(gameconfig), keysound_(keysound), particles_(particles), effects_(effects),
      promotions_(promotions), screen_(root()->newGroup()) {}

void ChooseMain::show() {
    free();
    keysOn_ = true;

    particles_.letitsnow();

    auto home = screen_->newImage("homebtn2.png", 43, 50, 30, 30);
    listen(home, [this] {
        if (onHome) onHome();
    });

    Random& rnd = rt_.random();
    const auto fonts = gameconfig_.getfont();
    // The modes' table, in its order.
    for (size_t k = 0; k < modeTable().size(); ++k) {
        const ModeRow& mode = modeTable()[k];
        auto button = screen_->newGroup();
        button->x = 100;
        button->y = static_cast<float>((k + 1) * 65 + 10);
        button->rotation = randomTilt(rnd);

        auto plate = button->newRect(55, 20, 150, 35);
        plate->fill = Paint::solid(randomColour(rnd, 0.5f));
        plate->strokeWidth = 1;
        plate->setStrokeColor(0.9f, 0.9f, 0.9f);

        auto label = button->newEmbossedText(mode.plate, 0, 0, fonts[0], 18);
        label->anchorX = label->anchorY = 0;
        label->fill = Paint::solid({1, 1, 1, 1});

        // Below the label's descenders, and no wider than the plate leaves
        // room for from its left edge.
        auto description = button->newEmbossedText(mode.caption, 10, kDescriptionTop, fonts[2], 13);
        description->anchorX = description->anchorY = 0;
        description->shrinkToWidth(kDescriptionWidth);
        description->fill = Paint::solid({0.9f, 0.9f, 0.9f, 1});

        auto frame = button->newImage("bigwhitebox.png", 160, 45, -22, -1);
        frame->anchorX = frame->anchorY = 0;
        frame->fill = Paint::solid(randomColour(rnd));

        auto balloon = button->newImage(mode.balloon, 40, 40, -55, -3);
        balloon->anchorX = balloon->anchorY = 0;

        Mode id = mode.mode;
        listen(button, [this, id] {
            if (onMode) onMode(id);
        });
    }

    // The promotion card joins the controls at full size and drops in
    // with them. A tap on it stays on this screen: the card goes behind
    // its close button and takes the player to the store.
    if (promotions_.showInEndlevelChoose()) {
        auto card = promotions_.parseObj(screen_, 160, 433, [this](const Ref<DisplayObject>& part,
                                                                 std::function<void()> exec) {
            bool body = part->props.str("id") == "promote";
            std::weak_ptr<DisplayObject> weak = part;
            listen(part, [weak, body, exec = std::move(exec)] {
                if (auto p = weak.lock(); p && body) p->toBack();
                if (exec) exec();
            }, false);
        });
        if (card) card->xScale = card->yScale = 1;
    }

    keysound_.laglag();
    // Every member starts at three times its size and lands with the
    // springy wobble, in this screen's tween list.
    effects_.droppov(screen_, tweens_);
}

// A plate comes to the front and grows while pressed; lifted on it, the
// click plays and it acts. A press that slides off, or a touch taken away
// from it, only shrinks it back.
void ChooseMain::listen(const Ref<DisplayObject>& control, Action action, bool leaves) {
    std::weak_ptr<DisplayObject> weak = control;
    Press press;
    press.look = [weak](bool pressed) {
        auto c = weak.lock();
        if (!c) return;
        if (pressed) c->toFront();
        c->xScale = c->yScale = pressed ? kGrow : 1;
    };
    press.fire = [this, leaves, action = std::move(action)] {
        keysound_.select();
        if (!leaves) {
            if (action) action();
        } else {
            leave(action);
        }
    };
    rt_.input().makePressable(control, std::move(press));
}

// A second way out taken during the slide starts a slide of its own, but the
// first one ends first and its free cancels the second.
void ChooseMain::leave(Action action) {
    tweens_.add(rt_.tweens().to(screen_, TweenTo{.x = kSlideX}, kSlideMs, [this, action] {
        free();
        if (action) action();
    }));
}

bool ChooseMain::onKey(const KeyEvent& k) {
    if (!keysOn_) return false;
    if ((k.keyName != "back" && k.keyName != "menu") || k.phase != KeyPhase::Up) return false;
    leave([this] {
        if (onHome) onHome();
    });
    return true;
}

void ChooseMain::onFree() {
    keysOn_ = false;
    screen_ = root()->newGroup();
}

}  // namespace game
